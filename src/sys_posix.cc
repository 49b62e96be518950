// The console's system services on POSIX systems.  Repeated output goes
// into a pipe by vmsplice(2) on Linux (splice.cc), and anywhere else by
// writev(2) of many copies a call.

#include "sys_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "sys.h"
#include "sys_platform.h"

namespace {

// The most bytes that one writev(2) to standard output carries.  A socket
// that keeps to messages fails a call larger than its send buffer with
// EMSGSIZE, which means "write less": the calls are then halved until they
// fit, and only a call of kSmallestCall bytes or less that still fails is
// an error.
std::size_t call_limit = SIZE_MAX;
constexpr std::size_t kSmallestCall = 512;

// How many of the count entries at iov one call takes: as many whole ones
// as call_limit allows, or else part of the first, whose length is then
// cut to call_limit and the rest returned in *cut.
int entries_within_limit(iovec* iov, int count, std::size_t* cut) {
  *cut = 0;
  if (call_limit == SIZE_MAX) return count;
  int take = 0;
  for (std::size_t bytes = 0;
       take < count && iov[take].iov_len <= call_limit - bytes; ++take)
    bytes += iov[take].iov_len;
  if (take > 0) return take;
  *cut = iov->iov_len - call_limit;
  iov->iov_len = call_limit;
  return 1;
}

// Halves call_limit below the size of the call at iov that failed with
// EMSGSIZE, and returns false if that call was already as small as calls
// go.
bool write_less(const iovec* iov, int count) {
  std::size_t n = 0;
  for (int i = 0; i < count; ++i) n += iov[i].iov_len;
  if (n <= kSmallestCall) return false;
  call_limit = n / 2;
  return true;
}

// Writes all that iov describes to standard output.  Resumes after short
// writes and interruptions, and waits out a full non-blocking output.
void write_all(iovec* iov, int count) {
  while (count > 0) {
    std::size_t cut;
    const int take = entries_within_limit(iov, count, &cut);
    const ssize_t done = writev(STDOUT_FILENO, iov, take);
    const int error = errno;
    const bool less = done < 0 && error == EMSGSIZE && write_less(iov, take);
    iov->iov_len += cut;
    if (done < 0) {
      if (error == EAGAIN || error == EWOULDBLOCK)
        wait_for(STDOUT_FILENO, POLLOUT);
      else if (!less && error != EINTR)
        sys_fail("write error", error);
      continue;
    }
    // A call that takes nothing would take nothing again; as from a device
    // with no room left, there is no other way to write.
    if (done == 0) sys_fail("write error", ENOSPC);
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
enum class OutputKind { kUnknown, kPipe, kFile, kOther };

// A pipe opened with O_DIRECT passes packets, and a read that ends inside
// one drops the rest of it; pages handed over by vmsplice(2) do not keep
// to packets, so such a pipe is written like anything else.
OutputKind find_output_kind() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return OutputKind::kOther;
  if (S_ISREG(st.st_mode)) return OutputKind::kFile;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
#ifdef O_DIRECT
  if (flags >= 0 && (flags & O_DIRECT) != 0) return OutputKind::kOther;
#endif
  return S_ISFIFO(st.st_mode) && flags >= 0 ? OutputKind::kPipe
                                            : OutputKind::kOther;
}

OutputKind output_kind = OutputKind::kUnknown;

// Copies of one stretch, as one writev(2) takes them; static, since a
// small stack must hold no arrays of this size.
iovec copies[IOV_MAX];

// Into a regular file, calls of about 1 MiB measured fastest on the mean;
// calls of 2 MiB and more took twice as long in some runs, half of them at
// 4 MiB, which their median hid (bench/sweep).
constexpr std::size_t kFileCall = std::size_t{1} << 20;

// Writes times copies of the n bytes at p by writev(2): into a regular
// file about kFileCall bytes a call, and elsewhere as many copies a call
// as writev(2) allows.
void write_copies(const char* p, std::size_t n, std::uint64_t times) {
  const std::uint64_t per_call =
      output_kind == OutputKind::kFile
          ? std::clamp<std::size_t>(kFileCall / n, 1, IOV_MAX)
          : IOV_MAX;
  while (times > 0) {
    const auto count = static_cast<int>(std::min(times, per_call));
    // write_all() moves the start of the copy that a short write cut.
    std::fill_n(copies, count, iovec{const_cast<char*>(p), n});
    write_all(copies, count);
    times -= static_cast<std::uint64_t>(count);
  }
}

// Whether a read of standard input that failed with error found no input
// rather than a broken one: there is no standard input at all, or it is a
// terminal that has hung up, which shells take for the end of the input.
// A read that was waiting on the terminal then fails with EIO, where a
// later one would find the end of the input, and poll(2) says POLLHUP.
bool input_gone(int error) {
  if (error == EBADF) return fcntl(STDIN_FILENO, F_GETFL) < 0;
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  return error == EIO && poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

}  // namespace

void wait_for(int fd, short events) {
  pollfd ready = {fd, events, 0};
  while (poll(&ready, 1, -1) < 0)
    if (errno != EINTR) sys_fail("poll", errno);
}

std::size_t sys_read(char* buf, std::size_t size) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK)
      wait_for(STDIN_FILENO, POLLIN);
    else if (input_gone(error))
      return 0;
    else if (error != EINTR)
      sys_exit(1, "read error", error);
  }
}

void sys_write(const char* p, std::size_t n) {
  if (n == 0) return;
  iovec v = {const_cast<char*>(p), n};
  write_all(&v, 1);
  note_output_end(p[n - 1]);
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  if (n == 0 || times == 0) return;
  if (output_kind == OutputKind::kUnknown) output_kind = find_output_kind();
  if (output_kind == OutputKind::kPipe) times = splice_copies(p, n, times);
  write_copies(p, n, times);
  note_output_end(p[n - 1]);
}

void platform_write_error(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = write(STDERR_FILENO, p, n);
    if (done > 0) {
      p += done;
      n -= static_cast<std::size_t>(done);
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {STDERR_FILENO, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    } else if (done == 0 || errno != EINTR) {
      return;
    }
  }
}

bool platform_output_shares_terminal() {
  struct stat out {};
  struct stat err {};
  return isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0 &&
         fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

int platform_close_output() {
  // Linux releases the descriptor before close(2) can be interrupted, so
  // EINTR leaves it closed, and a second close could only fail or close a
  // descriptor opened since; nothing is known to be lost.
  if (close(STDOUT_FILENO) != 0 && errno != EINTR) return errno;
  return 0;
}
