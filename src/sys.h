// The operating-system services under the console, and the end of the
// process.  This header is the whole contract between the console and the
// platforms: each platform provides what its first part declares
// (sys_posix.cc with splice.cc, or sys_windows.cc; the tests have one in
// memory), and diagnostic.cc gives every platform the end of the process,
// which is the same everywhere.
//
// What holds for every platform:
// - A service either succeeds or ends the process, by sys_exit() or
//   sys_write_failed(), so that callers never see an error.
// - Bytes reach standard output in the order in which they were given,
//   and none is lost: a write that cannot be finished ends the process
//   with status 1.
// - After every write that took bytes and may have shown them on a
//   terminal, the platform has noted the last byte taken
//   (note_output_end()), so that a diagnostic knows whether standard
//   output left a line open.  What goes into a pipe, which is no terminal,
//   needs no note.

#ifndef GOBOARD_SYS_H_
#define GOBOARD_SYS_H_

#include <cstddef>
#include <cstdint>

// -----------------------------------------------------------------------------
// What each platform provides to the console.
// -----------------------------------------------------------------------------

// Reads up to size bytes of standard input into buf, waiting for at least
// one.  Returns 0 at the end of the input.
std::size_t sys_read(char* buf, std::size_t size);

// Writes all n bytes at p to standard output.
void sys_write(const char* p, std::size_t n);

// The most bytes that the console hands over at once: the size of its
// output buffer.
inline constexpr std::size_t kLongestRepeated = std::size_t{1} << 20;

// Writes times copies of the n bytes at p to standard output, in the way
// that suits what standard output is.  The n bytes, at most
// kLongestRepeated, are whole copies of their first unit bytes, so that
// two such stretches are the same bytes as far as the shorter goes when
// their units are.  p may be reused once it returns.
void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times,
                        std::size_t unit);

// Writes the n bytes at p, then the len bytes at text: the copies that
// end a run, at most kLongestRepeated bytes and whole copies of their
// first unit bytes, as the start of a stretch last given to
// sys_write_repeated() is, and what was put after them.  Where that
// stretch's pages are spliced into a pipe, so are these bytes.  Both may
// be reused once it returns.
void sys_write_run_end(const char* p, std::size_t n, std::size_t unit,
                       const char* text, std::size_t len);

// -----------------------------------------------------------------------------
// The end of the process, in diagnostic.cc.
// -----------------------------------------------------------------------------

// The end of the process.  Closes standard output, then writes the line
// "goboard: what", with the text of errno value error after it unless
// that is 0, to standard error if what is given, and ends the process
// with status.  A close that reports a lost write ends it with status 1
// and "goboard: write error: ..." instead.  Where standard output left a
// line open on the terminal that standard error shows too, the diagnostic
// starts with a newline that ends it.
[[noreturn]] void sys_exit(int status, const char* what = nullptr,
                           int error = 0);

// The end of the process after a write to standard output that failed
// with errno value error: as sys_exit(1, what, error), but standard output
// is not closed.  The write has said what is wrong with the output, and a
// close that failed too would say otherwise.  what is "write error", or
// names the call that failed while the write waited too.
[[noreturn]] void sys_write_failed(int error, const char* what = "write error");

// Notes that the last byte that standard output took was last.
void note_output_end(char last);

// -----------------------------------------------------------------------------
// What each platform provides to diagnostic.cc.
// -----------------------------------------------------------------------------

// Writes the n bytes at p to standard error, resuming after short writes,
// and gives up silently where that fails: there is nowhere left to say so.
void platform_write_error(const char* p, std::size_t n);

// Whether standard output and standard error are the same terminal, so
// that a line left open on one shows on the other.
bool platform_output_shares_terminal();

// Closes standard output, and returns 0, or the errno value of a close
// that reports a lost write.
int platform_close_output();

// -----------------------------------------------------------------------------
// What the POSIX platform's two files share: sys_posix.cc, which reads and
// writes with writev(2), and splice.cc, which hands repeated output to a
// pipe by vmsplice(2).
// -----------------------------------------------------------------------------

#ifndef _WIN32

// vmsplice(2) is Linux's own; GOBOARD_NO_VMSPLICE builds the portable path
// on Linux too, for testing it.
#if defined(__linux__) && !defined(GOBOARD_NO_VMSPLICE)
#define GOBOARD_VMSPLICE 1
#else
#define GOBOARD_VMSPLICE 0
#endif

// The one rule for a call on a descriptor that fails with EINTR, EAGAIN
// (EWOULDBLOCK) or ENOBUFS: it is made again, after EAGAIN once poll(2)
// says that the descriptor is ready, since the caller made it
// non-blocking, and after ENOBUFS, the kernel short of memory for the
// moment, once a pause has passed that grows by kPause milliseconds with
// each failure; a poll that is interrupted leaves the call to be made
// again all the same.  goboard catches no signals, and a descriptor that
// poll(2) calls ready takes a call, so a real descriptor hardly ever
// fails twice in a row; after kMostFailures failures in a row with
// nothing moved between them, the call is taken never to go on, which
// ends what a sandbox or a debugger that fails every call would otherwise
// keep going for ever.
class Retry {
 public:
  static constexpr int kMostFailures = 64;
  // Pauses for ENOBUFS of 10.4 s in all, as long as a user waits for a
  // board (doc/performance.md, "Refused messages"; bench/refusals).
  static constexpr int kPause = 5;

  // For calls on fd that wait for events (POLLIN or POLLOUT).
  Retry(int fd, short events) : fd_(fd), events_(events) {}

  // Whether the call that failed with error is to be made again: false
  // for any other error, when poll(2) fails otherwise than by EINTR, and
  // once the failures in a row pass kMostFailures.
  bool again(int error);

  // The errno value of the poll(2) whose failure made again() return
  // false, or 0 where the call's own error did.
  [[nodiscard]] int wait_error() const { return wait_error_; }

  // Ends the process for the call that failed with error, once again()
  // has returned false: with "read error" for a call that reads (POLLIN),
  // or by sys_write_failed() for one that writes, and the errno value of
  // what went on failing; where the wait failed, that is the wait's, and
  // the text names poll.
  [[noreturn]] void give_up(int error) const;

  // Notes that a call moved something, which starts the count again.
  void moved() { failures_ = 0; }

 private:
  int fd_;
  short events_;
  int failures_ = 0;
  int wait_error_ = 0;
};

// Splices times copies of the n bytes at p, whole copies of a unit of unit
// bytes, into the pipe on standard output, and returns how many copies are
// left for writev(2): none, unless vmsplice(2) was refused or no pages
// could be had.
//
// Splices the end of a run, as sys_write_run_end() says, into the pipe on
// standard output, and returns true, or returns false, having written
// nothing, where the last stretch spliced does not hold its copies, or
// vmsplice(2) was refused before.
#if GOBOARD_VMSPLICE
std::uint64_t splice_copies(const char* p, std::size_t n, std::uint64_t times,
                            std::size_t unit);
bool splice_run_end(const char* p, std::size_t n, std::size_t unit,
                    const char* text, std::size_t len);
#else
inline std::uint64_t splice_copies(const char* /*p*/, std::size_t /*n*/,
                                   std::uint64_t times, std::size_t /*unit*/) {
  return times;
}
inline bool splice_run_end(const char* /*p*/, std::size_t /*n*/,
                           std::size_t /*unit*/, const char* /*text*/,
                           std::size_t /*len*/) {
  return false;
}
#endif

#endif  // !_WIN32

#endif  // GOBOARD_SYS_H_
