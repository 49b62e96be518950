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

// Writes the n bytes at p to standard output times times over, in the way
// that suits what standard output is.  p may be reused once it returns.
void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times);

// Writes "goboard: what" to standard error, followed by the text of errno
// value error unless it is 0, and ends the process with status 1.
[[noreturn]] void sys_fail(const char* what, int error);

// Closes standard output and ends the process with status, or with status
// 1 and a diagnostic if the close reports a lost write.
[[noreturn]] void sys_exit(int status);

#endif  // GOBOARD_SYS_H_
