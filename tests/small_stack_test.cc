// The built program on a stack far smaller than the default.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "expected.h"
#include "program.h"

namespace {

// A shell that lowers the stack limit to eight pages, 32 KiB where a page
// is 4 KiB, and then runs command, in an empty environment.  Before a
// program's main runs, the kernel puts its arguments and environment on
// the stack, moves the stack down by a random amount of up to two pages
// (on x86), and the loader uses about two more: some 16 KiB in all, which
// an environment as large as a build's can make more than any small
// limit.  Eight pages leave a program that does nothing twice what it
// needs, and a goboard that kept a row, or a buffer of 64 KiB, on the
// stack would still not fit.
Wrapper with_small_stack(const std::string& command) {
  const long kib = 8 * sysconf(_SC_PAGESIZE) / 1024;
  return {"/usr/bin/env", "-i", "/bin/sh", "-c",
          "ulimit -s " + std::to_string(kib) + "; exec " + command};
}

// The copies of a repeated row are kept off the stack: a stack far
// smaller than the default is enough for every board.  /bin/true, started
// the same way, shows that the limit leaves the loader its room, so that a
// failure of goboard's is goboard's own.
TEST(SmallStack, IsEnough) {
  const std::string input = "2\n3000 3000\n2\n3 200000\n1\n0\n";
  const std::string expected = menu() + dialogue::board(3000, 3000) + menu() +
                               dialogue::board(3, 200000) + menu() +
                               default_board() + menu();
  if (program_prefixed())
    GTEST_SKIP() << "an emulator needs a stack of its own";
  Outcome control =
      run_program("", Target::kPipe, with_small_stack("/bin/true"));
  ASSERT_EQ(control.signal, 0) << "/bin/true, so the loader's, not goboard's";
  ASSERT_EQ(control.status, 0) << control.err;
  for (Target t : {Target::kPipe, Target::kFile}) {
    Outcome r = run_program(input, t, with_small_stack("\"$0\" \"$@\""));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
  }
}

}  // namespace
