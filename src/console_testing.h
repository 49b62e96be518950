// The console's inside, for its own use and the tests': the size of its
// buffer, and the calls that a test running several sessions in one
// process needs.  Neither the boards nor the menu include this.

#ifndef GOBOARD_CONSOLE_TESTING_H_
#define GOBOARD_CONSOLE_TESTING_H_

#include <cstddef>

// The size of the output buffer: the largest claim that out_claim() makes.
inline constexpr std::size_t kOutputBufferSize = std::size_t{256} * 1024;

// Writes out what the buffer holds, and ends any claim.
void out_flush();

// Forgets all buffered input and output, and any claim.
void console_restart();

#endif  // GOBOARD_CONSOLE_TESTING_H_
