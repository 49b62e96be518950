// Runs the built goboard as a separate process.

#ifndef GOBOARD_TESTS_PROGRAM_H_
#define GOBOARD_TESTS_PROGRAM_H_

#include <string>
#include <string_view>
#include <vector>

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;         // the exit status, or -1 if a signal ended it
  int signal = 0;          // the signal that ended it, if one did
  double cpu_seconds = 0;  // user and system time it used
  long max_rss_kb = 0;     // its peak resident memory
};

// How a started goboard takes SIGPIPE.
enum class Sigpipe { kDefault, kIgnored };

// Where the program's standard output goes.
enum class Target { kPipe, kFile, kDevNull, kDevFull, kClosed };

// A program that starts goboard, given before goboard's path: the program
// and its first arguments.  Empty, goboard is started directly.
using Wrapper = std::vector<std::string>;

// Runs goboard with input as its standard input (a file) and collects what
// it writes.  For a file target, out is the file's contents afterwards.
Outcome run_program(std::string_view input, Target target = Target::kPipe,
                    const Wrapper& wrapper = {});

// The same with standard input on the file open at in, which it closes;
// with in -1, standard input is closed.
Outcome run_program_from(int in, Target target = Target::kPipe,
                         const Wrapper& wrapper = {});

// Runs goboard with standard input closed.
Outcome run_program_without_input();

// Starts goboard with the given descriptors as its standard input and
// output (-1 closes one) and standard error on err; returns its pid.
int spawn_program(int in, int out, int err, Sigpipe sigpipe = Sigpipe::kDefault,
                  const Wrapper& wrapper = {});

// Starts goboard with input as its standard input and standard output on a
// pipe; returns its pid and the pipe's read end.
int start_program(std::string_view input, int* out_fd,
                  Sigpipe sigpipe = Sigpipe::kDefault);

// Runs goboard with input, reads at least the first bytes it writes, or
// all it writes if that is less, then closes the pipe and waits for it.
Outcome run_program_until(std::string_view input, std::size_t bytes,
                          Sigpipe sigpipe = Sigpipe::kDefault);

// Waits for pid and fills status, signal and what it used.
void wait_program(int pid, Outcome& run);

#endif  // GOBOARD_TESTS_PROGRAM_H_
