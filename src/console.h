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
#include <string_view>
#include <type_traits>

// Writes text as it is.
void put_text(std::string_view text);

// Writes text and a newline.
void put_line(std::string_view text);

// Writes a newline.
void put_newline();

// A constant text for put_format() with one "%d" for each of kValues
// values.  The "%d"s are counted when the program is compiled, and a
// count other than kValues stops the compilation.
template <std::size_t kValues>
struct Format {
  // Implicit, so that a constant text is passed as it is.
  consteval Format(std::string_view format);
  consteval Format(const char* format) : Format(std::string_view(format)) {}

  std::string_view text;
};

// Writes format's text with each "%d" in it replaced by the next of
// values, in decimal: put_format(kHeader, {length, width}).
template <std::size_t kValues>
void put_format(std::type_identity_t<Format<kValues>> format,
                const std::int32_t (&values)[kValues]);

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

// -----------------------------------------------------------------------------
// Implementation details follow; nothing below is for the program's use.
// -----------------------------------------------------------------------------

namespace console_internal {

// Calling this from a constant expression stops the compilation: it is how
// Format reports a text whose "%d"s and values differ in number.  Left
// undefined, it makes any call at run time a link error.
void count_of_d_differs_from_count_of_values();

// put_format() for a text with as many values as it has "%d"s.
void put_formatted(std::string_view text, const std::int32_t* values);

}  // namespace console_internal

template <std::size_t kValues>
consteval Format<kValues>::Format(std::string_view format) : text(format) {
  // By hand, not by find(): GCC 12 under its sanitizers cannot evaluate
  // find() on a constant text while it compiles.
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < format.size(); ++i)
    if (format[i] == '%' && format[i + 1] == 'd') ++count;
  if (count != kValues)
    console_internal::count_of_d_differs_from_count_of_values();
}

template <std::size_t kValues>
void put_format(std::type_identity_t<Format<kValues>> format,
                const std::int32_t (&values)[kValues]) {
  console_internal::put_formatted(format.text, values);
}

#endif  // GOBOARD_CONSOLE_H_
