// The console: buffered writes to standard output, integer reads from
// standard input, and the end of the process.
//
// Output collects in one buffer of kOutputBufferSize bytes, the console's
// own, and goes out when the buffer fills, when a read has to wait for
// input, and when the process ends; a person sees every prompt before
// typing, and a script that has sent its answers ahead does not pay a
// system call for each prompt.  A failed write ends the process with
// status 1.
//
// What holds between any two calls:
// - Bytes reach standard output in the order in which they were put, and
//   none is lost: a write that fails ends the process.
// - The buffer holds exactly the bytes put that have not been written
//   yet, and they are the last bytes put.
// - Everything put has been written before a read that may wait.
// - No caller holds a pointer into the buffer: output is passed in as
//   texts, runs of a text and numbers, and copied.

#ifndef GOBOARD_CONSOLE_H_
#define GOBOARD_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The size of the output buffer: the longest unit that put_repeated()
// builds once and copies.
inline constexpr std::size_t kOutputBufferSize = std::size_t{256} * 1024;

// Writes text as it is.
void put_text(std::string_view text);

// Writes text and a newline.
void put_line(std::string_view text);

// Writes a newline.
void put_newline();

// Writes value in decimal.
void put_int(std::int32_t value);

// A run: times copies of text, one after another.
struct Run {
  std::string_view text;
  std::uint64_t times;
};

// Writes count copies of a unit made of runs, each run in turn.  A unit
// that the buffer holds is built in it once, and copied there by
// doubling; a buffer of whole copies goes out as often as it is wanted
// whole.  A longer unit is written run by run, count times.
void put_repeated(std::span<const Run> unit, std::uint64_t count);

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
