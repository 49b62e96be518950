// The built program's diagnostics and its output under a small stack and a
// failing close.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"

namespace {

// The state of process pid as /proc shows it: 'S' while it sleeps in a
// system call, 'Z' once it has exited, '?' if it cannot be read.
char state_of(int pid) {
  std::string stat;
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(),
                      O_RDONLY | O_CLOEXEC);
  if (fd < 0) return '?';
  stat = read_all(fd);
  close(fd);
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2]
                                                               : '?';
}

bool have_strace() { return access("/usr/bin/strace", X_OK) == 0; }

// strace and its first arguments, for a run of goboard under it.  A
// sanitizer build's leak checker cannot work under ptrace(2), so it is
// turned off there.
Wrapper strace(std::initializer_list<std::string> options) {
  Wrapper w = {"/usr/bin/strace",
               "-f",
               "-qq",
               "-o",
               "/dev/null",
               "-E",
               "ASAN_OPTIONS=detect_leaks=0"};
  w.insert(w.end(), options);
  return w;
}

const char kFullDisk[] = "goboard: write error: No space left on device\n";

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
  EXPECT_TRUE(read_all(err[0]) == expected);
  close(err[0]);
}

// A full standard error that does not block is waited out, as standard
// output is, and the diagnostic arrives whole after what was there.
TEST(Diagnostic, WaitsOutAFullNonBlockingStandardError) {
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  fcntl(err[1], F_SETFL, O_NONBLOCK);
  std::string filler;
  for (char c = 'a';; c = c == 'z' ? 'a' : static_cast<char>(c + 1)) {
    if (write(err[1], &c, 1) != 1) break;
    filler += c;
  }
  const int in = file_with("0\n");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  const int pid = spawn_program(in, full, err[1]);
  close(in);
  close(full);
  close(err[1]);
  // The pipe is drained only once goboard has met it full: it then either
  // sleeps, waiting for room, or has given up and exited.
  for (int waited = 0; state_of(pid) != 'S' && state_of(pid) != 'Z'; ++waited) {
    ASSERT_LT(waited, 20000) << "goboard neither waits nor ends";
    usleep(1000);
  }
  const std::string got = read_all(err[0]);
  close(err[0]);
  Outcome r;
  wait_program(pid, r);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(got == filler + kFullDisk) << got.substr(filler.size());
}

// Every write interrupted once: each is resumed, on standard output and
// on standard error alike.
TEST(Diagnostic, SurvivesInterruptedWrites) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  if (program_prefixed())
    GTEST_SKIP() << "strace cannot trace through an emulator";
  Outcome r = run_program(
      "2\n5\n", Target::kPipe,
      strace({"-e", "trace=write", "-e", "inject=write:error=EINTR:when=1+2"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out == menu() + dialogue::to_length() + "\n\n" +
                           to_gbk(text::kWidthPrompt));
  EXPECT_EQ(r.err, "goboard: input ended before the board size was complete\n");
}

// On a terminal, a diagnostic that would land after a prompt starts a line
// of its own; standard output's bytes stay as they are.
TEST(Diagnostic, StartsItsOwnLineOnATerminal) {
  int master;
  int slave;
  termios raw{};
  cfmakeraw(&raw);
  ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  const int in = file_with("2\n");
  const int pid = spawn_program(in, slave, slave);
  close(in);
  close(slave);
  const std::string screen = read_all(master);
  close(master);
  Outcome r;
  wait_program(pid, r);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(screen ==
              menu() + dialogue::to_length() +
                  "\ngoboard: input ended before the board size was complete\n")
      << screen;
}

// The copies of a repeated row are kept off the stack: a stack far
// smaller than the default is enough for every board.
TEST(Stdout, SmallStackIsEnough) {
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

// A close of standard output that reports a lost write is a failure,
// whichever way the run ends.
TEST(Stdout, FailedCloseIsReported) {
  if (!have_strace()) GTEST_SKIP() << "strace is not installed";
  if (program_prefixed())
    GTEST_SKIP() << "strace cannot trace through an emulator";
  char path[] = "/tmp/goboard-close-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (const char* input : {"0\n", "", "1\n", "2\n5\n"}) {
    const int out = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    const int in = file_with(input);
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int pid = spawn_program(in, out, err[1], Sigpipe::kDefault,
                                  strace({"-P", path, "-e", "trace=close", "-e",
                                          "inject=close:error=EIO"}));
    close(in);
    close(out);
    close(err[1]);
    const std::string diagnostic = read_all(err[0]);
    close(err[0]);
    Outcome r;
    wait_program(pid, r);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(input);
    EXPECT_EQ(diagnostic, "goboard: write error: Input/output error\n")
        << testing::PrintToString(input);
  }
  unlink(path);
}

}  // namespace
