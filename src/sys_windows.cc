// The console's system services on Windows, through the C runtime's
// descriptors.  Standard output is switched to binary mode, so that goboard
// writes the same bytes as everywhere else: a newline is LF alone, which
// the console shows as a new line all the same.  Standard input stays in
// text mode, the C runtime's convention on Windows: Ctrl-Z ends the input,
// at the console as Ctrl-D does on a Unix terminal, and in a pipe or a file
// too; the CR of its CR LF lines is white space to goboard.

#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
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

// Whether there is no standard input at all.  A parent that closed it
// leaves no handle, or, as Wine does, a handle to a directory, which no
// read takes.
bool no_input() {
  const intptr_t handle = _get_osfhandle(0);
  if (handle == -1 || handle == -2) return true;
  // The C runtime gives the handle as an integer.
  auto* file = reinterpret_cast<HANDLE>(handle);  // NOLINT(*-no-int-to-ptr)
  FILE_ATTRIBUTE_TAG_INFO info;
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info,
                                      sizeof info) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The errno value of a failed write.  The C runtime maps a pipe whose
// reader has gone to EINVAL, but keeps the system's own error, which says
// so: ERROR_NO_DATA on Windows, ERROR_PIPE_NOT_CONNECTED under Wine.
int write_error() {
  const int error = errno;
  const unsigned long cause = _doserrno;
  if (cause == ERROR_BROKEN_PIPE || cause == ERROR_NO_DATA ||
      cause == ERROR_PIPE_NOT_CONNECTED)
    return EPIPE;
  return error;
}

// Whether the last byte written to standard output was not a newline.
bool mid_line = false;

// Writes the line "goboard: what", with the text of errno value error
// unless it is 0, to standard error in one write.  A line that standard
// output left open on a console is ended first.
void report(const char* what, int error) {
  char line[512];
  const bool own_line = mid_line && _isatty(2) != 0;
  const int length = std::snprintf(
      line, sizeof line, "%sgoboard: %s%s%s\n", own_line ? "\n" : "", what,
      error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  if (length > 0)
    _write(2, line,
           static_cast<unsigned>(std::min<std::size_t>(
               static_cast<std::size_t>(length), sizeof line - 1)));
}

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  int n = _read(0, buf,
                static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (n >= 0) return static_cast<std::size_t>(n);
  const int error = errno;
  if ((error == EBADF || error == EINVAL) && no_input()) return 0;
  sys_exit(1, "read error", error);
}

void sys_write(const char* p, std::size_t n) {
  if (n == 0) return;
  binary_output();
  while (n > 0) {
    int done =
        _write(1, p, static_cast<unsigned>(std::min<std::size_t>(n, 1 << 30)));
    if (done < 0) sys_fail("write error", write_error());
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  mid_line = p[-1] != '\n';
}

void sys_write_repeated(const char* p, std::size_t n, std::uint64_t times) {
  for (; times > 0; --times) sys_write(p, n);
}

void sys_fail(const char* what, int error) {
  report(what, error);
  std::exit(1);
}

void sys_exit(int status, const char* what, int error) {
  if (_close(1) != 0) sys_fail("write error", write_error());
  if (what != nullptr) report(what, error);
  std::exit(status);
}
