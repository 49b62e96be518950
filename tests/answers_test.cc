// How the built program reads its answers, as a script would give them:
// a decimal integer after white space, with what follows it on the line
// the answer to the next question.

#include <gtest/gtest.h>

#include <string>

#include "expected.h"
#include "program.h"

namespace {

// Answers at the menu and for a size, as one process reads them, the rest
// of a line the answer to the next question.
TEST(Answers, ScriptedSessions) {
  const std::string M = menu();
  const std::string B = default_board();
  const std::string R = dialogue::pass() + dialogue::refused();
  struct Case {
    std::string input;
    std::string out;
  } const cases[] = {
      {"1\n0\n", M + B + M},
      {"7\n1 1\n0", M + M + B + M + B + M},
      {"2\n2 3\n0\n", M + dialogue::board(2, 3) + M},
      {"2\n0 0\n18 18\n0\n", M + R + dialogue::board(18, 18) + M},
  };
  for (const Case& c : cases) {
    Outcome r = run_program(c.input);
    EXPECT_TRUE(r.out == c.out) << c.input;
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.err, "") << c.input;
  }
}

// A line of 100 MB is read in about the memory of a line of a few bytes:
// within 16 MB of it, which leaves room for a sanitizer's own.
TEST(Answers, HugeLinesTakeNoMoreMemory) {
  if (program_prefixed())
    GTEST_SKIP() << "an emulator's memory is not goboard's own";
  const std::size_t kMegabytes = 100;
  const std::string M = menu();
  const long small = run_program("0\n").max_rss_kb;
  struct Case {
    std::string head;
    char c;
    std::string tail;
    std::string out;
  } const cases[] = {
      {"", '9', "\n0\n", M + M},
      {"00", '0', "1\n0\n", M + default_board() + M},
      {"", 'x', "\n1\n0\n", M + M + default_board() + M},
      {"2\n", '7', " 1\n1 1\n0\n",
       M + dialogue::pass() + dialogue::refused() + dialogue::board(1, 1) + M},
  };
  for (const Case& c : cases) {
    const std::string megabyte(1 << 20, c.c);
    Outcome r =
        run_program(file_with({{c.head}, {megabyte, kMegabytes}, {c.tail}}));
    EXPECT_TRUE(r.out == c.out) << c.head << c.c;
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.max_rss_kb, small + 16 * 1024) << c.head << c.c;
  }
}

}  // namespace
