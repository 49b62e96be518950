// The operating-system services under the console layer.  Each platform
// has one implementation, and the tests have one that works in memory.
// Every function here either succeeds or reports the failure and ends the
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

// Writes the n bytes at p to standard output times times over, in as few
// system calls as it can.
void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times);

// Whether standard output takes sys_splice().
bool sys_can_splice();

// Hands all n bytes at p to the pipe on standard output without copying
// them.  The reader may see the bytes long after the call returns, so they
// must never be written again.
void sys_splice(const char* p, std::size_t n);

// n bytes (a multiple of 2 MiB) of fresh pages for sys_splice(), as huge
// pages where the system has them, or nullptr when there are none to be
// had.
char* sys_map(std::size_t n);
void sys_unmap(char* p, std::size_t n);

// Closes standard output, reporting a failure.
void sys_close_output();

// Writes "goboard: what" to standard error, followed by the text of errno
// value error unless it is 0, and ends the process with status 1.
[[noreturn]] void sys_fail(const char* what, int error);

// Ends the process with status.
[[noreturn]] void sys_exit(int status);

#endif  // GOBOARD_SYS_H_
