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

}  // namespace

std::size_t sys_read(char* buf, std::size_t size) {
  int n = _read(0, buf,
                static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (n >= 0) return static_cast<std::size_t>(n);
  const int error = errno;
  if ((error == EBADF || error == EINVAL) && no_input()) return 0;
  sys_fail("read error", error);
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
