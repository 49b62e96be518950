// The built program on a stack far smaller than the default.

#include <gtest/gtest.h>

#include <string>

#include "expected.h"
#include "program.h"

namespace {

// The copies of a repeated row are kept off the stack: a stack far
// smaller than the default is enough for every board.
TEST(SmallStack, IsEnough) {
  const std::string input = "2\n3000 3000\n2\n3 200000\n1\n0\n";
  const std::string expected = menu() + dialogue::board(3000, 3000) + menu() +
                               dialogue::board(3, 200000) + menu() +
                               default_board() + menu();
  if (program_prefixed())
    GTEST_SKIP() << "an emulator needs a stack of its own";
  for (Target t : {Target::kPipe, Target::kFile}) {
    Outcome r = run_program(
        input, t, {"/bin/sh", "-c", "ulimit -s 16; exec \"$0\" \"$@\""});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
  }
}

}  // namespace
