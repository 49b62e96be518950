// The console's services of src/sys.h, and what the end of the process
// needs of a platform, in memory.  The end of the process is the
// program's own (diagnostic.cc), up to its exit(3), which is a longjmp()
// back to run_session(); the code it unwinds holds nothing with a
// destructor.

#include "memory_console.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "../src/console.h"
#include "../src/console_testing.h"
#include "../src/sys.h"

namespace {

// The process in memory that run_session() runs a session in: its
// standard input, what it has written, and where its end returns to.
struct Process {
  std::string_view input;
  std::size_t pos;
  bool input_ended;
  SessionOptions options;
  Session session;
  bool running;  // run_session() waits for the session to end
  std::jmp_buf exit;
};

Process process;

void append(const char* p, std::size_t n) {
  ++process.session.writes;
  std::string& out = process.session.out;
  if (n > process.options.output_limit - out.size()) {
    out.append(p, process.options.output_limit - out.size());
    sys_write_failed(ENOSPC);
  }
  out.append(p, n);
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  if (process.input_ended) ++process.session.reads_after_end;
  std::size_t n = std::min(
      {size, process.options.read_size, process.input.size() - process.pos});
  std::memcpy(buf, process.input.data() + process.pos, n);
  process.pos += n;
  process.input_ended = n == 0;
  return n;
}

void sys_write(const char* p, std::size_t n) {
  if (n > 0) append(p, n);
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times,
                        std::size_t /*unit*/) {
  for (; times > 0; --times) sys_write(p, n);
}

void sys_write_run_end(const char* p, std::size_t n, std::size_t /*unit*/,
                       const char* text, std::size_t len) {
  sys_write(p, n);
  sys_write(text, len);
}

void platform_write_error(const char* p, std::size_t n) {
  process.session.err.append(p, n);
}

// The console in memory is no terminal, and its output, in memory, cannot
// fail to close.
bool platform_output_shares_terminal() { return false; }

int platform_close_output() { return 0; }

// The end of the process, once diagnostic.cc has written what it says:
// back to run_session() while a session runs, and otherwise the real end.
extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (!process.running) __real_exit(status);
  process.running = false;
  std::longjmp(process.exit, status + 1);
}

Session run_session(std::string_view input, const std::function<void()>& body,
                    const SessionOptions& options) {
  process.input = input;
  process.pos = 0;
  process.input_ended = false;
  process.options = options;
  process.session = Session{};
  console_restart();
  process.running = true;
  if (int code = setjmp(process.exit); code != 0) {
    process.session.status = code - 1;
  } else {
    body();
    out_flush();
    process.running = false;
  }
  return std::move(process.session);
}
