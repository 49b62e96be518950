// The console's system services on POSIX systems.  Repeated output goes
// into a pipe by vmsplice(2) on Linux, which hands the reader the pages
// themselves, and anywhere else by writev(2) of many copies a call.

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys.h"

// vmsplice(2) is Linux's own; GOBOARD_NO_VMSPLICE builds the portable path
// on Linux too, for testing it.
#if defined(__linux__) && !defined(GOBOARD_NO_VMSPLICE)
#define GOBOARD_VMSPLICE 1
#else
#define GOBOARD_VMSPLICE 0
#endif

namespace {

// Whether the last byte written to standard output was not a newline, so
// that a diagnostic on the same terminal would start in mid-line.
bool mid_line = false;

// Writes "goboard: what", the text of errno value error unless it is 0,
// and a newline to standard error in one write(2), so that goboards
// sharing a standard error never mix their lines.  A line that standard
// output left open on a terminal is ended first, as shells do.
void report(const char* what, int error) {
  char line[512];
  const bool own_line = mid_line && isatty(STDERR_FILENO) != 0;
  const int length = std::snprintf(
      line, sizeof line, "%sgoboard: %s%s%s\n", own_line ? "\n" : "", what,
      error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  std::size_t left =
      std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof line - 1);
  const char* p = line;
  while (left > 0) {
    const ssize_t done = write(STDERR_FILENO, p, left);
    if (done >= 0) {
      p += done;
      left -= static_cast<std::size_t>(done);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready = {STDERR_FILENO, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    } else if (errno != EINTR) {
      return;  // there is nowhere left to say it
    }
  }
}

// Waits until fd is ready for events, for descriptors that the caller made
// non-blocking.
void wait_for(int fd, short events) {
  pollfd ready = {fd, events, 0};
  while (poll(&ready, 1, -1) < 0)
    if (errno != EINTR) sys_fail("poll", errno);
}

// Writes all that iov describes to standard output.  Resumes after short
// writes and interruptions, and waits out a full non-blocking output.
void write_all(iovec* iov, int count) {
  while (count > 0) {
    const ssize_t done = writev(STDOUT_FILENO, iov, count);
    if (done < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        wait_for(STDOUT_FILENO, POLLOUT);
      else if (errno != EINTR)
        sys_fail("write error", errno);
      continue;
    }
    auto left = static_cast<std::size_t>(done);
    for (; count > 0 && left >= iov->iov_len; ++iov, --count)
      left -= iov->iov_len;
    if (count > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
}

// What standard output is, as far as the way to write to it goes.
enum class Sink { kUnknown, kPipe, kFile, kOther };

// A pipe opened with O_DIRECT passes packets, and a read that ends inside
// one drops the rest of it; pages handed over by vmsplice(2) do not keep
// to packets, so such a pipe is written like anything else.
Sink find_sink() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return Sink::kOther;
  if (S_ISREG(st.st_mode)) return Sink::kFile;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
#ifdef O_DIRECT
  if (flags >= 0 && (flags & O_DIRECT) != 0) return Sink::kOther;
#endif
  return S_ISFIFO(st.st_mode) && flags >= 0 ? Sink::kPipe : Sink::kOther;
}

Sink sink = Sink::kUnknown;

#if GOBOARD_VMSPLICE

// Whether vmsplice(2) is still to be tried.  A sandbox may refuse it, with
// any errno, while allowing writev(2); then writev(2) carries on, and
// reports whatever is really wrong with the output.
bool splicing = true;

// Whether the pipe has been asked to grow, which splicing starts with.
bool pipe_resized = false;

// The pages that a stretch is spliced from: one huge page, aligned to its
// size, or 512 small ones where there are no huge pages.  The pipe's
// reader may see them long after vmsplice(2) returns, so once filled they
// are never written again: another stretch gets fresh pages, and the old
// ones live on in the pipe, which holds its own references, until they
// are read.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct Region {
  char* base;
  std::size_t size;
};

Region region;

char* map_huge_page() {
  void* m = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(m);
  const std::size_t head =
      (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) %
      kHugePage;
  if (head > 0) munmap(start, head);
  munmap(start + head + kHugePage, kHugePage - head);
#ifdef MADV_HUGEPAGE
  // One huge page instead of 512 small ones spares the kernel a reference
  // count per page on both sides of the pipe.
  madvise(start + head, kHugePage, MADV_HUGEPAGE);
#endif
  return start + head;
}

// The n bytes at p in pages of their own, or nullptr if none can be had.
const char* region_holding(const char* p, std::size_t n) {
  if (region.base != nullptr && region.size == n &&
      std::memcmp(region.base, p, n) == 0)
    return region.base;
  if (region.base != nullptr) munmap(region.base, kHugePage);
  region = {map_huge_page(), n};
  if (region.base != nullptr) std::memcpy(region.base, p, n);
  return region.base;
}

// About the most that one vmsplice(2) hands over.  The pipe's reader is
// woken when a call returns, so smaller calls wake it sooner and larger
// ones cost fewer calls; 96 and 128 KiB measured fastest here, much less
// or more was slower (bench/sweep).
constexpr std::size_t kSpliceCall = std::size_t{128} << 10;

// The page size of x86-64 and of most ARM systems.
constexpr std::size_t kPage = std::size_t{4} << 10;

// Splices the n bytes at p into the pipe and returns how many went: all
// of them, unless vmsplice(2) failed, after which it is not tried again.
// The calls are of about equal size, and each starts on a page boundary,
// as p does: a call that starts inside a page, or one much shorter than
// the others, measured slower.
std::size_t splice_stretch(const char* p, std::size_t n) {
  const std::size_t calls = (n + kSpliceCall - 1) / kSpliceCall;
  std::size_t done = 0;
  for (std::size_t k = 1; k <= calls; ++k) {
    const std::size_t end = k == calls ? n : n * k / calls / kPage * kPage;
    while (done < end) {
      iovec v = {const_cast<char*>(p + done), end - done};
      const ssize_t moved = vmsplice(STDOUT_FILENO, &v, 1, 0);
      if (moved > 0) {
        done += static_cast<std::size_t>(moved);
      } else if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        wait_for(STDOUT_FILENO, POLLOUT);
      } else if (moved < 0 && errno != EINTR) {
        splicing = false;
        return done;
      }
    }
  }
  return done;
}

// Splices times copies of the n bytes at p into the pipe, and returns how
// many copies are left for writev(2): none, unless vmsplice(2) failed or
// no pages could be had.
std::uint64_t splice_copies(const char* p, std::size_t n, std::uint64_t times) {
  if (!splicing || n > kHugePage) return times;
  const char* pages = region_holding(p, n);
  if (pages == nullptr) return times;
  if (!pipe_resized) {
    // The largest pipe that an unprivileged process may ask for: the
    // reader then finds more waiting at each wake-up, several times as
    // much as in a pipe of the default size.  A smaller one works too.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    pipe_resized = true;
  }
  for (; times > 0; --times) {
    const std::size_t done = splice_stretch(pages, n);
    if (done < n) {
      sys_write(pages + done, n - done);
      return times - 1;
    }
  }
  return 0;
}

#else

// Without vmsplice(2) every copy is written.
std::uint64_t splice_copies(const char* /*p*/, std::size_t /*n*/,
                            std::uint64_t times) {
  return times;
}

#endif

// Copies of one stretch, as one writev(2) takes them; static, since a
// small stack must hold no arrays of this size.
iovec copies[IOV_MAX];

// Writes times copies of the n bytes at p by writev(2).  Into a regular
// file, calls of about 1 MiB measured fastest on the mean; calls of 2 MiB
// and more took twice as long in some runs, half of them at 4 MiB, which
// their median hid (bench/sweep).  Elsewhere a call takes as many copies
// as writev(2) allows.
void write_copies(const char* p, std::size_t n, std::uint64_t times) {
  constexpr std::size_t kFileCall = std::size_t{1} << 20;
  const std::uint64_t per_call =
      sink == Sink::kFile ? std::clamp<std::size_t>(kFileCall / n, 1, IOV_MAX)
                          : IOV_MAX;
  while (times > 0) {
    const auto count = static_cast<int>(std::min(times, per_call));
    // write_all() moves the start of the copy that a short write cut.
    std::fill_n(copies, count, iovec{const_cast<char*>(p), n});
    write_all(copies, count);
    times -= static_cast<std::uint64_t>(count);
  }
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK)
      wait_for(STDIN_FILENO, POLLIN);
    else if (error == EBADF && fcntl(STDIN_FILENO, F_GETFL) < 0)
      return 0;  // no standard input at all, which is no input
    else if (error != EINTR)
      sys_exit(1, "read error", error);
  }
}

void sys_write(const char* p, std::size_t n) {
  if (n == 0) return;
  iovec v = {const_cast<char*>(p), n};
  write_all(&v, 1);
  mid_line = p[n - 1] != '\n';
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  if (n == 0 || times == 0) return;
  if (sink == Sink::kUnknown) sink = find_sink();
  if (sink == Sink::kPipe) times = splice_copies(p, n, times);
  write_copies(p, n, times);
  mid_line = p[n - 1] != '\n';
}

void sys_fail(const char* what, int error) {
  report(what, error);
  std::exit(1);
}

void sys_exit(int status, const char* what, int error) {
  if (close(STDOUT_FILENO) != 0 && errno != EINTR)
    sys_fail("write error", errno);
  if (what != nullptr) report(what, error);
  std::exit(status);
}
