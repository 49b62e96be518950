// The console layer: integer reads, buffering and write failures.

#include "../src/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../src/console_testing.h"
#include "memory_console.h"

namespace {

// One read: its result, and the value when it read a number.
struct Got {
  Read read;
  std::int32_t value;
  bool operator==(const Got &) const = default;
};

// Reads numbers until the input ends, and appends what each read gave to
// reads.
void read_to_end(std::vector<Got> &reads) {
  for (;;) {
    std::int32_t v = -12345;
    Read r = read_int(v);
    reads.push_back({r, r == Read::kNumber ? v : 0});
    if (r == Read::kEnd) return;
  }
}

constexpr Got N(std::int32_t v) { return {Read::kNumber, v}; }
constexpr Got kRange = {Read::kOutOfRange, 0};
constexpr Got kNaN = {Read::kNotNumber, 0};
constexpr Got kEnd = {Read::kEnd, 0};

struct ReadCase {
  std::string input;
  std::vector<Got> expected;
};

const std::vector<ReadCase> &read_cases() {
  static const std::vector<ReadCase> cases = {
      // white space
      {"", {kEnd}},
      {" \t\n\v\f\r", {kEnd}},
      {"42", {N(42), kEnd}},
      {" \t\n\v\f\r7\r\n", {N(7), kEnd}},
      {"12 34\t56\n78", {N(12), N(34), N(56), N(78), kEnd}},
      {"1\r\n2\r\n", {N(1), N(2), kEnd}},
      // signs and zeros
      {"+1 -1 -0 +0 007 -007", {N(1), N(-1), N(0), N(0), N(7), N(-7), kEnd}},
      {std::string(100000, '0') + "1", {N(1), kEnd}},
      // both ends of the range, and one past them
      {"2147483647 -2147483648", {N(2147483647), N(-2147483647 - 1), kEnd}},
      {"2147483648 -2147483649", {kRange, kRange, kEnd}},
      {"4294967296 4294967297", {kRange, kRange, kEnd}},
      {"-4294967295", {kRange, kEnd}},
      {std::string(100000, '9') + " 5", {kRange, N(5), kEnd}},
      // not a number: the rest of the line goes with it
      {"abc 1\n2", {kNaN, N(2), kEnd}},
      {"1abc\n3", {N(1), kNaN, N(3), kEnd}},
      {"3 x", {N(3), kNaN, kEnd}},
      {"x", {kNaN, kEnd}},
      {"+ 1\n4", {kNaN, N(4), kEnd}},
      {"-\n5", {kNaN, N(5), kEnd}},
      {"+", {kNaN, kEnd}},
      {"--1 2\n+-1\n6", {kNaN, kNaN, N(6), kEnd}},
      {"1.5\n7", {N(1), kNaN, N(7), kEnd}},
      {std::string(100000, 'x') + "\n8", {kNaN, N(8), kEnd}},
      // bytes that no number begins with
      {std::string("\0 1\n2", 5), {kNaN, N(2), kEnd}},
      {"\x80\xFF 1\n2", {kNaN, N(2), kEnd}},
      {"你好 1\n3", {kNaN, N(3), kEnd}},
      {"\xC4\xE3\xBA\xC3\n4", {kNaN, N(4), kEnd}},
  };
  return cases;
}

TEST(ReadInt, CaseTable) {
  for (std::size_t read_size :
       {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
    for (const ReadCase &c : read_cases()) {
      std::vector<Got> reads;
      Session s = run_session(c.input, [&] { read_to_end(reads); },
                              {.read_size = read_size});
      EXPECT_EQ(reads, c.expected)
          << "input " << testing::PrintToString(c.input.substr(0, 40))
          << ", reads of " << read_size;
      EXPECT_EQ(s.reads_after_end, 0);
    }
  }
}

// Output is written when a read has to wait for input, and not before.
void prompt_twice() {
  std::int32_t v;
  put_text("first?");
  (void)read_int(v);
  put_text("second?");
  (void)read_int(v);
  put_text("bye");
  quit(0);
}

TEST(Output, IsWrittenBeforeAReadWaits) {
  // Both answers arrive in one read: the second prompt costs no write.
  Session ahead = run_session("1 2\n", prompt_twice);
  EXPECT_EQ(ahead.out, "first?second?bye");
  EXPECT_EQ(ahead.writes, 2);
  EXPECT_EQ(ahead.status, 0);

  // Each answer comes alone: each prompt is out before its read.
  Session typed = run_session("1 2", prompt_twice, {.read_size = 1});
  EXPECT_EQ(typed.out, "first?second?bye");
  EXPECT_EQ(typed.writes, 3);
}

TEST(Output, FormatPutsValuesInDecimal) {
  Session s = run_session("", [] {
    put_format("[%d ×%d]", {0, -2147483647 - 1});
    put_format("%d%d", {2147483647, 7});
    put_format("%d", {-5});
  });
  EXPECT_EQ(s.out, "[0 ×-2147483648]21474836477-5");
}

void write_and_quit() {
  for (int i = 0; i < 1000; ++i) put_line("0123456789");
  quit(0);
}

TEST(Output, AFailedWriteEndsWithStatusOne) {
  for (std::size_t limit : {std::size_t{0}, std::size_t{5000}}) {
    Session s = run_session("", write_and_quit, {.output_limit = limit});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "goboard: write error: No space left on device\n");
    EXPECT_EQ(s.out.size(), limit);
  }
}

// Claims bytes and fills them in.
void claim(std::string_view bytes) {
  char *p = out_claim(bytes.size());
  ASSERT_NE(p, nullptr);
  std::memcpy(p, bytes.data(), bytes.size());
}

// A unit of the whole buffer's size, unlike itself at every shift.
std::string whole_buffer() {
  std::string s(kOutputBufferSize, 'w');
  s.front() = '<';
  s.back() = '>';
  return s;
}

std::string copies(std::string_view unit, std::size_t count) {
  std::string s;
  for (; count > 0; --count) s += unit;
  return s;
}

struct OutputCase {
  const char *name;
  std::function<void()> body;
  std::string expected;
};

// Repeats of a claim within the buffer and past it, from a buffer that is
// empty and from one that holds text, and repeated units.
TEST(Output, RepeatsWriteTheClaimOverAndOver) {
  constexpr std::size_t kPast = 3 * kOutputBufferSize + 5;
  const std::string whole = whole_buffer();
  const OutputCase cases[] = {
      {"within the buffer",
       [] {
         claim("ab\n");
         out_repeat_claim(2);
       },
       "ab\nab\nab\n"},
      {"a count of 0",
       [] {
         claim("ab");
         out_repeat_claim(0);
         put_text("|");
       },
       "ab|"},
      {"past the buffer",
       [] {
         claim("x");
         out_repeat_claim(kPast - 1);
         put_text("|");
       },
       std::string(kPast, 'x') + "|"},
      {"past the buffer, after text",
       [] {
         put_text("head");
         claim("abc");
         out_repeat_claim(kOutputBufferSize);
       },
       "head" + copies("abc", kOutputBufferSize + 1)},
      {"the whole buffer, after text",
       [&] {
         put_text("head");
         claim(whole);
         out_repeat_claim(2);
       },
       "head" + whole + whole + whole},
      {"the last of two claims",
       [] {
         claim("x");
         claim("y");
         out_repeat_claim(2);
       },
       "xyyy"},
      {"a claim of 0 bytes",
       [] {
         put_text("a");
         ASSERT_NE(out_claim(0), nullptr);
         out_repeat_claim(5);
         put_text("b");
       },
       "ab"},
      {"a unit", [] { put_repeated("ab", 3); }, "ababab"},
      {"a unit 0 times", [] { put_repeated("ab", 0); }, ""},
      {"an empty unit", [] { put_repeated("", 5); }, ""},
      {"a unit longer than the buffer", [&] { put_repeated(whole + "!", 2); },
       whole + "!" + whole + "!"},
  };
  for (const OutputCase &c : cases) {
    Session s = run_session("", c.body);
    EXPECT_EQ(s.status, kReturned) << c.name;
    EXPECT_EQ(s.out.size(), c.expected.size()) << c.name;
    EXPECT_TRUE(s.out == c.expected) << c.name;
  }
}

TEST(Output, AClaimLongerThanTheBufferIsRefused) {
  Session s = run_session("", [] {
    put_text("a");
    EXPECT_EQ(out_claim(kOutputBufferSize + 1), nullptr);
    EXPECT_EQ(out_claim(std::uint64_t{1} << 40), nullptr);
    put_text("b");
  });
  EXPECT_EQ(s.out, "ab");
}

// A repeat is of the standing claim; with none, the program has a fault,
// and it ends with what it had written before.
TEST(Output, ARepeatWithoutAClaimEndsWithStatusOne) {
  const OutputCase cases[] = {
      {"no claim", [] { out_repeat_claim(1); }, ""},
      {"text after the claim",
       [] {
         claim("x");
         put_text("y");
         out_repeat_claim(1);
       },
       "xy"},
      {"a newline after the claim",
       [] {
         claim("x");
         put_newline();
         out_repeat_claim(1);
       },
       "x\n"},
      {"a read that waited after the claim",
       [] {
         claim("x");
         std::int32_t v;
         (void)read_int(v);
         out_repeat_claim(1);
       },
       "x"},
      {"a repeat already",
       [] {
         claim("x");
         out_repeat_claim(1);
         out_repeat_claim(1);
       },
       "xx"},
      {"a refused claim",
       [] {
         claim("x");
         (void)out_claim(kOutputBufferSize + 1);
         out_repeat_claim(1);
       },
       "x"},
  };
  for (const OutputCase &c : cases) {
    Session s = run_session("1\n", c.body);
    EXPECT_EQ(s.status, 1) << c.name;
    EXPECT_EQ(s.err, "goboard: internal error: a repeat without a claim\n")
        << c.name;
    EXPECT_EQ(s.out, c.expected) << c.name;
  }
}

}  // namespace
