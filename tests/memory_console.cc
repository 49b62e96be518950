// The system services of the console, in memory.  The end of the process
// is a longjmp() back to run_session(); the code it unwinds holds nothing
// with a destructor.

#include "memory_console.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "../src/console.h"
#include "../src/sys.h"

namespace {

struct Sink {
  std::string_view input;
  std::size_t pos;
  bool input_ended;
  SessionOptions options;
  Session session;
  std::jmp_buf exit;
};

Sink sink;

void append(const char* p, std::size_t n) {
  ++sink.session.writes;
  std::string& out = sink.session.out;
  if (n > sink.options.output_limit - out.size()) {
    out.append(p, sink.options.output_limit - out.size());
    sys_fail("write error", ENOSPC);
  }
  out.append(p, n);
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  if (sink.input_ended) ++sink.session.reads_after_end;
  std::size_t n =
      std::min({size, sink.options.read_size, sink.input.size() - sink.pos});
  std::memcpy(buf, sink.input.data() + sink.pos, n);
  sink.pos += n;
  sink.input_ended = n == 0;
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
  std::string& err = sink.session.err;
  err += "goboard: ";
  err += what;
  if (error != 0) err += std::string(": ") + strerror(error);
  err += '\n';
}

}  // namespace

void sys_fail(const char* what, int error) {
  report(what, error);
  std::longjmp(sink.exit, 1 + 1);
}

void sys_exit(int status, const char* what, int error) {
  if (what != nullptr) report(what, error);
  std::longjmp(sink.exit, status + 1);
}

Session run_session(std::string_view input, void (*body)(),
                    const SessionOptions& options) {
  sink.input = input;
  sink.pos = 0;
  sink.input_ended = false;
  sink.options = options;
  sink.session = Session{};
  console_restart();
  if (int code = setjmp(sink.exit); code != 0) {
    sink.session.status = code - 1;
  } else {
    body();
    out_flush();
  }
  return std::move(sink.session);
}
