// The console's services of src/sys.h, and the end of the process, in
// memory.  The end of the process is a longjmp() back to run_session();
// the code it unwinds holds nothing with a destructor.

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
  std::jmp_buf exit;
};

Process process;

void append(const char* p, std::size_t n) {
  ++process.session.writes;
  std::string& out = process.session.out;
  if (n > process.options.output_limit - out.size()) {
    out.append(p, process.options.output_limit - out.size());
    sys_exit(1, "write error", ENOSPC);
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

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  for (; times > 0; --times) sys_write(p, n);
}

namespace {

void report(const char* what, int error) {
  std::string& err = process.session.err;
  err += "goboard: ";
  err += what;
  if (error != 0) err += std::string(": ") + strerror(error);
  err += '\n';
}

}  // namespace

void sys_exit(int status, const char* what, int error) {
  if (what != nullptr) report(what, error);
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
  if (int code = setjmp(process.exit); code != 0) {
    process.session.status = code - 1;
  } else {
    body();
    out_flush();
  }
  return std::move(process.session);
}
