// The console's system services on POSIX systems.  Repeated output goes
// into a pipe by vmsplice(2) on Linux, which passes pages by reference,
// and anywhere else by writev(2) of many copies a call.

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

// Waits until fd is ready for events, for descriptors that the caller made
// non-blocking.
void wait_for(int fd, short events) {
  pollfd p = {fd, events, 0};
  while (poll(&p, 1, -1) < 0)
    if (errno != EINTR) sys_fail("poll", errno);
}

// Whether vmsplice(2) is still to be tried.  A sandbox may refuse it while
// allowing writev(2); then it is not asked again.
bool may_splice = GOBOARD_VMSPLICE;

// Hands the bytes described by iov to standard output: by vmsplice(2) when
// splice is set and the system allows it, otherwise by writev(2).  Resumes
// after short transfers and interruptions, and waits out a full
// non-blocking output.
void put_all(iovec* iov, int count, bool splice) {
  while (count > 0) {
#if GOBOARD_VMSPLICE
    splice = splice && may_splice;
    ssize_t done = splice ? vmsplice(STDOUT_FILENO, iov,
                                     static_cast<unsigned long>(count), 0)
                          : writev(STDOUT_FILENO, iov, count);
    if (done < 0 && splice &&
        (errno == ENOSYS || errno == EPERM || errno == EINVAL)) {
      may_splice = false;
      continue;
    }
#else
    (void)splice;
    ssize_t done = writev(STDOUT_FILENO, iov, count);
#endif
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

void put_all(const char* p, std::size_t n, bool splice) {
  iovec v = {const_cast<char*>(p), n};
  put_all(&v, n > 0 ? 1 : 0, splice);
}

enum class Output { kUnknown, kPipe, kFile, kOther };

Output output_type() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return Output::kOther;
  if (S_ISREG(st.st_mode)) return Output::kFile;
  if (!S_ISFIFO(st.st_mode)) return Output::kOther;
#if GOBOARD_VMSPLICE
  // The largest pipe that an unprivileged process may ask for: each
  // vmsplice(2) then moves more at a time.  A smaller one works too.
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
  return Output::kPipe;
}

// What standard output is, asked on the first repeated write.
Output output = Output::kUnknown;

// One huge page, aligned to its size, or nullptr when there is none to be
// had.  Where huge pages are not used, it is 512 small ones.
constexpr std::size_t kHugePage = 2 << 20;

char* map_huge_page() {
  void* p = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(p);
  std::size_t head =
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

// The pages that a stretch is spliced from.  The pipe's reader may see
// them long after vmsplice(2) returns, so once filled they are never
// written again: another stretch gets fresh pages, and the old ones live
// on in the pipe, which holds its own references, until they are read.
struct Region {
  char* base;
  std::size_t size;
};

Region region;

// Splices the n bytes at p into the pipe times times over.  Returns how
// many times are left for writev(2): none, unless vmsplice(2) is refused
// or no pages can be had.
std::uint64_t splice_repeated(const char* p, std::size_t n,
                              std::uint64_t times) {
  if (n > kHugePage) return times;
  if (region.base == nullptr || region.size != n ||
      std::memcmp(region.base, p, n) != 0) {
    if (region.base != nullptr) munmap(region.base, kHugePage);
    region.base = map_huge_page();
    if (region.base == nullptr) return times;
    std::memcpy(region.base, p, n);
    region.size = n;
  }
  for (; times > 0 && may_splice; --times) put_all(region.base, n, true);
  return times;
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK)
      wait_for(STDIN_FILENO, POLLIN);
    else if (error == EBADF && fcntl(STDIN_FILENO, F_GETFL) < 0)
      return 0;  // no standard input at all, which is no input
    else if (error != EINTR)
      sys_fail("read error", error);
  }
}

void sys_write(const char* p, std::size_t n) { put_all(p, n, false); }

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  if (output == Output::kUnknown) output = output_type();
  if (output == Output::kPipe && may_splice)
    times = splice_repeated(p, n, times);
  // Into a regular file, calls of about 1 MiB measured fastest: smaller
  // ones pay more per call, larger ones more in the page cache.  Elsewhere
  // a call takes as many copies as writev(2) allows.
  constexpr std::size_t kFileCall = 1 << 20;
  const std::uint64_t per_call =
      output == Output::kFile
          ? std::clamp<std::size_t>(kFileCall / n, 1, IOV_MAX)
          : IOV_MAX;
  iovec iov[IOV_MAX];
  while (times > 0) {
    const auto count = static_cast<int>(std::min(times, per_call));
    // put_all() moves the start of the copy that a short write cut.
    std::fill_n(iov, count, iovec{const_cast<char*>(p), n});
    put_all(iov, count, false);
    times -= static_cast<std::uint64_t>(count);
  }
}

void sys_fail(const char* what, int error) {
  const char* parts[] = {"goboard: ", what, error != 0 ? ": " : "",
                         error != 0 ? strerror(error) : "", "\n"};
  for (const char* s : parts)
    if (write(STDERR_FILENO, s, strlen(s)) < 0) break;
  std::exit(1);
}

void sys_exit(int status) {
  if (close(STDOUT_FILENO) != 0 && errno != EINTR)
    sys_fail("write error", errno);
  std::exit(status);
}
