// The reference writers that goboard's throughput is measured against.
// Each writes BYTES bytes of lines ROW bytes long to standard output, by
// the plainest program that uses its technique at its best.  The
// defaults are the fastest settings that bench/sweep found here.
//
//   yes BYTES
//       like GNU yes: a BUFSIZ buffer of short lines, written by write(2)
//       over and over.
//   plain BYTES ROW [BUFFER [COPIES]]
//       a buffer of about BUFFER bytes of whole rows (256 KiB), written
//       by writev(2) of COPIES copies of it a call (4; 1 is write(2)).
//   splice BYTES ROW [CALL [REGION [huge|small [PIPE]]]]
//       about REGION bytes of whole rows (256 KiB), filled once in pages
//       that are never written again (a huge page), and handed to the
//       pipe by vmsplice(2) over and over, in calls of about CALL bytes
//       (128 KiB) that start on page boundaries, whatever the rows' length;
//       the pipe is resized to PIPE bytes first (1 MiB; 0 leaves it as it
//       is).
//   message BYTES ROW [SIZE [BUFFER]]
//       lines in messages of SIZE bytes (1 MiB), each one write(2), into a
//       socket that keeps to messages, whose send buffer is set to BUFFER
//       bytes first (0, the default, leaves it as it is).
//   read BYTES
//       the reader of such a socket: reads standard input 4 MiB at a time
//       until BYTES bytes have come or it ends, and drops them.
//
// A row longer than the buffer or the region is written as a stretch of
// its middle.

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

[[noreturn]] void die(const char* what) {
  perror(what);
  exit(1);
}

// Fills size bytes at p with lines of row bytes.
void fill_lines(char* p, size_t size, size_t row) {
  for (size_t i = 0; i < size; ++i) p[i] = i % row == row - 1 ? '\n' : '+';
}

// The most whole rows that fit in want bytes, or want bytes of a row
// longer than that.
size_t whole_rows(size_t want, size_t row) {
  return want < row ? want : want / row * row;
}

// Pages for size bytes, aligned to a huge page and, if huge is set,
// backed by one where the kernel has them.
char* map_pages(size_t size, bool huge) {
  constexpr size_t kHuge = 2 << 20;
  const size_t length = (size + kHuge - 1) / kHuge * kHuge;
  void* m = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) die("reference: mmap");
  char* p = static_cast<char*>(m);
  p += (kHuge - reinterpret_cast<uintptr_t>(p) % kHuge) % kHuge;
  madvise(p, length, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  return p;
}

void write_over_and_over(const char* p, size_t size, int copies,
                         unsigned long long left) {
  iovec v[64];
  while (left > 0) {
    int count = 0;
    for (; count < copies && left > 0; ++count) {
      size_t n = left < size ? static_cast<size_t>(left) : size;
      v[count] = {const_cast<char*>(p), n};
      left -= n;
    }
    ssize_t done = writev(STDOUT_FILENO, v, count);
    if (done < 0) die("reference: writev");
    // A short write into a file or a pipe is not expected here; its rest
    // is written as it stands.
    for (int i = 0; i < count; ++i) {
      size_t part = static_cast<size_t>(done) < v[i].iov_len
                        ? static_cast<size_t>(done)
                        : v[i].iov_len;
      done -= static_cast<ssize_t>(part);
      if (part < v[i].iov_len) left += v[i].iov_len - part;
    }
  }
}

// Hands the n bytes at p to the pipe in one vmsplice(2) or more.
void splice_all(const char* p, size_t n) {
  iovec v = {const_cast<char*>(p), n};
  while (v.iov_len > 0) {
    ssize_t done = vmsplice(STDOUT_FILENO, &v, 1, 0);
    if (done < 0) die("reference: vmsplice");
    v.iov_base = static_cast<char*>(v.iov_base) + done;
    v.iov_len -= static_cast<size_t>(done);
  }
}

// Hands the size bytes at p to the pipe over and over until left bytes
// have gone, each time in calls of about equal size, at most about call
// bytes, that start on page boundaries as p does.
void splice_over_and_over(const char* p, size_t size, size_t call,
                          unsigned long long left) {
  constexpr size_t kPage = 4 << 10;
  const size_t calls = (size + call - 1) / call;
  while (left > 0) {
    for (size_t k = 1, start = 0; k <= calls && left > 0; ++k) {
      size_t end = k == calls ? size : size * k / calls / kPage * kPage;
      if (end - start > left) end = start + static_cast<size_t>(left);
      splice_all(p + start, end - start);
      left -= end - start;
      start = end;
    }
  }
}

// Writes left bytes of lines of row bytes in messages of size bytes, each
// cut from the lines at p, which hold size + row bytes, where the last
// one ended.
void send_messages(const char* p, size_t size, size_t row,
                   unsigned long long left) {
  for (unsigned long long sent = 0; left > 0;) {
    const size_t n = left < size ? static_cast<size_t>(left) : size;
    const ssize_t done = write(STDOUT_FILENO, p + sent % row, n);
    if (done < 0) die("reference: write");
    sent += static_cast<unsigned long long>(done);
    left -= static_cast<unsigned long long>(done);
  }
}

// Reads standard input until bytes bytes have come or it ends.
void read_bytes(unsigned long long bytes) {
  constexpr size_t kRead = 4 << 20;
  char* buf = map_pages(kRead, false);
  for (unsigned long long got = 0; got < bytes;) {
    const ssize_t n = read(STDIN_FILENO, buf, kRead);
    if (n < 0) die("reference: read");
    if (n == 0) break;
    got += static_cast<unsigned long long>(n);
  }
}

// Argument i as a size, or fallback where there is none.
size_t size_arg(int argc, char** argv, int i, size_t fallback) {
  return argc > i ? static_cast<size_t>(strtoul(argv[i], nullptr, 10))
                  : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs(
        "usage: reference yes BYTES\n"
        "       reference plain BYTES ROW [BUFFER [COPIES]]\n"
        "       reference splice BYTES ROW [CALL [REGION [huge|small "
        "[PIPE]]]]\n"
        "       reference message BYTES ROW [SIZE [BUFFER]]\n"
        "       reference read BYTES\n",
        stderr);
    return 2;
  }
  const unsigned long long bytes = strtoull(argv[2], nullptr, 10);
  const size_t row = size_arg(argc, argv, 3, 2);
  if (row == 0) die("reference: ROW");
  if (strcmp(argv[1], "yes") == 0) {
    static char buf[BUFSIZ];
    fill_lines(buf, sizeof buf, 2);
    write_over_and_over(buf, sizeof buf, 1, bytes);
  } else if (strcmp(argv[1], "plain") == 0) {
    const size_t size = whole_rows(size_arg(argc, argv, 4, 256 << 10), row);
    const auto copies = static_cast<int>(size_arg(argc, argv, 5, 4));
    if (copies < 1 || copies > 64) die("reference: COPIES");
    char* buf = map_pages(size, false);
    fill_lines(buf, size, row);
    write_over_and_over(buf, size, copies, bytes);
  } else if (strcmp(argv[1], "splice") == 0) {
    const size_t call = size_arg(argc, argv, 4, 128 << 10);
    const size_t size = whole_rows(size_arg(argc, argv, 5, 256 << 10), row);
    const bool huge = argc <= 6 || strcmp(argv[6], "small") != 0;
    const size_t pipe = size_arg(argc, argv, 7, 1 << 20);
    if (call == 0) die("reference: CALL");
    char* region = map_pages(size, huge);
    fill_lines(region, size, row);
    if (pipe > 0) fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(pipe));
    splice_over_and_over(region, size, call, bytes);
  } else if (strcmp(argv[1], "message") == 0) {
    const size_t size = size_arg(argc, argv, 4, 1 << 20);
    const auto buffer = static_cast<int>(size_arg(argc, argv, 5, 0));
    if (size == 0) die("reference: SIZE");
    if (buffer > 0 && setsockopt(STDOUT_FILENO, SOL_SOCKET, SO_SNDBUF, &buffer,
                                 sizeof buffer) != 0)
      die("reference: SO_SNDBUF");
    char* lines = map_pages(size + row, false);
    fill_lines(lines, size + row, row);
    send_messages(lines, size, row, bytes);
  } else if (strcmp(argv[1], "read") == 0) {
    read_bytes(bytes);
  } else {
    fputs("reference: no such writer\n", stderr);
    return 2;
  }
  return 0;
}
