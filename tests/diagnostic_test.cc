// The one line that a failing run writes on standard error: whole, in one
// write, after whatever standard error held, and on a line of its own
// only where it would otherwise end a prompt's line on the same screen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

// Each diagnostic goes to standard error in one write, the newline that
// may start it included: a line written in pieces may be split by another
// goboard's on a shared standard error.
TEST(Diagnostic, IsOneWrite) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* name;
    Stdio stdio;
    std::string err;
  };
  int master;
  int terminal;
  open_raw_terminal(&master, &terminal);
  const Case cases[] = {
      {"a full disk",
       {.in = file_with("1\n0\n"),
        .out = open("/dev/full", O_WRONLY | O_CLOEXEC)},
       kFullDisk},
      {"a read error",
       {.in = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC),
        .out = open("/dev/null", O_WRONLY | O_CLOEXEC)},
       "goboard: read error: Is a directory\n"},
      {"the input cut short",
       {.in = file_with("2\n"), .out = open("/dev/null", O_WRONLY | O_CLOEXEC)},
       kCutShort},
      {"after a prompt on the same terminal",
       {.in = file_with("2\n"),
        .out = terminal,
        .err = dup(terminal),
        .out_peer = master},
       std::string("\n") + kCutShort},
  };
  for (const Case& c : cases) {
    Trace trace({"-e", "trace=write,writev"});
    Outcome r = run_program_on(c.stdio, trace.wrapper());
    EXPECT_EQ(r.status, 1) << c.name;
    std::vector<long long> writes;
    for (const Call& call : trace.calls())
      if (call.first == 2) writes.push_back(call.result);
    EXPECT_EQ(writes,
              std::vector<long long>{static_cast<long long>(c.err.size())})
        << c.name;
  }
}

}  // namespace
