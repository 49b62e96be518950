// The built program's diagnostics, and its output where a call to the
// system is interrupted, must wait, must write less or cannot go on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"

namespace {

const char kFullDisk[] = "goboard: write error: No space left on device\n";
const char kCutShort[] =
    "goboard: input ended before the board size was complete\n";

// Goboards that fail at once on one standard error: each diagnostic must
// arrive as one line, never mixed with another's.
TEST(Diagnostic, StaysWholeOnASharedStandardError) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  constexpr int kAtOnce = 8;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<int> pids;
    for (int i = 0; i < kAtOnce; ++i) {
      const int in = file_with("1\n0\n");
      pids.push_back(spawn_program(in, full, err[1]));
      close(in);
    }
    for (int pid : pids) {
      Outcome r;
      wait_program(pid, r);
      EXPECT_EQ(r.status, 1);
    }
  }
  close(full);
  close(err[1]);
  std::string expected;
  for (int i = 0; i < kAtOnce * kRounds; ++i) expected += kFullDisk;
  EXPECT_TRUE(read_to_end(err[0]) == expected);
  close(err[0]);
}

// A full standard error that does not block is waited out, as standard
// output is, and the diagnostic arrives whole after what was there.  The
// pipe is drained only once goboard has met it full: it then either
// sleeps, waiting for room, or has given up and exited.
TEST(Diagnostic, WaitsOutAFullNonBlockingStandardError) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  fcntl(err[1], F_SETFL, O_NONBLOCK);
  std::string filler;
  for (char c = 'a';; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
    if (write(err[1], &c, 1) != 1) break;
    filler += c;
  }
  Outcome r = run_program_on({.in = file_with("0\n"),
                              .out = open("/dev/full", O_WRONLY | O_CLOEXEC),
                              .err = err[1],
                              .err_peer = err[0]},
                             {}, 1 << 16, [](int pid) {
                               EXPECT_TRUE(wait_until_asleep(pid))
                                   << "goboard neither waits nor ends";
                             });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err == filler + kFullDisk) << r.err.substr(filler.size());
}

// A diagnostic that would land after a prompt on the same screen starts a
// line of its own; where standard error is anywhere else, the prompt's
// open line is no concern of its reader's.  Standard output's bytes stay
// as they are.
TEST(Diagnostic, StartsItsOwnLineOnlyOnStandardOutputsTerminal) {
  enum class Err { kSameTerminal, kOtherTerminal, kFile };
  struct Case {
    const char* name;
    bool out_on_terminal;  // or on a file
    Err err;
  } const cases[] = {
      {"one terminal", true, Err::kSameTerminal},
      {"two terminals", true, Err::kOtherTerminal},
      {"terminal and file", true, Err::kFile},
      {"file and terminal", false, Err::kOtherTerminal},
  };
  const std::string prompt = menu() + dialogue::to_length();
  for (const Case& c : cases) {
    const std::string name = c.name;
    Stdio stdio = {.in = file_with("2\n")};
    int file = -1;
    if (c.out_on_terminal) {
      open_raw_terminal(&stdio.out_peer, &stdio.out);
    } else {
      file = file_with("");
      stdio.out = dup(file);
    }
    if (c.err == Err::kSameTerminal)
      stdio.err = dup(stdio.out);
    else if (c.err == Err::kOtherTerminal)
      open_raw_terminal(&stdio.err_peer, &stdio.err);
    Outcome r = run_program_on(stdio);
    if (file >= 0) {
      lseek(file, 0, SEEK_SET);
      r.out = read_to_end(file);
      close(file);
    }
    EXPECT_EQ(r.status, 1) << name;
    if (c.err == Err::kSameTerminal) {
      EXPECT_TRUE(r.out == prompt + "\n" + kCutShort) << name << r.out;
    } else {
      EXPECT_TRUE(r.out == prompt) << name << r.out;
      EXPECT_EQ(r.err, kCutShort) << name;
    }
  }
}

// Every write, writev and vmsplice interrupted every other time: each is
// resumed, on standard output and on standard error alike, and so is every
// read of the input, while the loader's reads of other files go on
// unhindered.
TEST(Interrupted, CallsAreResumed) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string M = menu();
  struct Case {
    const char* calls;
    std::string input;
    std::string out;
    const char* err;
  } const cases[] = {
      {"write,writev,vmsplice", "2\n5\n",
       M + dialogue::to_length() + "\n\n" + to_gbk(text::kWidthPrompt),
       kCutShort},
      {"write,writev,vmsplice", "2\n2000 1999\n1\n0\n",
       M + dialogue::board(2000, 1999) + M + default_board() + M, ""},
      {"read", "1\n2\n3 4\n0\n",
       M + default_board() + M + dialogue::board(3, 4) + M, ""},
  };
  for (const Case& c : cases) {
    // strace finds standard input by its path, so the input is in a file
    // that has one.
    char path[] = "/tmp/goboard-input-XXXXXX";
    const int named = mkstemp(path);
    ASSERT_GE(named, 0);
    ASSERT_EQ(write(named, c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
    close(named);
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    Wrapper interrupted =
        strace({"-e", std::string("trace=") + c.calls, "-e",
                std::string("inject=") + c.calls + ":error=EINTR:when=1+2"});
    // Reads are interrupted on standard input alone: the loader gives up
    // on a program whose read of a library is interrupted.
    if (std::string(c.calls) == "read")
      interrupted.insert(interrupted.begin() + 1, {"-P", path});
    Outcome r = run_program_from(in, Target::kPipe, interrupted);
    unlink(path);
    EXPECT_EQ(r.status, c.err[0] == '\0' ? 0 : 1) << c.calls << " " << c.input;
    EXPECT_TRUE(r.out == c.out) << c.calls << " " << c.input;
    EXPECT_EQ(r.err, c.err) << c.calls << " " << c.input;
  }
}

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
TEST(Stdout, SmallStackIsEnough) {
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

// A close of standard output that reports a lost write is a failure,
// whichever way the run ends.
TEST(Stdout, FailedCloseIsReported) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  char path[] = "/tmp/goboard-close-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* input : {"0\n", "", "1\n", "2\n5\n"}) {
    Outcome r =
        run_program_on({.in = file_with(input),
                        .out = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC)},
                       strace({"-P", path, "-e", "trace=close", "-e",
                               "inject=close:error=EIO"}));
    EXPECT_EQ(r.status, 1) << testing::PrintToString(input);
    EXPECT_EQ(r.err, "goboard: write error: Input/output error\n")
        << testing::PrintToString(input);
  }
  unlink(path);
}

// A write that can never go on ends the run with a diagnostic, rather than
// being tried for ever: one that takes nothing, and one that a socket's
// message limit refuses however small it is.  A run that spins is killed
// after half a minute, far longer than the few milliseconds that it takes.
TEST(Stdout, WriteThatCannotGoOnFails) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* inject;
    const char* err;
  } const cases[] = {
      {"inject=writev:retval=0:when=1+", kFullDisk},
      {"inject=writev:error=EMSGSIZE:when=1+",
       "goboard: write error: Message too long\n"},
  };
  for (const Case& c : cases) {
    Outcome r = run_program(
        "1\n0\n", Target::kPipe,
        killed_after(strace({"-e", "trace=writev", "-e", c.inject}), 30));
    EXPECT_EQ(r.signal, 0) << c.inject;
    EXPECT_EQ(r.status, 1) << c.inject;
    EXPECT_EQ(r.err, c.err) << c.inject;
  }
}

// A reader that made its pipe larger than goboard would make it keeps its
// pipe as it made it.
TEST(Stdout, LargerPipeIsNotShrunk) {
  constexpr int kReaderSize = 4 << 20;
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  if (fcntl(p[0], F_SETPIPE_SZ, kReaderSize) < kReaderSize) {
    close(p[0]);
    close(p[1]);
    GTEST_SKIP() << "a pipe cannot be made 4 MiB here: " << strerror(errno);
  }
  const int reader = dup(p[0]);
  Outcome r = run_program_on(
      {.in = file_with("2\n2000 1999\n0\n"), .out = p[1], .out_peer = p[0]});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == menu() + dialogue::board(2000, 1999) + menu());
  EXPECT_EQ(fcntl(reader, F_GETPIPE_SZ), kReaderSize);
  close(reader);
}

// A socket that keeps to messages takes none larger than its send buffer,
// and says so with EMSGSIZE: goboard writes smaller ones, and every byte
// arrives, each message read whole.
TEST(Stdout, MessageSocketTakesEveryByte) {
  int s[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, s), 0);
  Outcome r = run_program_on(
      {.in = file_with("2\n2000\n2000\n0\n"), .out = s[1], .out_peer = s[0]},
      {}, 4 << 20);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string expected = menu() + dialogue::board(2000, 2000) + menu();
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

}  // namespace
