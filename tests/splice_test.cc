// Repeated rows into a pipe, which goboard hands over by vmsplice(2) where
// that is built in: refused by a sandbox, failing part of the way, made to
// wait now and then, rows longer than the buffer spliced whole, kept out
// of a pipe in packet mode or of unknown flags, pages refused once and
// asked for again, a huge page asked for only where one is free, a small
// pipe grown at every board, a pipe that its reader grew kept as large as
// the reader made it, and the pages of rows spliced before given back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected.h"
#include "program.h"

namespace {

// How a run refuses vmsplice(2): every call by seccomp, or from one call
// on by strace.
enum class Refusal { kEvery, kFrom };

struct Refused {
  const char* name;
  Refusal refusal;
  // For kEvery, the errno value of every failed call, or 0 for a call that
  // returns as though it had moved nothing; for kFrom, the first failing
  // call.
  int refused;
};

void PrintTo(const Refused& way, std::ostream* os) { *os << way.name; }

class Splice : public testing::TestWithParam<Refused> {};

TEST_P(Splice, RefusedLeavesTheRestToWritev) {
  const Refused& way = GetParam();
  Wrapper wrapper;
  std::optional<Trace> trace;
  if (way.refusal == Refusal::kEvery) {
    // Some sandboxes refuse vmsplice(2), with any errno or by moving
    // nothing, and allow write(2): the rows that would have been spliced
    // are then written.  Were a refusal retried for ever, the run would be
    // killed after half a minute, where it takes a second or two.
    if (std::string why = vmsplice_refusal_unavailable(); !why.empty())
      GTEST_SKIP() << why;
    wrapper = killed_after(
        {GOBOARD_REFUSE_VMSPLICE, std::to_string(way.refused)}, 30);
  } else {
    // A vmsplice(2) that fails part-way through a stretch leaves the rest
    // of the stretch to be written from where it stopped.
    if (std::string why = strace_unavailable(); !why.empty())
      GTEST_SKIP() << why;
    trace.emplace(std::initializer_list<std::string>{
        "-e", "trace=vmsplice", "-e",
        "inject=vmsplice:error=EPERM:when=" + std::to_string(way.refused) +
            "+"});
    wrapper = trace->wrapper();
  }
  Outcome r = run_program(kLargeBoards, Target::kPipe, wrapper);
  EXPECT_TRUE(wrote_large_boards(r));
  // The refused call is the last: vmsplice(2) is not tried again for the
  // next copy, nor for the next board.
  if (trace) {
    const auto calls =
        static_cast<std::size_t>(GOBOARD_SPLICES ? way.refused : 0);
    EXPECT_EQ(trace->calls().size(), calls) << "calls of vmsplice(2)";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vmsplice, Splice,
    testing::Values(
        Refused{"RefusedByENOSYS", Refusal::kEvery, ENOSYS},
        Refused{"RefusedByEPERM", Refusal::kEvery, EPERM},
        Refused{"RefusedByEINVAL", Refusal::kEvery, EINVAL},
        Refused{"RefusedByENOMEM", Refusal::kEvery, ENOMEM},
        Refused{"RefusedByEACCES", Refusal::kEvery, EACCES},
        Refused{"RefusedByEOPNOTSUPP", Refusal::kEvery, EOPNOTSUPP},
        Refused{"RefusedByEFAULT", Refusal::kEvery, EFAULT},
        // A refusal that looks like a pipe with no room, or like a signal,
        // whatever poll(2) says, and one that looks like success.
        Refused{"RefusedByEAGAIN", Refusal::kEvery, EAGAIN},
        Refused{"RefusedByEINTR", Refusal::kEvery, EINTR},
        Refused{"MovingNothing", Refusal::kEvery, 0},
        Refused{"FailingFromItsSecondCall", Refusal::kFrom, 2},
        Refused{"FailingFromItsFourthCall", Refusal::kFrom, 4},
        Refused{"FailingFromItsSixthCall", Refusal::kFrom, 6}),
    [](const testing::TestParamInfo<Refused>& way) {
      return std::string(way.param.name);
    });

// A board of 16 MB, far more than the pipe holds.
constexpr char kBigBoard[] = "2\n4000 2000\n0\n";

// A pipe that makes vmsplice(2) wait now and then, every other call
// failing with EAGAIN as a full pipe would, is still spliced to the end of
// the run: each wait is followed by a call that moves pages, which starts
// the count of failures in a row again.  The board's 120 or so failures
// fall in one repeated write, and so under one bound of 64.  Nearly all of
// the board goes by vmsplice(2), and writev(2) carries the texts and the
// first copy of each kind of row.
TEST(Splice, PipeThatWaitsNowAndThenIsSplicedToTheEnd) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Trace trace({"-e", "trace=vmsplice,writev", "-e",
               "inject=vmsplice:error=EAGAIN:when=2+2"});
  Outcome r = run_program(kBigBoard, Target::kPipe, trace.wrapper());
  const std::string expected = menu() + dialogue::board(4000, 2000) + menu();
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == expected);
  const std::vector<Call> calls = trace.calls();
  const long long spliced = bytes_taken(calls, "vmsplice", 1);
  const long long written = bytes_taken(calls, "writev", 1);
  EXPECT_EQ(spliced + written, static_cast<long long>(expected.size()));
  EXPECT_LT(written, static_cast<long long>(expected.size() / 20))
      << "vmsplice(2) carried " << spliced << " bytes, writev(2) " << written;
}

// A row longer than the output buffer is spliced whole: the copies of its
// inner glyph that fill no whole stretch too, and its end, with the next
// row's start.  writev(2) carries only the texts before the first row,
// a few hundred bytes of 8 MB or 32 MB, in as many calls for 4 rows as for
// 16.
TEST(Splice, RowsLongerThanTheBufferAreSplicedWhole) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  std::vector<long long> writes;
  for (const int length : {3, 15}) {
    Trace trace({"-e", "trace=vmsplice,writev"});
    Outcome r = run_program("2\n" + std::to_string(length) + " 1000000\n0\n",
                            Target::kPipe, trace.wrapper());
    const std::string expected =
        menu() + dialogue::board(length, 1000000) + menu();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == expected) << length << " x 1000000";
    const std::vector<Call> calls = trace.calls();
    const long long written = bytes_taken(calls, "writev", 1);
    EXPECT_EQ(bytes_taken(calls, "vmsplice", 1) + written,
              static_cast<long long>(expected.size()));
    EXPECT_LT(written, 4096) << "bytes written by writev(2)";
    writes.push_back(std::count_if(
        calls.begin(), calls.end(),
        [](const Call& c) { return c.name == "writev" && c.first == 1; }));
  }
  EXPECT_EQ(writes[0], writes[1])
      << "calls of writev(2) for 4 rows and for 16: a call a row";
}

// A pipe in packet mode (O_DIRECT) gives each read at most one packet, and
// drops what the reader did not take of it; pages handed over by
// vmsplice(2) keep to no packets, so goboard writes such a pipe by
// writev(2) alone.
TEST(Splice, PacketPipeIsNotSpliced) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Trace trace({"-e", "trace=vmsplice"});
  Outcome r = run_program(kBigBoard, Target::kPacketPipe, trace.wrapper());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == menu() + dialogue::board(4000, 2000) + menu());
  EXPECT_EQ(trace.calls().size(), 0u) << "vmsplice(2) into a packet pipe";
}

// A pipe whose flags cannot be read may be in packet mode, so goboard
// writes it by writev(2) alone, as it does where a sandbox refuses
// fcntl(2).  goboard's first fcntl(2) asks for the flags; later ones, such
// as those of a build for coverage writing its counts, are left alone.
TEST(Splice, PipeOfUnknownFlagsIsNotSpliced) {
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Trace trace({"-e", "trace=vmsplice,fcntl,fcntl64", "-e",
               "inject=fcntl,fcntl64:error=EPERM:when=1"});
  Outcome r = run_program(kBigBoard, Target::kPipe, trace.wrapper());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == menu() + dialogue::board(4000, 2000) + menu());
  const std::vector<Call> calls = trace.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls[0].args.find("F_GETFL"), std::string::npos)
      << "the call refused: " << calls[0].name << "(" << calls[0].args << ")";
  EXPECT_EQ(
      std::count_if(calls.begin(), calls.end(),
                    [](const Call& call) { return call.name == "vmsplice"; }),
      0)
      << "calls of vmsplice(2) into a pipe of unknown flags";
}

// The mapping of the pages that a stretch is spliced from, 4 MiB asked
// for to hold 2 MiB on a 2 MiB boundary.
bool maps_pages(const Call& call) {
  return (call.name == "mmap" || call.name == "mmap2") &&
         call.args.find(", 4194304, ") != std::string::npos;
}

// Pages refused once, as by a machine short of memory for a moment, leave
// what was to be copied into them to writev(2), and the next stretch asks
// for pages again and is spliced.  In the first case the first board's
// stretch is refused, and the copies left over after it go by writev(2)
// too; in the second, the pages for the end of a long row, with the next
// row's start, once a first board and a long one have used up the first.
// Which mapping of the run is refused is found by a run that refuses
// nothing.
TEST(Splice, RefusedPagesAreAskedForAgain) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    std::vector<std::pair<int, int>> boards;
    std::size_t refused;  // which mapping of pages, from 0
    std::size_t mappings;
  };
  const Case cases[] = {
      {{{2000, 1999}, {2000, 1999}}, 0, 2},
      {{{5, 200000}, {3, 1000000}, {3, 1000000}}, 1, 3},
  };
  for (const Case& c : cases) {
    std::string input;
    std::string expected = menu();
    for (const auto& [length, width] : c.boards) {
      input +=
          "2\n" + std::to_string(length) + " " + std::to_string(width) + "\n";
      expected += dialogue::board(length, width) + menu();
    }
    input += "0\n";
    Trace clean({"-e", "trace=mmap,mmap2"});
    ASSERT_EQ(run_program(input, Target::kPipe, clean.wrapper()).status, 0);
    const std::vector<Call> maps = clean.calls();
    auto refused = std::find_if(maps.begin(), maps.end(), maps_pages);
    for (std::size_t i = 0; i < c.refused && refused != maps.end(); ++i)
      refused = std::find_if(refused + 1, maps.end(), maps_pages);
    ASSERT_NE(refused, maps.end())
        << "too few mappings of pages to splice from";
    const auto nth =
        std::count_if(maps.begin(), refused + 1,
                      [&](const Call& m) { return m.name == refused->name; });
    Trace trace({"-e", "trace=" + refused->name + ",vmsplice", "-e",
                 "inject=" + refused->name +
                     ":error=ENOMEM:when=" + std::to_string(nth)});
    Outcome r = run_program(input, Target::kPipe, trace.wrapper());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected) << "mapping " << c.refused << " refused";
    std::vector<long long> pages;
    long long spliced = 0;
    for (const Call& call : trace.calls()) {
      if (maps_pages(call)) pages.push_back(call.result);
      if (call.name == "vmsplice" && call.result > 0) spliced += call.result;
    }
    // A mapping that fails returns -1; one that works, an address, which
    // reads as no number.
    ASSERT_EQ(pages.size(), c.mappings) << "mappings of pages to splice from";
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i] < 0, i == c.refused) << "mapping " << i;
    // In each case the boards after the refusal are half of what is
    // written.
    EXPECT_GT(spliced, static_cast<long long>(expected.size() / 4))
        << "bytes spliced: the stretches after the refusal went by writev(2)";
  }
}

// Boards of one width share the stretch of their middle rows, and each
// ends its run with copies of its own left over: 2000 x 1999 leaves 49 of
// its rows after 30 stretches of 65, 2001 x 1999 leaves 50, and the third
// board 49 again, each with the bottom row and the menu after them.
TEST(Splice, RunsOfOneStretchEndApart) {
  const std::string expected = menu() + dialogue::board(2000, 1999) + menu() +
                               dialogue::board(2001, 1999) + menu() +
                               dialogue::board(2000, 1999) + menu();
  Outcome r = run_program("2\n2000 1999\n2\n2001 1999\n2\n2000 1999\n0\n",
                          Target::kPipe);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), expected.size());
  EXPECT_TRUE(r.out == expected);
}

// Runs goboard on input, its standard output on a pipe, under wrapper, in
// a mount namespace of its own where /proc/buddyinfo is the file at info.
// Where no such namespace can be made, *why says so.
Outcome run_with_buddyinfo(const std::string& info, const std::string& input,
                           const Wrapper& wrapper, std::string* why) {
  constexpr int kNoNamespace = 125;
  const int in = file_with(input);
  const int err = file_with("");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::string failed;
    try {
      enter_namespaces(CLONE_NEWNS);
      // /proc is made private on its own, since "/" may not be (a chroot).
      if (mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(info.c_str(), "/proc/buddyinfo", nullptr, MS_BIND, nullptr) !=
              0)
        failed = std::string("/proc/buddyinfo cannot be replaced: ") +
                 strerror(errno);
    } catch (const std::exception& e) {
      failed = e.what();
    }
    if (!failed.empty()) {
      (void)!write(STDERR_FILENO, failed.data(), failed.size());
      _exit(kNoNamespace);
    }
    exec_program(wrapper);
  }
  close(in);
  close(out[1]);
  Outcome r;
  r.out = read_to_end(out[0]);
  close(out[0]);
  wait_program(pid, r);
  r.err = read_back(err);
  if (r.status == kNoNamespace) *why = r.err;
  return r;
}

// A socket bound to a path of its own, which open(2) refuses (ENXIO).
struct UnixSocket {
  UnixSocket() {
    char dir[] = "/tmp/goboard-socket-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
    path = std::string(dir) + "/socket";
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    path.copy(name.sun_path, sizeof name.sun_path - 1);
    if (fd < 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0)
      throw std::runtime_error("bind");
  }
  ~UnixSocket() {
    close(fd);
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
  UnixSocket(const UnixSocket&) = delete;
  UnixSocket& operator=(const UnixSocket&) = delete;
  std::string path;
  int fd;
};

// A huge page is asked for (madvise(2)'s MADV_HUGEPAGE) only where
// /proc/buddyinfo shows a free block of 2 MiB, order 9, or a larger one, in
// a zone other than DMA; without one, the kernel would compact memory
// first.  A file that says nothing, or cannot be read, shows none.
TEST(Splice, HugePageIsAskedForOnlyWhereOneIsFree) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string dma =
      "Node 0, zone      DMA      0      0      0      0      0      0      "
      "0      0      1      1      3 \n";
  const std::string none =
      "Node 0, zone   Normal   9053   2051    467     84     23      9      "
      "4      2      1      0      0 \n";
  struct Case {
    const char* name;
    std::string info;
    bool asked;
    bool socket = false;  // in place of info: a file that cannot be opened
  } const cases[] = {
      {"order 9 free in DMA32",
       dma +
           "Node 0, zone    DMA32  38534  38486  38564  38455    311    156 "
           "    52     43     24      1      0 \n" +
           none,
       true},
      {"order 10 free in Normal",
       dma + "Node 0, zone   Normal      1      0      0      0      0      0 "
             "     0      0      0      0      2 \n",
       true},
      {"a free block only in DMA", dma + none, false},
      {"nothing free", none, false},
      {"no zones", "", false},
      // As where /proc is not to be had.
      {"a file that cannot be opened", "", false, true},
  };
  for (const Case& c : cases) {
    const NamedFile file(c.info);
    std::string info = file.path();
    const UnixSocket socket;
    if (c.socket) info = socket.path;
    Trace trace({"-e", "trace=madvise"});
    std::string why;
    Outcome r = run_with_buddyinfo(info, kBigBoard, trace.wrapper(), &why);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_TRUE(r.out == menu() + dialogue::board(4000, 2000) + menu())
        << c.name;
    const std::vector<Call> calls = trace.calls();
    EXPECT_EQ(std::any_of(calls.begin(), calls.end(),
                          [](const Call& call) {
                            return call.args.find("MADV_HUGEPAGE") !=
                                   std::string::npos;
                          }),
              c.asked)
        << c.name;
  }
}

// The largest pipe that this reader may make: 4 MiB, or where it lacks
// the privilege, as large as /proc/sys/fs/pipe-max-size allows anyone.
int largest_pipe(int fd) {
  if (fcntl(fd, F_SETPIPE_SZ, 4 << 20) >= 0) return fcntl(fd, F_GETPIPE_SZ);
  std::ifstream max_size("/proc/sys/fs/pipe-max-size");
  int size = 0;
  if (!(max_size >> size) || fcntl(fd, F_SETPIPE_SZ, size) < 0) return -1;
  return fcntl(fd, F_GETPIPE_SZ);
}

// A reader that made its pipe as large as it may keeps its pipe as it
// made it: goboard, which grows a small pipe, asks for a size only when it
// is larger than the pipe's, and so never shrinks one.
TEST(Splice, ReadersGrownPipeIsKept) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  const int size = largest_pipe(p[0]);
  if (size < 0) {
    close(p[0]);
    close(p[1]);
    GTEST_SKIP() << "a pipe cannot be grown here: " << strerror(errno);
  }
  const int reader = dup(p[0]);
  const bool traced = strace_unavailable().empty();
  Trace trace({"-e", "trace=fcntl,fcntl64"});
  Outcome r = run_program_on(
      {.in = file_with("2\n2000 1999\n0\n"), .out = p[1], .out_peer = p[0]},
      traced ? trace.wrapper() : Wrapper{});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == menu() + dialogue::board(2000, 1999) + menu());
  EXPECT_EQ(fcntl(reader, F_GETPIPE_SZ), size);
  close(reader);
  for (const Call& call : trace.calls()) {
    const std::string ask = "F_SETPIPE_SZ, ";
    const std::size_t at = call.args.find(ask);
    if (call.first != 1 || at == std::string::npos) continue;
    EXPECT_GT(std::atol(call.args.c_str() + at + ask.size()), size)
        << "goboard asked for a pipe of " << size
        << " bytes or less: " << call.name << "(" << call.args << ")";
  }
  // A goboard that shrank the pipe and grew it again would pass without
  // strace, which sees the sizes asked for.
  if (!traced)
    GTEST_SKIP() << strace_unavailable() << ": the sizes asked for are unseen";
}

// A pipe of the default size is grown to 1 MiB before rows are spliced
// into it, so that its reader finds more waiting at each wake-up.  The
// size expected is what this machine makes of a pipe asked for 1 MiB.
TEST(Splice, SmallPipeIsGrown) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  int probe[2];
  ASSERT_EQ(pipe2(probe, O_CLOEXEC), 0);
  const int grown = fcntl(probe[0], F_SETPIPE_SZ, 1 << 20);
  close(probe[0]);
  close(probe[1]);
  if (grown < 0)
    GTEST_SKIP() << "a pipe cannot be grown here: " << strerror(errno);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ASSERT_LT(fcntl(p[0], F_GETPIPE_SZ), grown);
  const int reader = dup(p[0]);
  Outcome r = run_program_on(
      {.in = file_with("2\n2000 1999\n0\n"), .out = p[1], .out_peer = p[0]});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == menu() + dialogue::board(2000, 1999) + menu());
  EXPECT_EQ(fcntl(reader, F_GETPIPE_SZ), grown) << "the pipe's size after";
  close(reader);
}

// A reader may shrink its pipe between two boards, so the size is asked
// at each board that splices, not only at the first.
TEST(Splice, PipeSizeIsAskedAtEveryBoard) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  Trace trace({"-e", "trace=fcntl,fcntl64"});
  const int kBoards = 3;
  std::string answers;
  std::string expected = menu();
  for (int i = 0; i < kBoards; ++i) {
    answers += "2\n2000 1999\n";
    expected += dialogue::board(2000, 1999) + menu();
  }
  Outcome r = run_program(answers + "0\n", Target::kPipe, trace.wrapper());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == expected);
  int asked = 0;
  for (const Call& call : trace.calls())
    if (call.first == 1 && call.args.find("F_GETPIPE_SZ") != std::string::npos)
      ++asked;
  EXPECT_GE(asked, kBoards)
      << "the pipe's size, asked for " << kBoards << " boards";
}

// Each board of rows of a new length splices a stretch of its own, and
// the pages of the stretches before are given back.  The 29 middle rows
// of each board, of 40 KB, are a run longer than the output buffer, which
// is spliced.  Here 128 such boards took 2 to 10 MB more than a run that
// quits at once; where every stretch kept its pages, 47 MB more in small
// pages and 112 MB in huge ones; twice as many boards are run.
TEST(Splice, OldStretchesAreGivenBack) {
  if (!GOBOARD_SPLICES) GTEST_SKIP() << "goboard is built without vmsplice(2)";
  if (program_prefixed())
    GTEST_SKIP() << "an emulator's memory is not goboard's own";
  const long small = run_program("0\n").max_rss_kb;
  // The boards' size is counted, not built: a forked child's peak counts
  // the test's own memory at the fork, which under AddressSanitizer keeps
  // what the test freed, 256 boards of text among it.  A column more is a
  // glyph of 2 bytes more in each of the 31 rows.
  const std::size_t first = dialogue::board(30, 20000).size() + menu().size();
  std::string answers;
  std::size_t bytes = menu().size();
  for (int width = 20000; width < 20256; ++width) {
    answers += "2\n30 " + std::to_string(width) + "\n";
    bytes += first + 2 * 31 * static_cast<std::size_t>(width - 20000);
  }
  Outcome r = run_program(answers + "0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), bytes);
  EXPECT_LT(r.max_rss_kb, small + 56 * 1024);
}

}  // namespace
