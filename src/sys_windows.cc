// The console's system services on Windows.  Standard output is written by
// WriteFile(), beneath the C runtime, so that goboard writes the same bytes
// as everywhere else: a newline is LF alone, which the console shows as a
// new line all the same.  Standard input is read through the C runtime's
// descriptors in text mode, its convention on Windows, where a Ctrl-Z
// byte ends the input: under Wine it did so in a file, which
// tests/windows/compare_under_wine.sh tries, and in a pipe, tried by hand;
// at a console, where Ctrl-Z and Enter are meant to do what Ctrl-D does at
// a Unix terminal, it has not been tried.  The C runtime gives each CR LF
// pair as a lone LF, so that goboard never sees the CR of a CR LF line; a
// CR that no LF follows is passed as it is, and is white space to goboard.
// Standard error stays in text mode too, where a line ends in CR LF.

#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "sys.h"

namespace {

// The system's handle of C runtime descriptor fd, or nullptr if there is
// none.
HANDLE handle_of(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1 || handle == -2) return nullptr;
  // The C runtime gives the handle as an integer.
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(*-no-int-to-ptr)
}

// Whether there is no standard input at all.  A parent that closed it
// leaves no handle, or, as Wine does, a handle to a directory, which no
// read takes.
bool no_input() {
  HANDLE file = handle_of(0);
  if (file == nullptr) return true;
  FILE_ATTRIBUTE_TAG_INFO info;
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info,
                                      sizeof info) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The errno value whose text says why WriteFile() failed with the system's
// error.  A pipe whose reader has gone fails with ERROR_NO_DATA on Windows
// and ERROR_PIPE_NOT_CONNECTED under Wine.
int write_errno(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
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

// WriteFile() is called directly because the C runtime's _write() may
// take a short write for a failure with no error of the system's to say
// why, as Wine's does when a pipe's reader goes while a write waits for
// room: goboard then said "Invalid argument".  The rest of a short write
// is written again, and the call after it says what is wrong.
void sys_write(const char* p, std::size_t n) {
  if (n == 0) return;
  HANDLE out = handle_of(1);
  if (out == nullptr) sys_write_failed(EBADF);
  for (std::size_t left = n; left > 0;) {
    DWORD done = 0;
    const auto call = static_cast<DWORD>(std::min<std::size_t>(left, 1 << 30));
    if (WriteFile(out, p, call, &done, nullptr) == 0)
      sys_write_failed(write_errno(GetLastError()));
    // A write that takes nothing would take nothing again, as on POSIX.
    if (done == 0) sys_write_failed(ENOSPC);
    p += done;
    left -= done;
    note_output_end(p[-1]);
  }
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
  while (n > 0) {
    const int done =
        _write(2, p, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
    if (done <= 0) return;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
}

// A process has one console at most, so two handles that are consoles'
// share it.
bool platform_output_shares_terminal() {
  DWORD mode;
  HANDLE out = handle_of(1);
  HANDLE err = handle_of(2);
  return out != nullptr && err != nullptr && GetConsoleMode(out, &mode) != 0 &&
         GetConsoleMode(err, &mode) != 0;
}

int platform_close_output() { return _close(1) != 0 ? errno : 0; }
