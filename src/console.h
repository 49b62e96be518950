// The console: buffered writes to standard output, integer reads from
// standard input, and the end of the process.
//
// Output collects in one buffer of fixed size, the console's own, and goes
// out when the buffer fills, when a read has to wait for input, and when
// the process ends; a person sees every prompt before typing, and a script
// that has sent its answers ahead does not pay a system call for each
// prompt.  A failed write ends the process with status 1.
//
// What holds between any two calls:
// - Bytes reach standard output in the order in which they were put, and
//   none is lost: a write that fails ends the process.
// - Everything put has been written before a read that may wait.
// - The only memory of the console's that a caller ever holds is a claim
//   (out_claim()), and only until its next call into the console.
// - At most one claim stands: the last bytes put, while nothing else has
//   been put, flushed or repeated since.  out_repeat_claim() repeats that
//   claim and no other bytes.

#ifndef GOBOARD_CONSOLE_H_
#define GOBOARD_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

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

// Writes count copies of unit.
void put_repeated(std::string_view unit, std::uint64_t count);

// Claims the next n bytes of the output, for the caller to fill in before
// its next call into the console, and returns where they start; or, if n
// is more than the whole buffer holds, returns nullptr and claims nothing.
// Any claim that stood before ends.
char* out_claim(std::uint64_t n);

// Writes the standing claim count more times, and ends it.  A repeat with
// no claim standing is a fault in the program, which ends with status 1.
void out_repeat_claim(std::uint64_t count);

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

#endif  // GOBOARD_CONSOLE_H_
