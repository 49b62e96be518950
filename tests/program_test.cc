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

// How a run refuses vmsplice(2): not at all, every call by seccomp, or
// from one call on by strace.
enum class Refusal { kNone, kEvery, kFrom };

struct WayOut {
  const char* name;
  Target target;
  std::size_t read_size = 1 << 16;  // of each read from a pipe or a terminal
  Refusal refusal = Refusal::kNone;
  // For kEvery, the errno value of every failed call, or 0 for a call that
  // returns as though it had moved nothing; for kFrom, the first failing
  // call.
  int refused = 0;
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

class LargeBoards : public testing::TestWithParam<WayOut> {};

TEST_P(LargeBoards, ArriveWhole) {
  const WayOut& way = GetParam();
  Wrapper wrapper;
  if (way.refusal == Refusal::kEvery) {
    // Some sandboxes refuse vmsplice(2), with any errno or by moving
    // nothing, and allow write(2): the rows that would have been spliced
    // are then written.  Were a refusal retried for ever, the run would be
    // killed after half a minute, where it takes a second or two.
    if (std::string why = vmsplice_refusal_unavailable(); !why.empty())
      GTEST_SKIP() << why;
    wrapper = killed_after(
        {GOBOARD_REFUSE_VMSPLICE, std::to_string(way.refused)}, 30);
  } else if (way.refusal == Refusal::kFrom) {
    // A vmsplice(2) that fails part-way through a stretch leaves the rest
    // of the stretch to be written from where it stopped.
    if (std::string why = strace_unavailable(); !why.empty())
      GTEST_SKIP() << why;
    wrapper = strace({"-e", "trace=vmsplice", "-e",
                      "inject=vmsplice:error=EPERM:when=" +
                          std::to_string(way.refused) + "+"});
  }
  Outcome r = run_program(kLargeBoards, way.target, wrapper, way.read_size);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  if (way.target == Target::kDevNull) return;
  const std::string expected = large_boards();
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

// Refused by seccomp: the errno value, or 0 for none.
constexpr WayOut refused_by(const char* name, int error) {
  return {.name = name,
          .target = Target::kPipe,
          .refusal = Refusal::kEvery,
          .refused = error};
}

// Failed by strace from call `from` on.
constexpr WayOut failing_from(const char* name, int from) {
  return {.name = name,
          .target = Target::kPipe,
          .refusal = Refusal::kFrom,
          .refused = from};
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LargeBoards,
    testing::Values(
        WayOut{.name = "Pipe", .target = Target::kPipe},
        WayOut{.name = "File", .target = Target::kFile},
        WayOut{.name = "DevNull", .target = Target::kDevNull},
        refused_by("PipeWithVmspliceRefusedByENOSYS", ENOSYS),
        refused_by("PipeWithVmspliceRefusedByEPERM", EPERM),
        refused_by("PipeWithVmspliceRefusedByEINVAL", EINVAL),
        refused_by("PipeWithVmspliceRefusedByENOMEM", ENOMEM),
        refused_by("PipeWithVmspliceRefusedByEACCES", EACCES),
        refused_by("PipeWithVmspliceRefusedByEOPNOTSUPP", EOPNOTSUPP),
        refused_by("PipeWithVmspliceRefusedByEFAULT", EFAULT),
        // A refusal that looks like a pipe with no room, or like a signal,
        // whatever poll(2) says, and one that looks like success.
        refused_by("PipeWithVmspliceRefusedByEAGAIN", EAGAIN),
        refused_by("PipeWithVmspliceRefusedByEINTR", EINTR),
        refused_by("PipeWithVmspliceMovingNothing", 0),
        failing_from("PipeWithVmspliceFailingFromItsSecondCall", 2),
        failing_from("PipeWithVmspliceFailingFromItsFourthCall", 4),
        failing_from("PipeWithVmspliceFailingFromItsSixthCall", 6),
        WayOut{.name = "Terminal", .target = Target::kPty, .read_size = 4096},
        // A read that ends inside a packet loses the rest of the packet.
        WayOut{.name = "PacketPipeRead4KiB",
               .target = Target::kPacketPipe,
               .read_size = 4 << 10},
        WayOut{.name = "PacketPipeRead64KiB",
               .target = Target::kPacketPipe,
               .read_size = 64 << 10},
        WayOut{.name = "PacketPipeRead128KiB",
               .target = Target::kPacketPipe,
               .read_size = 128 << 10}),
    [](const testing::TestParamInfo<WayOut>& way) {
      return std::string(way.param.name);
    });

}  // namespace
