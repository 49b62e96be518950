// Running and timing writers into readers, for the benchmarks.

#ifndef GOBOARD_BENCH_TIMING_H_
#define GOBOARD_BENCH_TIMING_H_

#include <string>
#include <vector>

using Command = std::vector<std::string>;

// Where a writer's standard output goes: a reader's standard input
// through a pipe, or through an AF_UNIX socket pair of type socket where
// that is not 0, or, when reader is empty, the file at path.
struct Sink {
  std::string name;
  Command reader;
  std::string path;
  int socket = 0;
};

// Prints what failed, with errno's text, and exits with status 1.
[[noreturn]] void die(const std::string& what);

// A file holding text, positioned at its start, unlinked.
int file_with(const std::string& text);

// Runs writer with standard input on in (rewound first) into sink once,
// and returns the seconds from its start to the last exit.  A writer or
// reader that fails ends the benchmark.
double time_run(const Command& writer, int in, const Sink& sink);

// Runs writer with standard input on in (rewound first) and returns how
// many bytes it wrote.
unsigned long long bytes_written(const Command& writer, int in);

double median(std::vector<double> v);

// What the runs of one setting took.  A time that takes one of two values
// run after run (a file written in large calls is slow in some runs and
// not in others) has a median near one of them, so the mean and the
// slowest run are given beside it.
struct Times {
  double median;
  double mean;
  double slowest;
  // How many runs are in the slower of two clusters, or 0 if the times
  // are not two-valued (as print_times_legend() says).
  int slow_runs;
  int runs;
};

Times summarize(std::vector<double> seconds);

// The table cells "| median | mean | slowest | two-valued |" of t, the
// first three in GB/s for a run of bytes bytes.
std::string times_cells(const Times& t, unsigned long long bytes);

// Prints what times_cells() gives, and the rule for two-valued times.
void print_times_legend();

#endif  // GOBOARD_BENCH_TIMING_H_
