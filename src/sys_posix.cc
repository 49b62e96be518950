// The console's system services on POSIX systems.  Repeated output goes
// into a pipe by vmsplice(2) on Linux (splice.cc), and anywhere else by
// writev(2) of many copies a call.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "sys.h"

namespace {

// What standard output is, as far as the way to write to it goes: a pipe,
// which may be handed pages (splice_copies()), or anything else, which is
// written by writev(2) in calls of at most the size that suits it.
enum class OutputKind { kUnknown, kPipe, kOther };

struct Output {
  OutputKind kind;
  // The most bytes that a writev(2) to it may carry.
  std::size_t largest;
  // The most bytes that the next writev(2) carries: largest, or less
  // since a message was refused (write_copies()).
  std::size_t call_bytes = largest;
  // The calls that carried call_bytes whole since it last changed.
  int taken = 0;
};

// Into a regular file, calls of 1 MiB measured fastest on the mean: a
// 20000 x 20000 board took 0.183 s with them, 0.221 s with 2 MiB calls
// and 0.247 s with 4 MiB, whose medians were no slower but whose slow runs
// were 5 of 16 against 2 (bench/compare with bench/patches/file-call-*).
constexpr std::size_t kFileCall = std::size_t{1} << 20;

// The largest message written to a socket that keeps to messages.  Linux
// takes a message of an AF_UNIX socket in one piece of kernel memory, and
// refuses one above about 4.26 MB with ENOBUFS, whatever its send buffer,
// and smaller ones too while the machine is short of such pieces; a
// message larger than the send buffer it refuses with EMSGSIZE.  Into a
// socket pair with a send buffer of 4 MiB asked for, read 4 MiB at a
// time, 2 GiB in messages of 256 KiB, 512 KiB, 1 MiB and 2 MiB went at
// 17, 25, 27 and 13 GB/s at the median of 7 runs (SOCK_SEQPACKET;
// SOCK_DGRAM 18, 21, 21 and 15); on the mean 512 KiB and 1 MiB came
// within 1.04 of each other, and 2 MiB took 1.4 to 1.6 times as long
// (bench/sweep 7 socket).
constexpr std::size_t kMessage = std::size_t{1} << 20;

// The largest message written to a socket that keeps to messages and is
// not AF_UNIX: the most that a UDP datagram over IPv4 carries, 65535
// bytes less its IP and UDP headers.  Larger, it fails with EMSGSIZE.
constexpr std::size_t kDatagram = 65507;

// The least that refused messages lower the size in force to
// (write_copies()): what a UDP datagram carries whole over the smallest
// link that IPv4 allows, 68 bytes less 20 of IP header and 8 of UDP.
// Every other socket that keeps to messages takes more: AF_UNIX over 4 KB
// whatever its send buffer, UDP over IPv6 1232 bytes.
constexpr std::size_t kLeastMessage = 40;

// A socket that keeps to messages is written in messages of no more than
// kMessage bytes on AF_UNIX, or kDatagram bytes on any other family;
// what its send buffer or its path takes, the socket says by refusing a
// message (write_copies()).
std::size_t message_size() {
  sockaddr_storage name{};
  socklen_t length = sizeof name;
  const bool local =
      getsockname(STDOUT_FILENO, reinterpret_cast<sockaddr*>(&name), &length) ==
          0 &&
      name.ss_family == AF_UNIX;
  return local ? kMessage : kDatagram;
}

// What standard output is, and the most that a call to it carries.  A pipe
// opened with O_DIRECT passes packets, and a read that ends inside one
// drops the rest of it; pages handed over by vmsplice(2) do not keep to
// packets, so such a pipe is written like anything else.
Output find_output() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0) return {OutputKind::kOther, SIZE_MAX};
  if (S_ISREG(st.st_mode)) return {OutputKind::kOther, kFileCall};
  if (S_ISSOCK(st.st_mode)) {
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(STDOUT_FILENO, SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
        (type == SOCK_SEQPACKET || type == SOCK_DGRAM))
      return {OutputKind::kOther, message_size()};
  }
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
#ifdef O_DIRECT
  if (flags >= 0 && (flags & O_DIRECT) != 0)
    return {OutputKind::kOther, SIZE_MAX};
#endif
  return {S_ISFIFO(st.st_mode) && flags >= 0 ? OutputKind::kPipe
                                             : OutputKind::kOther,
          SIZE_MAX};
}

// What standard output is, found at the first write to it.  The static
// starts as a constant: one that a call made at its first use would need
// a guard from the C++ runtime, which the program would then load, and a
// run that quits at once took 1.75 million instructions instead of 0.15
// million (bench/callgrind with bench/patches/guarded-output.patch).
Output& output() {
  static Output found = {OutputKind::kUnknown, SIZE_MAX};
  if (found.kind == OutputKind::kUnknown) found = find_output();
  return found;
}

// The pieces of one writev(2); static, since a small stack must hold no
// arrays of this size.
iovec pieces[IOV_MAX];

// The calls that carry a lowered size whole before it doubles, back up to
// the largest: recovery in 16 calls a size, and at most one refused call
// in 17 while a size is still refused (bench/refusals).
constexpr int kGrowAfter = 16;

// Halves the size in force after a call that was refused as too large.
void lower_call_bytes() {
  Output& out = output();
  out.call_bytes = std::max(out.call_bytes / 2, kLeastMessage);
  out.taken = 0;
}

// Notes that a call carried bytes whole, and doubles a lowered size in
// force, up to the largest, once kGrowAfter calls in a row carried it.
void note_call_taken(std::size_t bytes) {
  Output& out = output();
  if (bytes < out.call_bytes || out.call_bytes == out.largest ||
      ++out.taken < kGrowAfter)
    return;
  out.call_bytes =
      out.call_bytes > out.largest / 2 ? out.largest : 2 * out.call_bytes;
  out.taken = 0;
}

// Writes times copies of the n bytes at p to standard output by
// writev(2), each call as many copies as IOV_MAX allows, and no more than
// output().call_bytes bytes: the last copy of a call, or the only one, may
// be cut, and the next call starts where it was cut.  Resumes after short
// writes, under the rule of Retry.
//
// A call refused as too large (EMSGSIZE) or for want of kernel memory
// (ENOBUFS), which a socket that keeps to messages does to a message
// larger than its send buffer or its path takes, or one too large for the
// memory to be had, took nothing: the size in force is halved, down to
// kLeastMessage, and the same bytes go again, cut to it.  A call no
// larger than kLeastMessage is refused for real, and goes by the rule of
// Retry.  A spell of pressure passes, so a lowered size grows back
// (note_call_taken()).
void write_copies(const char* p, std::size_t n, std::uint64_t times) {
  Retry retry(STDOUT_FILENO, POLLOUT);
  // The copies not yet written whole, and the bytes of the first of them
  // that are.
  std::uint64_t left = times;
  std::size_t at = 0;
  while (left > 0) {
    const std::size_t most = output().call_bytes;
    int count = 0;
    std::size_t bytes = 0;
    for (std::size_t start = at;
         count < IOV_MAX && static_cast<std::uint64_t>(count) < left &&
         bytes < most;
         start = 0) {
      const std::size_t len = std::min(n - start, most - bytes);
      pieces[count++] = {const_cast<char*>(p + start), len};
      bytes += len;
    }
    const ssize_t done = writev(STDOUT_FILENO, pieces, count);
    if (done < 0) {
      const int error = errno;
      if ((error == EMSGSIZE || error == ENOBUFS) && bytes > kLeastMessage) {
        lower_call_bytes();
        continue;
      }
      if (retry.again(error)) continue;
      retry.give_up(error);
    }
    // A call that takes nothing would take nothing again; as from a device
    // with no room left, there is no other way to write.
    if (done == 0) sys_write_failed(ENOSPC);
    retry.moved();
    if (static_cast<std::size_t>(done) == bytes) note_call_taken(bytes);
    at += static_cast<std::size_t>(done);
    left -= at / n;
    at %= n;
    note_output_end(p[(at == 0 ? n : at) - 1]);
  }
}

// Whether a read of standard input that failed with error found no input
// rather than a broken one: there is no standard input at all, or it is a
// terminal that has hung up, which shells take for the end of the input.
// A read that was waiting on the terminal then fails with EIO, where a
// later one would find the end of the input, poll(2) says POLLHUP, and
// the terminal, once it is hung up, answers every question put to it,
// isatty()'s too, with EIO.  A pipe whose writer has gone says POLLHUP as
// well, but is no terminal, and the master of a terminal whose slave has
// closed says EIO and POLLHUP too, and is a terminal.  Input that fails
// with EIO and is not ready comes only from a tracer.
bool input_gone(int error) {
  if (error == EBADF) return fcntl(STDIN_FILENO, F_GETFL) < 0;
  if (error != EIO) return false;
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  // GCOVR_EXCL_START: a read fails with EIO on input that is ready
  if (poll(&p, 1, 0) <= 0) return false;
  // GCOVR_EXCL_STOP
  return (p.revents & POLLHUP) != 0 &&
         (isatty(STDIN_FILENO) != 0 || errno == EIO);
}

// Which terminal a descriptor is.  The controlling terminal is one
// terminal by whatever name it was opened: /dev/tty has a device number of
// its own.  Any other is told by its device number and the file system
// that holds it, since each instance of devpts, as a container mounts,
// numbers its terminals from 0; and a pseudo-terminal's master by its
// number as well, since every open of the one ptmx device makes a new one.
struct Terminal {
  bool controlling;
  dev_t file_system;
  dev_t device;
  int master;  // the master's number, or -1 where fd is no master
  bool operator==(const Terminal&) const = default;
};

// What terminal_of() learns of a descriptor.
enum class Found { kNoTerminal, kTerminal, kUnknownTerminal };

// Finds which terminal fd is.  A terminal whose fstat(2) or TIOCGPTN a
// sandbox refuses, as a real one never does (one that is no master says
// ENOTTY), or where getsid(0), which cannot fail otherwise, is refused,
// is a terminal that cannot be told from another.
Found terminal_of(int fd, Terminal& terminal) {
  if (isatty(fd) == 0) return Found::kNoTerminal;
  struct stat st {};
  if (fstat(fd, &st) != 0) return Found::kUnknownTerminal;
  int master = -1;
#ifdef TIOCGPTN
  if (ioctl(fd, TIOCGPTN, &master) != 0) {
    if (errno != ENOTTY) return Found::kUnknownTerminal;
    master = -1;
  }
#endif
  const pid_t session = getsid(0);
  if (session < 0) return Found::kUnknownTerminal;
  if (master < 0 && tcgetsid(fd) == session)
    terminal = {true, 0, 0, -1};
  else
    terminal = {false, st.st_dev, st.st_rdev, master};
  return Found::kTerminal;
}

}  // namespace

bool Retry::again(int error) {
  // GCOVR_EXCL_START: Linux's EWOULDBLOCK is EAGAIN
  const bool waiting = error == EAGAIN || error == EWOULDBLOCK;
  // GCOVR_EXCL_STOP
  const bool short_of_memory = error == ENOBUFS;
  if (!waiting && !short_of_memory && error != EINTR) return false;
  if (waiting) {
    pollfd ready = {fd_, events_, 0};
    if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
      wait_error_ = errno;
      return false;
    }
  }
  if (++failures_ > kMostFailures) return false;
  // A pause that a signal cuts short is as good as a whole one.
  if (short_of_memory) poll(nullptr, 0, kPause * failures_);
  return true;
}

void Retry::give_up(int error) const {
  const bool waited = wait_error_ != 0;
  if (waited) error = wait_error_;
  if (events_ == POLLIN)
    sys_exit(1, waited ? "read error: poll" : "read error", error);
  sys_write_failed(error, waited ? "write error: poll" : "write error");
}

std::size_t sys_read(char* buf, std::size_t size) {
  Retry retry(STDIN_FILENO, POLLIN);
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buf, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    const int error = errno;
    if (retry.again(error)) continue;
    if (retry.wait_error() == 0 && input_gone(error)) return 0;
    retry.give_up(error);
  }
}

void sys_write(const char* p, std::size_t n) {
  if (n > 0) write_copies(p, n, 1);
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times,
                        std::size_t unit) {
  if (n == 0 || times == 0) return;  // GCOVR_EXCL_BR_LINE: no caller asks
  // A pipe is no terminal, so what the pipe took needs no note.
  if (output().kind == OutputKind::kPipe)
    times = splice_copies(p, n, times, unit);
  write_copies(p, n, times);
}

void sys_write_run_end(const char* p, std::size_t n, std::size_t unit,
                       const char* text, std::size_t len) {
  if (output().kind == OutputKind::kPipe &&
      splice_run_end(p, n, unit, text, len))
    return;
  sys_write(p, n);
  sys_write(text, len);
}

// The failures are counted over the whole line, not started again by each
// write that moves bytes: a real standard error fails only before a wait
// that ends with room, a pipe takes the line of at most 511 bytes whole,
// and a terminal wakes a writer with room for hundreds of bytes, so a line
// meets a few failures at most; 64 of them come only from a tracer or a
// sandbox that fails the calls for ever.
void platform_write_error(const char* p, std::size_t n) {
  Retry retry(STDERR_FILENO, POLLOUT);
  while (n > 0) {
    const ssize_t done = write(STDERR_FILENO, p, n);
    if (done < 0 && retry.again(errno)) continue;
    if (done <= 0) return;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

// Two terminals of which one cannot be told are taken for one: the
// diagnostic then starts a line of its own, which costs at worst an empty
// line on another terminal, where one glued to an open prompt would hide
// its start.
bool platform_output_shares_terminal() {
  Terminal out{};
  Terminal err{};
  const Found found_out = terminal_of(STDOUT_FILENO, out);
  const Found found_err = terminal_of(STDERR_FILENO, err);
  if (found_out == Found::kNoTerminal || found_err == Found::kNoTerminal)
    return false;
  return found_out == Found::kUnknownTerminal ||
         found_err == Found::kUnknownTerminal || out == err;
}

int platform_close_output() {
  // goboard catches no signals, so close(2) fails with EINTR only where a
  // tracer makes it.  Linux has released the descriptor by then, and a
  // second close could only fail or close a descriptor opened since;
  // elsewhere POSIX leaves open whether the descriptor is still open.
  // Either way no write is known to be lost, and the close is not tried
  // again.
  if (close(STDOUT_FILENO) != 0 && errno != EINTR) return errno;
  return 0;
}
