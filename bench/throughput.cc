// Measures goboard's throughput against reference writers, run side by
// side on the same board, into each kind of reader.
//
// usage: throughput GOBOARD REFERENCE [SIDE [RUNS]]
//
// goboard is asked for a SIDE x SIDE board (40000 unless told; half that
// into a regular file), and each reference writer (REFERENCE,
// bench/reference.cc) writes as many bytes in lines as long as the
// board's rows.  Each run is timed from the first
// fork to the last exit.  For each place the board goes, the table gives
// the median throughputs and the median ratio of goboard to the writer it
// must keep up with there, and to the yes-style writer, whose own speed
// swings too much with the machine's moods to be a goal.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The writers that goboard is compared with; see reference.cc.
enum Reference { kYes, kPlain, kSplice };
const char* const kReferenceNames[] = {"yes", "plain", "splice"};
const char* const kReferenceTitles[] = {"yes-style", "best plain writer",
                                        "best vmsplice writer"};

struct Board;

struct Sink {
  const char* name;
  std::vector<const char*> reader;  // empty: the writer's output is a file
  const char* path;                 // the file, when there is no reader
  const Board* board;               // what is written there
  Reference reference;              // the writer that goboard must keep up with
  double goal;                      // the least ratio to it, or 0 for none
};

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void die(const char* what) {
  perror(what);
  exit(1);
}

// The processors that writers and readers run on: the first two that this
// process may use, the same for every run, so that no run gains or loses
// by where the scheduler happens to put it.
int cpus[2] = {-1, -1};

void choose_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; ++c)
    if (CPU_ISSET(static_cast<unsigned>(c), &set)) cpus[found++] = c;
}

pid_t spawn(const std::vector<const char*>& argv, int in, int out, int role) {
  pid_t pid = fork();
  if (pid < 0) die("fork");
  if (pid == 0) {
    if (cpus[role] >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(static_cast<unsigned>(cpus[role]), &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void wait_ok(pid_t pid) {
  int status;
  if (waitpid(pid, &status, 0) < 0) die("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "throughput: a process failed (status %d)\n", status);
    exit(1);
  }
}

// Runs writer into the sink once and returns the seconds it took.
double time_run(const std::vector<const char*>& writer, int in,
                const Sink& sink) {
  lseek(in, 0, SEEK_SET);
  // The last run's file goes before the clock starts: freeing its pages
  // is no part of writing this one.
  if (sink.reader.empty() && strcmp(sink.path, "/dev/null") != 0)
    unlink(sink.path);
  int null = open("/dev/null", O_WRONLY);
  double start = now();
  if (sink.reader.empty()) {
    int out = open(sink.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) die(sink.path);
    wait_ok(spawn(writer, in, out, 0));
    close(out);
  } else {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) die("pipe");
    pid_t w = spawn(writer, in, p[1], 0);
    close(p[1]);
    pid_t r = spawn(sink.reader, p[0], null, 1);
    close(p[0]);
    wait_ok(w);
    wait_ok(r);
  }
  double seconds = now() - start;
  close(null);
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A board as every writer is asked for it: goboard by its answers, the
// references by its size in bytes and the length of its rows.
struct Board {
  long side;
  int answers;  // a file of goboard's answers
  std::string bytes;
  std::string row;
};

Board board_of_side(long side) {
  Board b{side, -1, "", ""};
  char path[] = "/tmp/goboard-answers-XXXXXX";
  b.answers = mkstemp(path);
  if (b.answers < 0) die("mkstemp");
  unlink(path);
  std::string answers =
      "2\n" + std::to_string(side) + " " + std::to_string(side) + "\n0\n";
  if (write(b.answers, answers.data(), answers.size()) < 0) die("write");
  // goboard's output: two menus, the dialogue and header, the grid.
  std::string header = "***" + std::string(16, 'x') + std::to_string(side) +
                       " xx" + std::to_string(side) + "***";
  const auto row = static_cast<unsigned long long>(2 * (side + 1) + 1);
  b.bytes = std::to_string(2 * 123 + 62 + header.size() + 2 +
                           static_cast<unsigned long long>(side + 1) * row);
  b.row = std::to_string(row);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: throughput GOBOARD REFERENCE [SIDE [RUNS]]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  choose_cpus();
  const long side = argc > 3 ? atol(argv[3]) : 40000;
  const int runs = argc > 4 ? atoi(argv[4]) : 9;
  // Into a file, a quarter of the bytes: past the page cache's limit for
  // dirty pages, the kernel writes them to disk while the writer runs,
  // and the disk's moods decide the time.
  const Board large = board_of_side(side);
  const Board file_sized = board_of_side(side / 2);

  std::string file = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                     "/goboard-bench-out";
  const Sink sinks[] = {
      {"pipe to cat", {"cat"}, nullptr, &large, kSplice, 0.95},
      {"pipe to pv -q", {"pv", "-q"}, nullptr, &large, kSplice, 0.95},
      {"pipe to wc -c", {"wc", "-c"}, nullptr, &large, kSplice, 0},
      {"regular file", {}, file.c_str(), &file_sized, kPlain, 0.95},
      {"/dev/null", {}, "/dev/null", &large, kYes, 10},
  };

  printf(
      "medians of %d runs side by side, writers on cpu %d, readers on cpu "
      "%d\n\n",
      runs, cpus[0], cpus[1]);
  printf(
      "| where the board goes | board | goboard GB/s | against | its GB/s | "
      "ratio | goal | yes-style GB/s | ratio to it |\n");
  printf("|---|---|---|---|---|---|---|---|---|\n");
  bool all_met = true;
  for (const Sink& sink : sinks) {
    const Board& b = *sink.board;
    const std::vector<const char*> goboard = {argv[1]};
    auto reference = [&](Reference r) {
      return std::vector<const char*>{argv[2], kReferenceNames[r],
                                      b.bytes.c_str(), b.row.c_str()};
    };
    // The machine's speed drifts between runs, so each goboard run is
    // compared with the reference runs beside it.
    std::vector<double> g, r, y, ratios, yes_ratios;
    for (int i = 0; i < runs; ++i) {
      // Every other time the reference goes first, so that neither gains
      // by what the run before it left the kernel to do.
      if (i % 2 == 1)
        r.push_back(time_run(reference(sink.reference), b.answers, sink));
      g.push_back(time_run(goboard, b.answers, sink));
      if (i % 2 == 0)
        r.push_back(time_run(reference(sink.reference), b.answers, sink));
      y.push_back(sink.reference == kYes
                      ? r.back()
                      : time_run(reference(kYes), b.answers, sink));
      ratios.push_back(r.back() / g.back());
      yes_ratios.push_back(y.back() / g.back());
    }
    double ratio = median(ratios);
    bool met = ratio >= sink.goal;
    all_met = all_met && met;
    char goal[32] = "none";
    if (sink.goal > 0)
      snprintf(goal, sizeof goal, ">= %g%s", sink.goal, met ? "" : " (missed)");
    const double gb = atof(b.bytes.c_str()) / 1e9;
    printf(
        "| %s | %ld x %ld, %.2f GB | %.2f | %s | %.2f | %.2f | %s | %.2f | "
        "%.2f |\n",
        sink.name, b.side, b.side, gb, gb / median(g),
        kReferenceTitles[sink.reference], gb / median(r), ratio, goal,
        gb / median(y), median(yes_ratios));
    fflush(stdout);
  }
  unlink(file.c_str());
  return all_met ? 0 : 3;
}
