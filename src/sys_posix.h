// What the POSIX services share between sys_posix.cc, which writes with
// writev(2), and splice.cc, which hands repeated output to a pipe.

#ifndef GOBOARD_SYS_POSIX_H_
#define GOBOARD_SYS_POSIX_H_

#include <cstddef>
#include <cstdint>

// vmsplice(2) is Linux's own; GOBOARD_NO_VMSPLICE builds the portable path
// on Linux too, for testing it.
#if defined(__linux__) && !defined(GOBOARD_NO_VMSPLICE)
#define GOBOARD_VMSPLICE 1
#else
#define GOBOARD_VMSPLICE 0
#endif

// Waits until fd is ready for events, for descriptors that the caller made
// non-blocking.
void wait_for(int fd, short events);

// Splices times copies of the n bytes at p into the pipe on standard
// output, and returns how many copies are left for writev(2): none, unless
// vmsplice(2) was refused or no pages could be had.
#if GOBOARD_VMSPLICE
std::uint64_t splice_copies(const char* p, std::size_t n, std::uint64_t times);
#else
inline std::uint64_t splice_copies(const char* /*p*/, std::size_t /*n*/,
                                   std::uint64_t times) {
  return times;
}
#endif

#endif  // GOBOARD_SYS_POSIX_H_
