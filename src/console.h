// The console: buffered writes to standard output, integer reads from
// standard input, and the end of the process.
//
// Output collects in one buffer of kOutputBufferSize bytes, the console's
// own, and goes out when the buffer fills, before every read(2) of
// standard input, and when the process ends; a person sees every prompt
// before typing, and a script that has sent its answers ahead, which one
// read(2) takes, does not pay a system call for each prompt.  A run of
// copies that the buffer cannot hold goes out whole, from a stretch of
// copies that the console keeps for the next run of the same unit, and
// the copies that fill no whole stretch go out with what is put after
// them.  A failed write ends the process with status 1.
//
// What holds between any two calls:
// - Bytes reach standard output in the order in which they were put, and
//   none is lost: a write that fails ends the process.
// - The bytes put that have not been written yet are the copies that a
//   run left over, at the start of the stretch, then exactly those that
//   the buffer holds, and they are the last bytes put.
// - Everything put has been written before each read(2) of standard
//   input.
// - No caller holds a pointer into the buffer.  The only one it is given
//   is fill's in put_filled(), for the length of that call.

#ifndef GOBOARD_CONSOLE_H_
#define GOBOARD_CONSOLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The size of the output buffer: the longest unit that put_filled()
// builds in it, and what goes out in one write when texts fill it, the
// call that a regular file takes fastest (bench/compare with
// bench/patches/buffer-256kib.patch).
inline constexpr std::size_t kOutputBufferSize = std::size_t{1} << 20;

// Writes text as it is.
inline void put_text(std::string_view text);

// Writes text and a newline.
void put_line(std::string_view text);

// Writes a newline.
void put_newline();

// Writes value in decimal.
void put_int(std::int32_t value);

// Writes count copies of unit.
void put_repeated(std::string_view unit, std::uint64_t count);

// Writes out what the buffer holds.
void out_flush();

// Writes count copies of a unit of n bytes, which fill(p) writes at p
// without calling into the console.  The unit is built once, in the
// buffer, and copied there by doubling; a buffer of whole copies goes out
// as often as it is wanted whole.  Returns false, having written nothing,
// if n is more than kOutputBufferSize.
template <typename Fill>
[[nodiscard]] bool put_filled(std::uint64_t n, std::uint64_t count, Fill fill);

// p holds one copy of a unit of n bytes, and n is not 0.  Copies it after
// itself until the first total bytes at p are whole copies, doubling them
// each time: log2(total / n) copies, each of many bytes a step.
constexpr void repeat_in_place(char* p, std::size_t n, std::size_t total) {
  for (std::size_t have = n; have < total; have *= 2) {
    const std::size_t size = std::min(have, total - have);
    // memcpy(), which a constant expression cannot call, and not the
    // memmove() of std::copy_n(): checked under _FORTIFY_SOURCE, and no
    // symbol more for the dynamic linker to bind at every start
    // (bench/callgrind with bench/patches/copy-n.patch).
    // GCOVR_EXCL_START: a constant expression runs in the compiler alone
    if (std::is_constant_evaluated())
      std::copy_n(p, size, p + have);
    else
      std::memcpy(p + have, p, size);
    // GCOVR_EXCL_STOP
  }
}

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

// Writes out the buffer and ends the process with status, after the line
// "goboard: message" on standard error if message is given, or with
// status 1 and a line that says why if the output cannot be written.
[[noreturn]] void quit(int status, const char* message = nullptr);

// -----------------------------------------------------------------------------
// Implementation details follow; nothing below is for the program's use.
// -----------------------------------------------------------------------------

namespace console_internal {

// Makes room for n bytes, which the buffer can hold, at its end, and
// returns where they start.
char* reserve(std::size_t n);

// Writes the last n bytes of the buffer count more times; n is not 0.
void put_again(std::size_t n, std::uint64_t count);

// Writes out the buffer, then text, which the buffer cannot hold.
void put_long_text(std::string_view text);

}  // namespace console_internal

// Inline, so that -O2 as well as -O3 copies a text whose size the caller
// knows, as f1()'s whole board, without a call of its own
// (bench/distribution).
inline void put_text(std::string_view text) {
  if (text.size() > kOutputBufferSize) {
    console_internal::put_long_text(text);
    return;
  }
  std::memcpy(console_internal::reserve(text.size()), text.data(), text.size());
}

template <typename Fill>
bool put_filled(std::uint64_t n, std::uint64_t count, Fill fill) {
  if (n > kOutputBufferSize) return false;
  if (n == 0 || count == 0) return true;
  const auto size = static_cast<std::size_t>(n);
  fill(console_internal::reserve(size));
  if (count > 1) console_internal::put_again(size, count - 1);
  return true;
}

#endif  // GOBOARD_CONSOLE_H_
