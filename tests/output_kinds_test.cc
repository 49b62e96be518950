// Large boards into each kind of standard output: every byte arrives, in
// order, whether goboard hands a pipe its pages, writes a file in large
// calls, or writes a terminal, a device or a socket that keeps to
// messages.

#include <gtest/gtest.h>

#include <string>

#include "expected.h"
#include "program.h"

namespace {

struct Kind {
  const char* name;
  Target target;
  std::size_t read_size = 1 << 16;  // of each read from a pipe or a terminal
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class OutputKind : public testing::TestWithParam<Kind> {};

TEST_P(OutputKind, TakesEveryByte) {
  const Kind& kind = GetParam();
  Outcome r = run_program(kLargeBoards, kind.target, {}, kind.read_size);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string expected = large_boards();
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

INSTANTIATE_TEST_SUITE_P(
    LargeBoards, OutputKind,
    testing::Values(
        Kind{.name = "Pipe", .target = Target::kPipe},
        Kind{.name = "File", .target = Target::kFile},
        Kind{.name = "Terminal", .target = Target::kPty, .read_size = 4096},
        // A read that ends inside a packet loses the rest of the packet.
        Kind{.name = "PacketPipeRead4KiB",
             .target = Target::kPacketPipe,
             .read_size = 4 << 10},
        Kind{.name = "PacketPipeRead64KiB",
             .target = Target::kPacketPipe,
             .read_size = 64 << 10},
        Kind{.name = "PacketPipeRead128KiB",
             .target = Target::kPacketPipe,
             .read_size = 128 << 10},
        // A socket that keeps to messages takes none larger than its send
        // buffer, and says so with EMSGSIZE: goboard writes smaller ones,
        // each read here whole.
        Kind{.name = "MessageSocket",
             .target = Target::kMessageSocket,
             .read_size = 4 << 20}),
    [](const testing::TestParamInfo<Kind>& kind) {
      return std::string(kind.param.name);
    });

// What /dev/null is given, it drops: the count of the bytes that the
// write calls took shows that the whole of the boards was written.
TEST(OutputKind, DevNullIsGivenEveryByte) {
  const bool traced = strace_unavailable().empty();
  Trace trace({"-e", "trace=write,writev,vmsplice"});
  Outcome r = run_program(kLargeBoards, Target::kDevNull,
                          traced ? trace.wrapper() : Wrapper{});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  if (!traced)
    GTEST_SKIP() << "the bytes are not counted: " << strace_unavailable();
  const std::vector<Call> calls = trace.calls();
  const long long taken = bytes_taken(calls, "write", 1) +
                          bytes_taken(calls, "writev", 1) +
                          bytes_taken(calls, "vmsplice", 1);
  EXPECT_EQ(taken, static_cast<long long>(large_boards().size()));
}

}  // namespace
