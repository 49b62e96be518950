// The built program under hostile input and failing output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "expected.h"
#include "program.h"

namespace {

// A reader that takes the start of a board too large to wait for, and
// goes away.  SIGPIPE is left as it is by default, and ends the run.
TEST(Fault, ReaderLeavingEndsTheRunBySigpipe) {
  struct Case {
    std::int64_t length, width;
  } const cases[] = {
      {100000, 100000},
      {2147483647, 2147483647},
      {3, 2147483647},  // rows longer than the output buffer
  };
  for (const Case& c : cases) {
    const std::string size =
        std::to_string(c.length) + " " + std::to_string(c.width);
    Outcome r = run_program_until("2\n" + size + "\n", 1 << 20);
    const std::string start = menu() + dialogue::pass() +
                              dialogue::header(c.length, c.width) +
                              expected_glyph(0, 0) + expected_glyph(0, 1);
    ASSERT_GE(r.out.size(), 1u << 20) << size;
    EXPECT_EQ(r.out.substr(0, start.size()), start) << size;
    EXPECT_EQ(r.signal, SIGPIPE) << size;
  }
}

// With SIGPIPE ignored, the reader's going is a failed write like any other.
TEST(Fault, ReaderLeavingWithSigpipeIgnoredIsStatusOne) {
  for (const char* size : {"100000 100000", "3 2147483647"}) {
    Outcome r = run_program_until(std::string("2\n") + size + "\n", 1 << 20,
                                  Sigpipe::kIgnored);
    EXPECT_EQ(r.signal, 0) << size;
    EXPECT_EQ(r.status, 1) << size;
  }
}

TEST(Fault, InterruptEndsAHugeBoard) {
  int fd;
  int pid = start_program("2\n100000 100000\n", &fd);
  char buf[1 << 16];
  ASSERT_GT(read(fd, buf, sizeof buf), 0);
  kill(pid, SIGINT);
  while (read(fd, buf, sizeof buf) > 0) {
  }
  close(fd);
  Outcome r;
  wait_program(pid, r);
  EXPECT_EQ(r.signal, SIGINT);
}

TEST(Fault, NoInputIsTheEndOfInput) {
  Outcome closed = run_program_without_input();
  EXPECT_EQ(closed.out, menu());
  EXPECT_EQ(closed.status, 0);
  Outcome empty = run_program("");
  EXPECT_EQ(empty.out, menu());
  EXPECT_EQ(empty.status, 0);
}

// Standard input that is open but cannot be read is a read error, unlike
// a closed one.
TEST(Fault, UnreadableInputIsAReadError) {
  char path[] = "/tmp/goboard-test-XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  int write_only = open(path, O_WRONLY);
  close(file);
  unlink(path);
  struct Case {
    int in;
    const char* err;
  } const cases[] = {
      {open("/", O_RDONLY | O_DIRECTORY),
       "goboard: read error: Is a directory\n"},
      {write_only, "goboard: read error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    ASSERT_GE(c.in, 0);
    Outcome r = run_program_from(c.in);
    EXPECT_EQ(r.out, menu()) << c.err;
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// A limit on the size of files ends a large board as it ends any program:
// by SIGXFSZ, or, with SIGXFSZ ignored, as a failed write.  Either way the
// file holds the board's first bytes, and no more.
TEST(Fault, FileSizeLimitStopsTheBoard) {
  const std::string input = "2\n3000 3000\n0\n";
  const std::string expected = menu() + dialogue::board(3000, 3000);
  const std::string limit = "ulimit -f 10; exec \"$0\" \"$@\"";
  Outcome killed = run_program(input, Target::kFile, {"/bin/sh", "-c", limit});
  EXPECT_EQ(killed.signal, SIGXFSZ);
  Outcome ignored = run_program(input, Target::kFile,
                                {"/bin/sh", "-c", "trap '' XFSZ; " + limit});
  EXPECT_EQ(ignored.status, 1);
  EXPECT_EQ(ignored.err, "goboard: write error: File too large\n");
  for (const Outcome* r : {&killed, &ignored}) {
    EXPECT_GT(r->out.size(), 0u);
    EXPECT_LT(r->out.size(), expected.size());
    EXPECT_TRUE(r->out == expected.substr(0, r->out.size()));
  }
}

TEST(Fault, BytesThatAreNoNumberAreRefused) {
  const std::string M = menu();
  const std::string R = dialogue::pass() + dialogue::refused();
  struct Case {
    std::string input;
    std::string out;
  } const cases[] = {
      {std::string("\0\n0\n", 4), M + M},
      {std::string("\0"
                   "1\n0\n",
                   5),
       M + M},
      {"\x80\xFF\n0\n", M + M},
      {"你好\n0\n", M + M},              // UTF-8
      {"\xC4\xE3\xBA\xC3\n0\n", M + M},  // GBK
      {"\xEF\xBC\x91\n0\n", M + M},      // a full-width 1
      {std::string("2\n\0\n1\n1 1\n0\n", 11),
       M + R + dialogue::board(1, 1) + M},
      {"2\n\xA3\xB1\n1\n1 1\n0\n", M + R + dialogue::board(1, 1) + M},
  };
  for (const Case& c : cases) {
    Outcome r = run_program(c.input);
    EXPECT_TRUE(r.out == c.out) << testing::PrintToString(c.input);
    EXPECT_EQ(r.status, 0);
  }
}

// A line of 100 MB is read in about the memory of a line of a few bytes:
// within 16 MB of it, which leaves room for a sanitizer's own.
TEST(Fault, HugeLinesTakeNoMoreMemory) {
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
    Outcome r = run_program_from(
        file_with({{c.head}, {megabyte, kMegabytes}, {c.tail}}));
    EXPECT_TRUE(r.out == c.out) << c.head << c.c;
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.max_rss_kb, small + 16 * 1024) << c.head << c.c;
  }
}

// What goboard's standard output is in a paced session.  A pipe takes the
// repeated rows by vmsplice(2) where that is built in, which waits for
// room whatever the descriptor's flags say; a stream socket takes all by
// writev(2), which does not wait on a non-blocking one.
enum class Channel { kPipe, kSocket };

// Runs a session whose answers arrive slowly and whose output is read
// with one long pause, on descriptors that are non-blocking on goboard's
// side or not.  The pause comes once the first 64 KiB are read, early in a
// board of 2 MB: goboard, with more still to write than the pipe or the
// socket holds, meets it full within a few milliseconds and must wait
// through the rest of the pause.  Returns what goboard wrote, and fills
// run.
std::string paced_session(Channel channel, bool nonblocking, double pause,
                          Outcome& run) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 ||
      (channel == Channel::kPipe
           ? pipe2(out, O_CLOEXEC)
           : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out)) != 0)
    throw std::runtime_error("pipe");
  if (nonblocking) {
    fcntl(in[0], F_SETFL, O_NONBLOCK);
    fcntl(out[1], F_SETFL, O_NONBLOCK);
  }
  int pid = spawn_program(in[0], out[1], 2);
  close(in[0]);
  close(out[1]);
  std::thread typist([fd = in[1]] {
    for (const char* answer :
         {"2\n", "1000 ", "1000\n", "1\n", "2\n3000 500\n", "0\n"}) {
      usleep(150 * 1000);
      if (write(fd, answer, std::char_traits<char>::length(answer)) < 0) break;
    }
    close(fd);
  });
  std::string got;
  char buf[8192];
  bool paused = false;
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
    got.append(buf, static_cast<std::size_t>(n));
    if (!paused && got.size() >= (64u << 10)) {
      usleep(static_cast<useconds_t>(pause * 1e6));
      paused = true;
    }
  }
  typist.join();
  close(out[0]);
  wait_program(pid, run);
  return got;
}

// A caller may hand goboard non-blocking descriptors.  It must then wait
// for them rather than spin, and lose nothing.
TEST(Fault, NonBlockingInputAndOutputLoseNothing) {
  const std::string expected = menu() + dialogue::board(1000, 1000) + menu() +
                               default_board() + menu() +
                               dialogue::board(3000, 500) + menu();
  for (Channel channel : {Channel::kPipe, Channel::kSocket}) {
    const char* name = channel == Channel::kPipe ? "pipe" : "socket";
    Outcome blocking;
    EXPECT_TRUE(paced_session(channel, false, 0.3, blocking) == expected)
        << name;
    // The run waits close to a second for its answers, and through the
    // reader's pause for room.  Spinning through either would cost about
    // as much processor time; waiting costs what the same run on blocking
    // descriptors costs.  The bound is five times that, and 50 ms more for
    // the clock's grain.  The pause is made long enough that a spin
    // through it alone would pass the bound twice over.
    const double bound = 5 * blocking.cpu_seconds + 0.05;
    Outcome r;
    std::string got = paced_session(channel, true, std::max(0.3, 2 * bound), r);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(got.size(), expected.size()) << name;
    EXPECT_TRUE(got == expected) << name;
    EXPECT_LT(r.cpu_seconds, bound)
        << name << ", blocking: " << blocking.cpu_seconds << " s";
  }
}

}  // namespace
