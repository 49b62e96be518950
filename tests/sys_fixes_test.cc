// The system layer under the console, through the built program: message
// sockets with a large send buffer and UDP, the open line when one side is
// /dev/tty or a write was cut short, and poll(2) that is interrupted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"

namespace {

// The first child of process pid, or -1 if it has none.
int first_child(int pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" +
                         std::to_string(pid) + "/children");
  int child = -1;
  return children >> child ? child : -1;
}

// The goboard that process pid started, through wrappers such as strace
// and timeout, once it runs goboard, or -1 if none does within 20 s.
int goboard_under(int pid) {
  for (int waited = 0; waited < 20000; ++waited) {
    for (int p = first_child(pid); p > 0; p = first_child(p)) {
      std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
      std::string name;
      if (comm >> name && name == "goboard") return p;
    }
    usleep(1000);
  }
  return -1;
}

// Waits until process pid sleeps in a system call that waits, or is gone,
// for at most 20 s.
void wait_asleep_or_gone(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  for (int waited = 0; waited < 20000; ++waited) {
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line)) return;
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 2 >= line.size()) return;
    const char state = line[end + 2];
    if (state == 'S' || state == 'Z') return;
    usleep(1000);
  }
}

// Reads from fd until want bytes have come, fd ends, or nothing has come
// for idle_ms.
std::string read_bytes(int fd, std::size_t want, int idle_ms = 30000) {
  std::string got;
  std::vector<char> buf(8 << 20);
  while (got.size() < want) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, idle_ms) <= 0) break;
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    got.append(buf.data(), static_cast<std::size_t>(n));
  }
  return got;
}

// A socket that keeps to messages takes every byte when its send buffer
// is large: Linux refuses a message above about 4.26 MB with ENOBUFS even
// where it fits the buffer, so goboard must never send one that large.
// Both boards make stretches far larger than that.  Any user may have a
// buffer of net.core.wmem_max (4 MiB on Debian); a larger one needs
// SO_SNDBUFFORCE, and is left out where that is refused.
TEST(SysFixes, MessageSocketWithLargeSendBufferTakesEveryByte) {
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
            [&](int) { out = read_bytes(reader, expected.size()); });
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
TEST(SysFixes, UdpSocketTakesEveryWrite) {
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
      [&](int) { read_bytes(receiver, expected.size(), 3000); });
  close(receiver);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Runs goboard in a session of its own whose controlling terminal is the
// terminal slave names, with standard input on the file in, and one of
// standard output and standard error opened as /dev/tty and the other on
// the terminal by its own name.  Returns all that the terminal shows.
std::string run_on_controlling_terminal(int master, int slave_fd,
                                        const char* slave, int in,
                                        bool out_is_dev_tty) {
  const std::vector<std::string> command = program_command();
  const int pid = fork();
  if (pid == 0) {
    // The slave stays open until exec, by then under its name too.
    setsid();
    const int terminal = open(slave, O_RDWR);  // becomes the controlling one
    const int tty = open("/dev/tty", O_RDWR);
    if (terminal < 0 || tty < 0) _exit(126);
    dup2(in, 0);
    dup2(out_is_dev_tty ? tty : terminal, 1);
    dup2(out_is_dev_tty ? terminal : tty, 2);
    std::vector<char*> argv;
    for (const std::string& word : command)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in);
  close(slave_fd);
  std::string shown;
  char buf[4096];
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once goboard, the last to hold it, is gone
    shown.append(buf, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return shown;
}

// The controlling terminal is one terminal whether it was opened by its
// name or as /dev/tty, which has a device number of its own: the
// diagnostic after the open width prompt starts a line of its own, with
// standard output on either name.
TEST(SysFixes, DevTtyAndItsTerminalShareTheOpenLine) {
  if (program_prefixed()) GTEST_SKIP() << "goboard runs under a prefix";
  const std::string tail =
      ": \ngoboard: input ended before the board size was complete\n";
  for (bool out_is_dev_tty : {true, false}) {
    int master;
    int slave;
    open_raw_terminal(&master, &slave);
    const std::string name = ptsname(master);
    const std::string shown = run_on_controlling_terminal(
        master, slave, name.c_str(), file_with("2\n3\n"), out_is_dev_tty);
    close(master);
    const char* where = out_is_dev_tty ? "stdout /dev/tty" : "stderr /dev/tty";
    ASSERT_GE(shown.size(), tail.size()) << where;
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << where;
  }
}

// A write to a terminal that standard error shares, cut short inside a
// row, and then a failure: the diagnostic starts a line of its own.  The
// terminal is non-blocking and not read until goboard has failed, so the
// large write of the board's rows is cut where the terminal is full; the
// poll(2) that would wait for room fails.
TEST(SysFixes, FailureAfterAShortWriteStartsItsOwnLine) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  int master;
  int slave;
  open_raw_terminal(&master, &slave);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const int err = dup(slave);
  Outcome r = run_program_on(
      {.in = file_with("2\n100 3000\n0\n"),
       .out = slave,
       .err = err,
       .out_peer = master},
      strace({"-e", "trace=poll", "-e", "inject=poll:error=ENOMEM:when=1"}),
      1 << 16, [](int pid) {
        // goboard sleeps once its diagnostic waits for room.
        const int goboard = goboard_under(pid);
        if (goboard > 0) wait_asleep_or_gone(goboard);
      });
  const std::string tail =
      "\ngoboard: write error: Resource temporarily unavailable\n";
  EXPECT_EQ(r.status, 1);
  ASSERT_GT(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  // The write was cut inside a row, not after one.
  EXPECT_NE(r.out[r.out.size() - tail.size() - 1], '\n');
}

// Standard input that is non-blocking and empty at first: goboard waits
// in poll(2) until its answers come.
struct WaitingRun {
  Outcome outcome;
  bool waited = false;  // goboard was seen asleep before the input came
};

WaitingRun run_waiting_for_input(const char* inject, bool give_input) {
  int p[2];
  int out[2];
  if (pipe2(p, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  WaitingRun run;
  const int writer = p[1];
  run.outcome = run_program_on(
      {.in = p[0], .out = out[1], .out_peer = out[0]},
      killed_after(strace({"-e", "trace=poll", "-e", inject}), 20), 1 << 16,
      [&](int pid) {
        if (!give_input) return;
        const int goboard = goboard_under(pid);
        run.waited = goboard > 0 && wait_until_asleep(goboard);
        const char answers[] = "1\n0\n";
        if (write(writer, answers, sizeof answers - 1) < 0) return;
        close(writer);
      });
  if (!give_input) close(writer);
  return run;
}

// A poll(2) interrupted a few times is made again: goboard neither fails
// nor spins, and draws the board once its answers come.
TEST(SysFixes, InterruptedPollIsMadeAgain) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const char* when : {"when=1", "when=1..3"}) {
    WaitingRun run = run_waiting_for_input(
        (std::string("inject=poll:error=EINTR:") + when).c_str(), true);
    EXPECT_TRUE(run.waited) << when;
    EXPECT_EQ(run.outcome.signal, 0) << when;
    EXPECT_EQ(run.outcome.status, 0) << when;
    EXPECT_EQ(run.outcome.err, "") << when;
    EXPECT_LT(run.outcome.cpu_seconds, 1.0) << when;
  }
}

// A poll(2) that is interrupted every time gives up after a bounded number
// of tries, in a few milliseconds of processor time, instead of spinning
// until it is killed 20 s later.
TEST(SysFixes, PollInterruptedForEverGivesUp) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  WaitingRun run = run_waiting_for_input("inject=poll:error=EINTR", false);
  EXPECT_EQ(run.outcome.signal, 0);
  EXPECT_EQ(run.outcome.status, 1);
  EXPECT_EQ(run.outcome.err,
            "goboard: read error: Resource temporarily unavailable\n");
  EXPECT_LT(run.outcome.cpu_seconds, 1.0);
}

// After a failed write, standard output is not closed: the write has said
// what is wrong with it, and a close that failed too would say otherwise.
TEST(SysFixes, FailedWriteIsTheDiagnostic) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Outcome r = run_program("1\n0\n", Target::kDevFull,
                          strace({"-P", "/dev/full", "-e", "trace=close", "-e",
                                  "inject=close:error=EIO"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "goboard: write error: No space left on device\n");
}

}  // namespace
