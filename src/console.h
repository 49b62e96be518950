// The console: buffered writes to standard output, integer reads from
// standard input, and the end of the process.
//
// Output collects in one buffer of fixed size and goes out when the buffer
// fills, when a read has to wait for input, and when the process ends; a
// person sees every prompt before typing, and a script that has sent its
// answers ahead does not pay a system call for each prompt.  A failed write
// ends the process with status 1.

#ifndef GOBOARD_CONSOLE_H_
#define GOBOARD_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// The size of the output buffer: the most that out_claim() gives.
inline constexpr std::size_t kOutputBufferSize = std::size_t{256} * 1024;

// Writes text as it is.
void put_text(std::string_view text);

// Writes text and a newline.
void put_line(std::string_view text);

// Writes a newline.
void put_newline();

// Writes text with each "%d" in it replaced by the next of values, in
// decimal.  There must be one value for each "%d".
void put_format(std::string_view text,
                std::initializer_list<std::int32_t> values);

// Appends n bytes (at most kOutputBufferSize) to the output, for the caller to
// fill in, and returns where they start.
char* out_claim(std::size_t n);

// Writes the n bytes at claimed, which out_claim(n) returned, count more
// times.  Nothing may have been written since that claim.
void out_repeat(const char* claimed, std::size_t n, std::uint64_t count);

// Writes out what the buffer holds.
void out_flush();

enum class Read {
  kNumber,      // the value was stored
  kOutOfRange,  // a number that a 32-bit int cannot hold, consumed whole
  kNotNumber,   // no number here; the rest of the line was discarded
  kEnd,         // nothing but white space before the end of the input
};

// Skips white space and reads an optionally signed decimal number.  Only
// the number is consumed; what follows it is left for the next read.
// value is stored only when the result is Read::kNumber.
[[nodiscard]] Read read_int(std::int32_t& value);

// Writes out the buffer and ends the process with status, or with status 1
// if the output cannot be written.
[[noreturn]] void quit(int status);

// Writes out the buffer and closes standard output, then writes
// "goboard: message" on standard error and ends the process with status 1.
[[noreturn]] void fail(const char* message);

// Forgets all buffered input and output, for a test that runs several
// sessions in one process.
void console_restart();

#endif  // GOBOARD_CONSOLE_H_
