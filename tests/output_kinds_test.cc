// Large boards into each kind of standard output: every byte arrives, in
// order, whether goboard hands a pipe its pages, writes a file in large
// calls, or writes a terminal, a device or a socket that keeps to
// messages.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  EXPECT_TRUE(wrote_large_boards(r));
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
        // buffer: goboard writes messages that fit, each read here whole.
        Kind{.name = "MessageSocket",
             .target = Target::kMessageSocket,
             .read_size = 4 << 20}),
    [](const testing::TestParamInfo<Kind>& kind) {
      return std::string(kind.param.name);
    });

// What /dev/null is given, it drops: the count of the bytes that the
// write calls took, until standard output is closed, shows that the whole
// of the boards was written.  A board whose rows each fill half the
// output buffer, 1028 times, is written more than IOV_MAX (1024) copies
// to a writev(2).
TEST(OutputKind, DevNullIsGivenEveryByte) {
  const bool traced = strace_unavailable().empty();
  struct Case {
    std::string_view input;
    std::size_t bytes;
  } const cases[] = {
      {kLargeBoards, large_boards().size()},
      {"2\n1030 65600\n0\n",
       2 * menu().size() + dialogue::board(1030, 65600).size()},
  };
  for (const Case& c : cases) {
    Trace trace({"-e", "trace=write,writev,vmsplice,close"});
    Outcome r = run_program(c.input, Target::kDevNull,
                            traced ? trace.wrapper() : Wrapper{});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (!traced)
      GTEST_SKIP() << "the bytes are not counted: " << strace_unavailable();
    const std::vector<Call> calls = trace.calls();
    const long long taken = bytes_taken(calls, "write", 1) +
                            bytes_taken(calls, "writev", 1) +
                            bytes_taken(calls, "vmsplice", 1);
    EXPECT_EQ(taken, static_cast<long long>(c.bytes))
        << testing::PrintToString(c.input.substr(0, 16));
  }
}

// A socket that keeps to messages takes every byte when its send buffer
// is large: Linux refuses a message above about 4.26 MB with ENOBUFS even
// where it fits the buffer, so goboard must never send one that large.
// Both boards make stretches far larger than that.  Any user may have a
// buffer of net.core.wmem_max (4 MiB on Debian); a larger one needs
// SO_SNDBUFFORCE, and is left out where that is refused.
TEST(OutputKind, TimedMessageSocketWithLargeSendBufferTakesEveryByte) {
  struct Type {
    int type;
    const char* name;
  } const types[] = {{SOCK_SEQPACKET, "SOCK_SEQPACKET"},
                     {SOCK_DGRAM, "SOCK_DGRAM"}};
  struct Board {
    int length, width;
  } const boards[] = {{300, 70000}, {3000000, 2}};
  int tried = 0;
  for (const int buffer : {4 << 20, 16 << 20}) {
    for (const Type& t : types) {
      for (const Board& b : boards) {
        int s[2];
        ASSERT_EQ(socketpair(AF_UNIX, t.type | SOCK_CLOEXEC, 0, s), 0);
        if (setsockopt(s[1], SOL_SOCKET, SO_SNDBUFFORCE, &buffer,
                       sizeof buffer) != 0)
          setsockopt(s[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        int got = 0;
        socklen_t size = sizeof got;
        getsockopt(s[1], SOL_SOCKET, SO_SNDBUF, &got, &size);
        if (got < buffer) {
          close(s[0]);
          close(s[1]);
          continue;
        }
        ++tried;
        const std::string input = "2\n" + std::to_string(b.length) + " " +
                                  std::to_string(b.width) + "\n0\n";
        const std::string expected =
            menu() + dialogue::board(b.length, b.width) + menu();
        // A datagram socket never ends, so the bytes are counted.
        std::string out;
        const int reader = s[0];
        Outcome r = run_program_on(
            {.in = file_with(input), .out = s[1]}, {}, 1 << 16,
            [&](int) { out = read_until(reader, expected.size()); });
        close(reader);
        const std::string where = std::string(t.name) + ", " +
                                  std::to_string(buffer) + " bytes, " +
                                  testing::PrintToString(input);
        EXPECT_EQ(r.err, "") << where;
        EXPECT_EQ(r.status, 0) << where;
        EXPECT_EQ(out.size(), expected.size()) << where;
        EXPECT_TRUE(out == expected) << where;
      }
    }
  }
  if (tried == 0) GTEST_SKIP() << "a send buffer of 4 MiB cannot be had here";
}

// A UDP socket takes no datagram larger than 65507 bytes, whatever its
// send buffer: goboard writes none larger, and so never fails.  UDP may
// drop datagrams, so only the run's end is checked.
TEST(OutputKind, UdpSocketTakesEveryWrite) {
  const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&at), &length),
            0);
  ASSERT_EQ(connect(sender, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const std::string expected = menu() + dialogue::board(300, 300) + menu();
  Outcome r = run_program_on(
      {.in = file_with("2\n300 300\n0\n"), .out = sender}, {}, 1 << 16,
      [&](int) { read_until(receiver, expected.size(), 3000); });
  close(receiver);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
