#include "console.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "console_testing.h"
#include "sys.h"

namespace {

constexpr std::size_t kInputBufferSize = std::size_t{64} * 1024;

// A run is handed over from the stretch, which holds no more than the
// buffer.
static_assert(kOutputBufferSize <= kLongestRepeated);

// The most bytes of whole copies that a run longer than the buffer is
// written from: few enough to stay in the core's cache while they are
// written again and again.
constexpr std::size_t kStretch = std::size_t{256} * 1024;

// The stretch's buffer, as large as the output buffer, holds it, and one
// copy of any unit that the output buffer holds.
static_assert(kStretch <= kOutputBufferSize);

// How many copies of a unit of n bytes a stretch holds: as many as
// kStretch bytes take, or one of a longer unit.
constexpr std::size_t stretch_copies(std::size_t n) {
  return std::max<std::size_t>(kStretch / n, 1);
}

// The bytes put that have not been written yet: the first left_over
// bytes of the stretch, copies that a run left over, then buf[0, len).
struct OutputBuffer {
  char buf[kOutputBufferSize];
  std::size_t len;
  std::size_t left_over;
};

struct InputBuffer {
  char buf[kInputBufferSize];
  std::size_t pos;
  std::size_t end;
  bool ended;  // read(2) has said so; it is not asked again
};

// Whole copies of the unit of the last run that went out from a stretch,
// stretch_copies() of them.  Only stretch_of() writes them, after the
// copies that the last run left over have gone out, so they stay good
// for those and for the next run of the same unit.
struct Stretch {
  char buf[kOutputBufferSize];
  std::size_t unit;  // the bytes in a copy, or 0 before the first run
};

OutputBuffer out;
InputBuffer in;
Stretch stretch;

// Makes unread input available.  The output is written out first, since
// the read may wait for the user.  Returns false at the end of the input.
bool read_more() {
  out_flush();
  if (in.ended) return false;
  in.pos = 0;
  in.end = sys_read(in.buf, sizeof in.buf);
  in.ended = in.end == 0;
  return !in.ended;
}

// The next input byte, not consumed, or -1 at the end of the input.
// Inline, so that -O2 as well as -O3 puts it in read_int()'s loops, which
// ask it for every byte (bench/distribution with
// bench/patches/peek-not-inline.patch applied).
inline int peek() {
  if (in.pos == in.end && !read_more()) return -1;
  return static_cast<unsigned char>(in.buf[in.pos]);
}

// The white space of C's isspace() in the "C" locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Writes out the copies that a run left over and the first n bytes of
// the buffer, which stay where they are.
void write_front(std::size_t n) {
  if (out.left_over == 0) {
    sys_write(out.buf, n);
    return;
  }
  sys_write_run_end(stretch.buf, out.left_over, stretch.unit, out.buf, n);
  out.left_over = 0;
}

// The stretch for a run of copies of the n bytes at p, built only for
// another unit than the last run's: a board of rows longer than the
// buffer writes one run of the same glyph a row, and building its
// stretch anew each time paused goboard long enough for the pipe's
// reader to empty the pipe and sleep (bench/compare 31 1000x1000000 cat
// bench/patches/stretch-each-run.patch).
const char* stretch_of(const char* p, std::size_t n) {
  if (n != stretch.unit || std::memcmp(stretch.buf, p, n) != 0) {
    std::memcpy(stretch.buf, p, n);
    repeat_in_place(stretch.buf, n, stretch_copies(n) * n);
    stretch.unit = n;
  }
  return stretch.buf;
}

// Consumes input up to and including the next newline.
void discard_line() {
  while (in.pos < in.end || read_more()) {
    const void* nl = std::memchr(in.buf + in.pos, '\n', in.end - in.pos);
    if (nl != nullptr) {
      in.pos =
          static_cast<std::size_t>(static_cast<const char*>(nl) - in.buf) + 1;
      return;
    }
    in.pos = in.end;
  }
}

}  // namespace

void console_internal::put_long_text(std::string_view text) {
  out_flush();
  sys_write(text.data(), text.size());
}

void put_newline() {
  if (out.len == kOutputBufferSize) out_flush();
  out.buf[out.len++] = '\n';
}

void put_line(std::string_view text) {
  put_text(text);
  put_newline();
}

void put_int(std::int32_t value) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  put_text({digits, static_cast<std::size_t>(end - digits)});
}

void put_repeated(std::string_view unit, std::uint64_t count) {
  const bool built = put_filled(unit.size(), count, [&](char* p) {
    std::memcpy(p, unit.data(), unit.size());
  });
  if (built) return;
  for (; count > 0; --count) put_text(unit);
}

char* console_internal::reserve(std::size_t n) {
  if (n > kOutputBufferSize - out.len) out_flush();
  char* p = out.buf + out.len;
  out.len += n;
  return p;
}

void console_internal::put_again(std::size_t n, std::uint64_t count) {
  const std::uint64_t copies = count + 1;
  const std::size_t start = out.len - n;
  if (copies <= (kOutputBufferSize - start) / n) {
    repeat_in_place(out.buf + start, n, static_cast<std::size_t>(copies) * n);
    out.len = start + static_cast<std::size_t>(copies) * n;
    return;
  }
  // What comes before the unit goes out.  Where the unit then moves to the
  // front clear of itself, the copies that the buffer holds are built
  // there and stay in it; a run longer than that goes out whole from the
  // stretch, as often as it is wanted whole.  The copies left over go out
  // with what is put after them, so that a long row's end and the next
  // row's start go with the row's last copies, in the same call.
  write_front(start);
  if (start >= n && copies <= kOutputBufferSize / n) {
    std::memcpy(out.buf, out.buf + start, n);
    repeat_in_place(out.buf, n, static_cast<std::size_t>(copies) * n);
    out.len = static_cast<std::size_t>(copies) * n;
    return;
  }
  // More copies than the buffer holds after start, so no fewer than the
  // stretch holds.
  const std::size_t fit = stretch_copies(n);
  const char* copy = stretch_of(out.buf + start, n);
  sys_write_repeated(copy, fit * n, copies / fit, n);
  out.left_over = static_cast<std::size_t>(copies % fit) * n;
  out.len = 0;
}

void out_flush() {
  write_front(out.len);
  out.len = 0;
}

Read read_int(std::int32_t& value) {
  int c;
  while ((c = peek()) >= 0 && is_space(c)) ++in.pos;
  if (c < 0) return Read::kEnd;
  bool negative = c == '-';
  if (c == '-' || c == '+') {
    ++in.pos;
    c = peek();
  }
  if (!is_digit(c)) {
    discard_line();
    return Read::kNotNumber;
  }
  // Every magnitude above 2^31 is out of range, so the sum stops growing
  // there; the digits are consumed all the same.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (; is_digit(c); c = peek()) {
    if (magnitude <= kLimit)
      magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    ++in.pos;
  }
  if (magnitude > kLimit - (negative ? 0 : 1)) return Read::kOutOfRange;
  value = static_cast<std::int32_t>(negative
                                        ? -static_cast<std::int64_t>(magnitude)
                                        : static_cast<std::int64_t>(magnitude));
  return Read::kNumber;
}

void quit(int status, const char* message) {
  out_flush();
  sys_exit(status, message);
}

void console_restart() {
  out.len = 0;
  out.left_over = 0;
  in.pos = in.end = 0;
  in.ended = false;
}
