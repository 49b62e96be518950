#include "timing.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

pid_t spawn(const Command& argv, int in, int out) {
  pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    perror(args[0]);
    _exit(127);
  }
  return pid;
}

void wait_ok(pid_t pid, const Command& argv) {
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) die("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "bench: %s failed (wait status %d)\n", argv[0].c_str(),
            status);
    exit(1);
  }
}

}  // namespace

void die(const std::string& what) {
  fprintf(stderr, "bench: %s: %s\n", what.c_str(), strerror(errno));
  exit(1);
}

int file_with(const std::string& text) {
  char path[] = "/tmp/goboard-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) die("mkstemp");
  unlink(path);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    die("write");
  return fd;
}

double time_run(const Command& writer, int in, const Sink& sink) {
  lseek(in, 0, SEEK_SET);
  // The last run's file goes before the clock starts, and the page cache
  // is written out: freeing its pages is no part of writing this one, and
  // the dirty pages that any writer left would throttle this one.
  const bool to_file = sink.reader.empty();
  if (to_file && sink.path != "/dev/null") {
    unlink(sink.path.c_str());
    sync();
  }
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) die("/dev/null");
  double start = now();
  if (to_file) {
    int out =
        open(sink.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) die(sink.path);
    wait_ok(spawn(writer, in, out), writer);
    close(out);
  } else {
    int p[2];
    if (sink.socket == 0
            ? pipe2(p, O_CLOEXEC) != 0
            : socketpair(AF_UNIX, sink.socket | SOCK_CLOEXEC, 0, p) != 0)
      die(sink.socket == 0 ? "pipe" : "socketpair");
    pid_t w = spawn(writer, in, p[1]);
    close(p[1]);
    pid_t r = spawn(sink.reader, p[0], null);
    close(p[0]);
    wait_ok(w, writer);
    wait_ok(r, sink.reader);
  }
  double seconds = now() - start;
  close(null);
  return seconds;
}

unsigned long long bytes_written(const Command& writer, int in) {
  lseek(in, 0, SEEK_SET);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) die("pipe");
  pid_t w = spawn(writer, in, p[1]);
  close(p[1]);
  unsigned long long total = 0;
  static char buf[1 << 17];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) die("read");
    total += static_cast<unsigned long long>(n);
  }
  close(p[0]);
  wait_ok(w, writer);
  return total;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

namespace {

// Times are two-valued when, sorted, they split at a gap wider than this
// part of the fastest, with at least 2 runs on each side.  Runs on a
// shared machine spread by a tenth or so; the slow runs of a file written
// in large calls took twice as long as its fast ones.
constexpr double kTwoValuedGap = 0.25;

}  // namespace

Times summarize(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  double sum = 0;
  for (const double s : seconds) sum += s;
  Times t{seconds[n / 2], sum / static_cast<double>(n), seconds[n - 1], 0,
          static_cast<int>(n)};
  double widest = 0;
  for (std::size_t i = 2; i + 2 <= n; ++i) {
    const double gap = seconds[i] - seconds[i - 1];
    if (gap > widest && gap > kTwoValuedGap * seconds[0]) {
      widest = gap;
      t.slow_runs = static_cast<int>(n - i);
    }
  }
  return t;
}

std::string times_cells(const Times& t, unsigned long long bytes) {
  const double gb = static_cast<double>(bytes) / 1e9;
  char two_valued[32] = "";
  if (t.slow_runs > 0)
    snprintf(two_valued, sizeof two_valued, "%d of %d slow", t.slow_runs,
             t.runs);
  char cells[128];
  snprintf(cells, sizeof cells, "| %.2f | %.2f | %.2f | %s |", gb / t.median,
           gb / t.mean, gb / t.slowest, two_valued);
  return cells;
}

void print_times_legend() {
  printf(
      "GB/s at the median time, the mean time and the slowest; two-valued: "
      "the\nsorted times split at a gap wider than %g of the fastest, with at "
      "least 2\nruns on each side, and so many are on the slow side\n\n",
      kTwoValuedGap);
}
