// The console's system services on POSIX systems.  On Linux, board rows
// that repeat go into a pipe by vmsplice(2), which passes pages by
// reference; everything else is read(2) and write(2).

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>

#include "sys.h"

namespace {

// Waits until fd is ready for events, for descriptors that the caller made
// non-blocking.
void wait_for(int fd, short events) {
  pollfd p = {fd, events, 0};
  while (poll(&p, 1, -1) < 0)
    if (errno != EINTR) sys_fail("poll", errno);
}

// One transfer to standard output: write(2), or vmsplice(2) when splice is
// set.  Returns what the call returned.
ssize_t transfer(const char* p, std::size_t n, bool splice) {
#ifdef __linux__
  if (splice) {
    iovec v = {const_cast<char*>(p), n};
    return vmsplice(STDOUT_FILENO, &v, 1, 0);
  }
#else
  (void)splice;
#endif
  return write(STDOUT_FILENO, p, n);
}

void put_all(const char* p, std::size_t n, bool splice) {
  while (n > 0) {
    ssize_t done = transfer(p, n, splice);
    if (done >= 0) {
      p += done;
      n -= static_cast<std::size_t>(done);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait_for(STDOUT_FILENO, POLLOUT);
    } else if (errno != EINTR) {
      sys_fail("write error", errno);
    }
  }
}

// Whether standard output is a pipe, asked once.  The pipe is also made as
// large as an unprivileged process may make it, so that each vmsplice(2)
// moves more at a time.
bool output_is_pipe() {
#ifdef __linux__
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);  // a smaller pipe still works
  return true;
#else
  return false;
#endif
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

bool sys_can_splice() {
  static const bool pipe = output_is_pipe();
  return pipe;
}

void sys_splice(const char* p, std::size_t n) { put_all(p, n, true); }

char* sys_map(std::size_t n) {
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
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
