// The console's system services on Windows, through the C runtime's
// descriptors.  Standard output is switched to binary mode, so that goboard
// writes the same bytes as everywhere else: a newline is LF alone, which
// the console shows as a new line all the same.  Standard input stays in
// text mode, where Ctrl-Z at the console ends the input, as Ctrl-D does on
// a Unix terminal; the CR of its CR LF lines is white space to goboard.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sys.h"

namespace {

// Text mode would turn every LF into CR LF; the stream switches once,
// before its first write.
void binary_output() {
  static bool done = false;
  if (!done) {
    _setmode(1, _O_BINARY);
    done = true;
  }
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  int n = _read(0, buf,
                static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (n >= 0) return static_cast<std::size_t>(n);
  if (errno == EBADF) return 0;  // no standard input at all
  sys_fail("read error", errno);
}

void sys_write(const char* p, std::size_t n) {
  binary_output();
  while (n > 0) {
    int done =
        _write(1, p, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 30)));
    if (done < 0) sys_fail("write error", errno);
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  for (; times > 0; --times) sys_write(p, n);
}

void sys_fail(const char* what, int error) {
  const char* parts[] = {"goboard: ", what, error != 0 ? ": " : "",
                         error != 0 ? strerror(error) : "", "\n"};
  for (const char* s : parts)
    if (_write(2, s, static_cast<unsigned>(strlen(s))) < 0) break;
  std::exit(1);
}

void sys_exit(int status) {
  if (_close(1) != 0) sys_fail("write error", errno);
  std::exit(status);
}
