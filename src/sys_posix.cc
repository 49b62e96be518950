// The console's system services on POSIX systems.  On Linux, board rows
// that repeat go into a pipe by vmsplice(2), which passes pages by
// reference; everything else is read(2) and writev(2).

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// Hands the bytes described by iov to standard output: by vmsplice(2) when
// splice is set, otherwise by writev(2).  Resumes after short transfers and
// interruptions, and waits out a full non-blocking output.
void put_all(iovec* iov, int count, bool splice) {
  while (count > 0) {
#if GOBOARD_VMSPLICE
    ssize_t done = splice ? vmsplice(STDOUT_FILENO, iov,
                                     static_cast<unsigned long>(count), 0)
                          : writev(STDOUT_FILENO, iov, count);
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

// The type of file on standard output (S_IFIFO, S_IFREG, ...), asked
// once.  A pipe is also made as large as an unprivileged process may make
// it, so that each vmsplice(2) moves more at a time.
mode_t output_type() {
  static bool known = false;
  static mode_t type = 0;
  if (!known) {
    struct stat st;
    type = fstat(STDOUT_FILENO, &st) == 0 ? st.st_mode & S_IFMT : 0;
#if GOBOARD_VMSPLICE
    if (type == S_IFIFO)
      fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);  // a smaller one works
#endif
    known = true;
  }
  return type;
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      wait_for(STDIN_FILENO, POLLIN);
    else if (errno == EBADF)  // no standard input at all
      return 0;
    else if (errno != EINTR)
      sys_fail("read error", errno);
  }
}

void sys_write(const char* p, std::size_t n) { put_all(p, n, false); }

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  // A call writes up to 1024 copies (IOV_MAX); the kernel stops one near
  // 2 GiB, and put_all() goes on from there.  Into a regular file, calls
  // stay near 256 KiB: larger ones measured slower, at times by half, as
  // the page cache takes larger pages for them.
  constexpr std::uint64_t kMostCopies = 1024;
  constexpr std::size_t kFileCall = 256 * 1024;
  std::uint64_t per_call = output_type() == S_IFREG
                               ? std::max<std::size_t>(1, kFileCall / n)
                               : kMostCopies;
  per_call = std::min(per_call, kMostCopies);
  iovec iov[kMostCopies];
  while (times > 0) {
    int count = static_cast<int>(std::min(times, per_call));
    for (int i = 0; i < count; ++i) iov[i] = {const_cast<char*>(p), n};
    put_all(iov, count, false);
    times -= static_cast<std::uint64_t>(count);
  }
}

bool sys_can_splice() { return GOBOARD_VMSPLICE && output_type() == S_IFIFO; }

void sys_splice(const char* p, std::size_t n) { put_all(p, n, true); }

char* sys_map(std::size_t n) {
  // Huge pages must be aligned to their size: map more and trim.
  constexpr std::size_t kHuge = 2 << 20;
  void* p = mmap(nullptr, n + kHuge, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(p);
  std::size_t head =
      (kHuge - reinterpret_cast<std::uintptr_t>(start) % kHuge) % kHuge;
  if (head > 0) munmap(start, head);
  munmap(start + head + n, kHuge - head);
#ifdef MADV_HUGEPAGE
  // One huge page instead of 512 small ones spares the kernel a reference
  // count per page on both sides of the pipe.
  madvise(start + head, n, MADV_HUGEPAGE);
#endif
  return start + head;
}

// The pipe holds its own references to the pages that were spliced from
// this mapping, so unmapping it leaves bytes not yet read intact.
void sys_unmap(char* p, std::size_t n) { munmap(p, n); }

void sys_close_output() {
  if (close(STDOUT_FILENO) != 0 && errno != EINTR)
    sys_fail("write error", errno);
}

void sys_fail(const char* what, int error) {
  const char* parts[] = {"goboard: ", what, error ? ": " : "",
                         error ? strerror(error) : "", "\n"};
  for (const char* s : parts)
    if (write(STDERR_FILENO, s, strlen(s)) < 0) break;
  std::exit(1);
}

void sys_exit(int status) { std::exit(status); }
