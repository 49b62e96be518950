// The built program, run as a script would run it.

#include "program.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "expected.h"

namespace {

TEST(Program, ScriptedSessions) {
  const std::string M = menu();
  const std::string B = default_board();
  struct Case {
    std::string input;
    std::string out;
    int status;
  } const cases[] = {
      {"1\n0\n", M + B + M, 0},
      {"", M, 0},
      {"7\n1 1\n0", M + M + B + M + B + M, 0},
      {"2\n2 3\n0\n", M + dialogue::board(2, 3) + M, 0},
      {"2\n0 0\n18 18\n0\n",
       M + dialogue::pass() + dialogue::refused() + dialogue::board(18, 18) + M,
       0},
  };
  for (const Case& c : cases) {
    Outcome r = run_program(c.input);
    EXPECT_TRUE(r.out == c.out) << c.input;
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_EQ(r.err, "") << c.input;
  }
}

TEST(Program, EndOfInputInTheDialogueFails) {
  Outcome r = run_program("2\n5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "goboard: input ended before the board size was complete\n");
}

// The same bytes whichever way standard output is written: a pipe takes
// the repeated rows by vmsplice(2), a file by write(2).
TEST(Program, LargeBoardIsTheSameInAPipeAndAFile) {
  const std::string input = "2\n2000 1999\n1\n2\n3 200000\n0\n";
  const std::string expected = menu() + dialogue::board(2000, 1999) + menu() +
                               default_board() + menu() +
                               dialogue::board(3, 200000) + menu();
  for (Target t : {Target::kPipe, Target::kFile}) {
    Outcome r = run_program(input, t);
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
    EXPECT_EQ(r.status, 0);
  }
  EXPECT_EQ(run_program(input, Target::kDevNull).status, 0);
}

// Some sandboxes refuse vmsplice(2) and allow write(2).  The rows that
// would have been spliced are then written, and nothing is lost.
TEST(Program, RefusedVmspliceLosesNothing) {
  if (std::string why = vmsplice_refusal_unavailable(); !why.empty())
    GTEST_SKIP() << why;
  const std::string input = "2\n2000 1999\n2\n3 200000\n1\n0\n";
  const std::string expected = menu() + dialogue::board(2000, 1999) + menu() +
                               dialogue::board(3, 200000) + menu() +
                               default_board() + menu();
  for (int error : {ENOSYS, EPERM, EINVAL}) {
    Outcome r = run_program(input, Target::kPipe,
                            {GOBOARD_REFUSE_VMSPLICE, std::to_string(error)});
    EXPECT_EQ(r.err, "") << strerror(error);
    EXPECT_EQ(r.status, 0) << strerror(error);
    EXPECT_EQ(r.out.size(), expected.size()) << strerror(error);
    EXPECT_TRUE(r.out == expected) << strerror(error);
  }
}

TEST(Program, FullDiskFailsWithOneDiagnostic) {
  for (const char* input : {"0\n", "", "1\n0\n", "2\n3000 3000\n0\n"}) {
    Outcome r = run_program(input, Target::kDevFull);
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err, "goboard: write error: No space left on device\n")
        << input;
  }
}

TEST(Program, ClosedOutputIsNotSuccess) {
  Outcome r = run_program("1\n0\n", Target::kClosed);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "goboard: write error: Bad file descriptor\n");
}

// A reader that takes the start of the largest board and goes away.
TEST(Program, LargestBoardStreamsUntilTheReaderLeaves) {
  Outcome r = run_program_until("2\n2147483647 2147483647\n", 1 << 20);
  const std::string start = menu() + dialogue::pass() +
                            dialogue::header(2147483647, 2147483647) +
                            to_gbk("┏┯┯┯┯┯┯┯┯┯");
  ASSERT_GE(r.out.size(), 1u << 20);
  EXPECT_EQ(r.out.substr(0, start.size()), start);
  EXPECT_TRUE(r.signal == SIGPIPE || r.status == 1);
}

}  // namespace

namespace {

// A reader that is always a pipe's length behind: when goboard moves on to
// the next board, the pipe still holds pages of the last one, which must
// not change under it.
TEST(Program, SlowReaderGetsEveryByte) {
  const std::string input = "2\n2000 1500\n2\n1800 1700\n1\n0\n";
  const std::string expected = menu() + dialogue::board(2000, 1500) + menu() +
                               dialogue::board(1800, 1700) + menu() +
                               default_board() + menu();
  int fd;
  int pid = start_program(input, &fd);
  usleep(300 * 1000);
  std::string got;
  char buf[1 << 16];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
    usleep(500);
  }
  close(fd);
  Outcome r;
  wait_program(pid, r);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

}  // namespace
