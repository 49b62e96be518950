// The built program, run as a script would run it.

#include "program.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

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

// Large boards, written each way that standard output may take them.  Two
// large boards come one after the other, so that the pipe still holds
// pages of the first while the second is made: a page reused under the
// reader changes bytes already written.  Then come the default board and a
// row longer than the output buffer, which goes out as a run of glyphs.
constexpr const char* kLargeBoards =
    "2\n2000 1999\n2\n1800 1700\n1\n2\n3 200000\n0\n";

std::string large_boards() {
  return menu() + dialogue::board(2000, 1999) + menu() +
         dialogue::board(1800, 1700) + menu() + default_board() + menu() +
         dialogue::board(3, 200000) + menu();
}

struct WayOut {
  const char* name;
  Target target;
  std::size_t read_size;  // of each read from a pipe or a terminal
  int refused;            // the errno that refuses vmsplice(2), or 0
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

class LargeBoards : public testing::TestWithParam<WayOut> {};

TEST_P(LargeBoards, ArriveWhole) {
  const WayOut& way = GetParam();
  Wrapper wrapper;
  if (way.refused != 0) {
    // Some sandboxes refuse vmsplice(2), with any errno, and allow
    // write(2): the rows that would have been spliced are then written.
    if (std::string why = vmsplice_refusal_unavailable(); !why.empty())
      GTEST_SKIP() << why;
    wrapper = {GOBOARD_REFUSE_VMSPLICE, std::to_string(way.refused)};
  }
  Outcome r = run_program(kLargeBoards, way.target, wrapper, way.read_size);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  if (way.target == Target::kDevNull) return;
  const std::string expected = large_boards();
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LargeBoards,
    testing::Values(
        WayOut{"Pipe", Target::kPipe, 1 << 16, 0},
        WayOut{"File", Target::kFile, 0, 0},
        WayOut{"DevNull", Target::kDevNull, 0, 0},
        WayOut{"PipeWithVmspliceRefusedByENOSYS", Target::kPipe, 1 << 16,
               ENOSYS},
        WayOut{"PipeWithVmspliceRefusedByEPERM", Target::kPipe, 1 << 16, EPERM},
        WayOut{"PipeWithVmspliceRefusedByEINVAL", Target::kPipe, 1 << 16,
               EINVAL},
        WayOut{"PipeWithVmspliceRefusedByENOMEM", Target::kPipe, 1 << 16,
               ENOMEM},
        WayOut{"PipeWithVmspliceRefusedByEACCES", Target::kPipe, 1 << 16,
               EACCES},
        WayOut{"PipeWithVmspliceRefusedByEOPNOTSUPP", Target::kPipe, 1 << 16,
               EOPNOTSUPP},
        WayOut{"PipeWithVmspliceRefusedByEFAULT", Target::kPipe, 1 << 16,
               EFAULT},
        WayOut{"Terminal", Target::kPty, 4096, 0},
        // A read that ends inside a packet loses the rest of the packet.
        WayOut{"PacketPipeRead4KiB", Target::kPacketPipe, 4 << 10, 0},
        WayOut{"PacketPipeRead64KiB", Target::kPacketPipe, 64 << 10, 0},
        WayOut{"PacketPipeRead128KiB", Target::kPacketPipe, 128 << 10, 0}),
    [](const testing::TestParamInfo<WayOut>& way) {
      return std::string(way.param.name);
    });

}  // namespace
