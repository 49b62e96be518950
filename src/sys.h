// The operating-system services under the console.  Each platform has one
// implementation, and the tests have one that works in memory.  Every
// function here either succeeds or reports the failure and ends the
// process, so callers never see an error.

#ifndef GOBOARD_SYS_H_
#define GOBOARD_SYS_H_

#include <cstddef>
#include <cstdint>

// Reads up to size bytes of standard input into buf, waiting for at least
// one.  Returns 0 at the end of the input.
std::size_t sys_read(char* buf, std::size_t size);

// Writes all n bytes at p to standard output.
void sys_write(const char* p, std::size_t n);

// Writes times copies of the n bytes at p to standard output, in the way
// that suits what standard output is.  p may be reused once it returns.
void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times);

// Writes the line "goboard: what" to standard error, with the text of
// errno value error after it unless that is 0, and ends the process with
// status 1.  Where standard output left a line open on the terminal that
// standard error shares, a newline ends it first.  For a failed write:
// standard output is not closed.
[[noreturn]] void sys_fail(const char* what, int error);

// Closes standard output and ends the process with status, after the line
// "goboard: what" (as sys_fail() writes it) if what is given.  A close
// that reports a lost write ends it with status 1 and that diagnostic
// instead.
[[noreturn]] void sys_exit(int status, const char* what = nullptr,
                           int error = 0);

#endif  // GOBOARD_SYS_H_
