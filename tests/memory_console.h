// Runs parts of goboard against a console in memory: the input is a
// string, the output is collected, and the end of the process returns to
// the test.

#ifndef GOBOARD_TESTS_MEMORY_CONSOLE_H_
#define GOBOARD_TESTS_MEMORY_CONSOLE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct SessionOptions {
  // The most that one read returns.
  std::size_t read_size = 1 << 16;
  // Past this many bytes, writes fail as on a full disk.
  std::size_t output_limit = 1u << 26;
};

inline constexpr int kReturned = -1;

struct Session {
  std::string out;
  std::string err;
  int status = kReturned;   // the exit status, or kReturned if body returned
  int reads_after_end = 0;  // reads asked for after one had returned 0
  int writes = 0;           // writes to standard output that were not empty
};

// goboard's main, which the build renames for the tests and the fuzz
// target, so that they run whole sessions.
int goboard_main();

// Runs body with input on standard input.  If body returns, what it left
// in the output buffer is written out.  The end of the process leaves body
// at once, by longjmp(): whatever body holds when the console may end the
// process must need no destructor.
Session run_session(std::string_view input, const std::function<void()>& body,
                    const SessionOptions& options = {});

#endif  // GOBOARD_TESTS_MEMORY_CONSOLE_H_
