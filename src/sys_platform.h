// What each platform's services give the diagnostics of sys.h, which
// diagnostic.cc writes alike for every platform.

#ifndef GOBOARD_SYS_PLATFORM_H_
#define GOBOARD_SYS_PLATFORM_H_

#include <cstddef>

// Notes the last byte that standard output was given, which says whether
// its line is still open.  Each platform's writes call it.
void note_output_end(char last);

// Writes the n bytes at p to standard error, resuming after short writes,
// and gives up silently where that fails: there is nowhere left to say so.
void platform_write_error(const char* p, std::size_t n);

// Whether standard output and standard error are the same terminal, so
// that a line left open on one shows on the other.
bool platform_output_shares_terminal();

// Closes standard output, and returns 0, or the errno value of a close
// that reports a lost write.
int platform_close_output();

#endif  // GOBOARD_SYS_PLATFORM_H_
