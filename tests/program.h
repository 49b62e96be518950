// Runs the built goboard as a separate process.

#ifndef GOBOARD_TESTS_PROGRAM_H_
#define GOBOARD_TESTS_PROGRAM_H_

#include <string>
#include <string_view>

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 if a signal ended it
  int signal = 0;   // the signal that ended it, if one did
};

// Where the program's standard output goes.
enum class Target { kPipe, kFile, kDevNull, kDevFull, kClosed };

// Runs goboard with input as its standard input (a file) and collects what
// it writes.  For a file target, out is the file's contents afterwards.
Outcome run_program(std::string_view input, Target target = Target::kPipe);

// Starts goboard with input as its standard input and standard output on a
// pipe; returns its pid and the pipe's read end.
int start_program(std::string_view input, int* out_fd);

// Waits for pid and fills status and signal.
void wait_program(int pid, Outcome& run);

#endif  // GOBOARD_TESTS_PROGRAM_H_
