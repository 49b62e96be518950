#include "console.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "sys.h"

namespace {

constexpr std::size_t kInputBufferSize = 64 * 1024;

// How much one vmsplice(2) hands over.  Each call holds the pipe's lock
// while it takes its pages, and a reader that takes a little at a time
// waits for it; 128 KiB measured best between 64 KiB and 512 KiB.
constexpr std::size_t kSpliceChunk = 128 * 1024;

// The pages that repeated units are spliced from: one huge page, of which
// the first kSpliceChunk bytes or so are used.
constexpr std::size_t kSpliceRegion = 2 * 1024 * 1024;

struct Output {
  char buf[kOutputBufferSize];
  std::size_t len;
};

struct Input {
  char buf[kInputBufferSize];
  std::size_t pos;
  std::size_t end;
  bool ended;  // read(2) has said so; it is not asked again
};

// Pages holding whole copies of one repeated unit, spliced into the pipe on
// standard output.  They are never written once filled: when another unit
// is wanted, they are unmapped and fresh ones are mapped.
struct SpliceRun {
  char* base;
  std::size_t unit;
  std::size_t bytes;
};

Output out;
Input in;
SpliceRun run;

// p holds one copy of a unit of n bytes; appends copies after it until
// total more bytes are written, each copy doubling the source.  Copies are
// of whole units and, where the unit allows, no more than 4 KiB: larger
// ones go to rep movsb, whose every byte counts as an instruction under
// callgrind, by which goboard's cost is measured.
void fill_copies(char* p, std::size_t n, std::size_t total) {
  const std::size_t most = std::max(n, 4096 / n * n);
  std::size_t have = n;
  while (total > 0) {
    std::size_t c = std::min({have, total, most});
    std::memcpy(p + have, p, c);
    have += c;
    total -= c;
  }
}

// Writes copies copies of the unit of n bytes at the front of the buffer,
// which is left empty.  A few copies are enough to write from: each system
// call writes them many times over.
void write_run(std::size_t n, std::uint64_t copies) {
  constexpr std::size_t kWriteFrom = 16 * 1024;
  std::size_t k = std::max<std::size_t>(1, kWriteFrom / n);
  k = static_cast<std::size_t>(std::min<std::uint64_t>(k, copies));
  fill_copies(out.buf, n, (k - 1) * n);
  sys_write_repeated(out.buf, k * n, copies / k);
  sys_write(out.buf, static_cast<std::size_t>(copies % k) * n);
  out.len = 0;
}

// Splices copies copies of the unit of n bytes at unit into standard
// output.  Returns false, having written nothing, when no pages can be had.
bool splice_run(const char* unit, std::size_t n, std::uint64_t copies) {
  if (run.base == nullptr || run.unit != n ||
      std::memcmp(run.base, unit, n) != 0) {
    if (run.base != nullptr) sys_unmap(run.base, kSpliceRegion);
    run.base = sys_map(kSpliceRegion);
    if (run.base == nullptr) return false;
    run.unit = n;
    run.bytes = std::max(kSpliceChunk / n, std::size_t{1}) * n;
    std::memcpy(run.base, unit, n);
    fill_copies(run.base, n, run.bytes - n);
  }
  std::size_t k = run.bytes / n;
  for (std::uint64_t i = copies / k; i > 0; --i)
    sys_splice(run.base, run.bytes);
  sys_splice(run.base, static_cast<std::size_t>(copies % k) * n);
  return true;
}

// Makes unread input available.  The output is written out first, since
// the read may wait for the user, and the input's end may end the process.
// Returns false at the end of the input.
bool fill() {
  out_flush();
  if (in.ended) return false;
  in.pos = 0;
  in.end = sys_read(in.buf, sizeof in.buf);
  in.ended = in.end == 0;
  return !in.ended;
}

// The next input byte, not consumed, or -1 at the end of the input.
int peek() {
  if (in.pos == in.end && !fill()) return -1;
  return static_cast<unsigned char>(in.buf[in.pos]);
}

// The white space of C's isspace() in the "C" locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Consumes input up to and including the next newline.
void discard_line() {
  while (in.pos < in.end || fill()) {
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

void put_text(std::string_view text) {
  if (text.size() > kOutputBufferSize - out.len) {
    out_flush();
    if (text.size() > kOutputBufferSize) {
      sys_write(text.data(), text.size());
      return;
    }
  }
  std::memcpy(out.buf + out.len, text.data(), text.size());
  out.len += text.size();
}

void put_newline() {
  if (out.len == kOutputBufferSize) out_flush();
  out.buf[out.len++] = '\n';
}

void put_line(std::string_view text) {
  put_text(text);
  put_newline();
}

void put_format(std::string_view text,
                std::initializer_list<std::int32_t> values) {
  const std::int32_t* value = values.begin();
  for (std::size_t at; (at = text.find("%d")) != text.npos;) {
    put_text(text.substr(0, at));
    text.remove_prefix(at + 2);
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *value++);
    put_text({digits, static_cast<std::size_t>(end - digits)});
  }
  put_text(text);
}

char* out_claim(std::size_t n) {
  if (n > kOutputBufferSize - out.len) out_flush();
  char* p = out.buf + out.len;
  out.len += n;
  return p;
}

void out_repeat_last(std::size_t n, std::uint64_t times) {
  if (times == 0) return;
  std::uint64_t total = n * times;
  if (total > kOutputBufferSize - out.len) {
    // Write out what comes before the unit and move the unit to the front.
    sys_write(out.buf, out.len - n);
    std::memmove(out.buf, out.buf + out.len - n, n);
    out.len = n;
  }
  if (total <= kOutputBufferSize - out.len) {
    fill_copies(out.buf + out.len - n, n, static_cast<std::size_t>(total));
    out.len += static_cast<std::size_t>(total);
  } else if (!sys_can_splice() || !splice_run(out.buf, n, times + 1)) {
    write_run(n, times + 1);
  } else {
    out.len = 0;
  }
}

void out_flush() {
  sys_write(out.buf, out.len);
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

void quit(int status) {
  out_flush();
  sys_close_output();
  sys_exit(status);
}

void console_restart() {
  out.len = 0;
  in.pos = in.end = 0;
  in.ended = false;
}
