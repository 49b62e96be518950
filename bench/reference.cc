// The reference writers that goboard's throughput is measured against.
// Each writes BYTES bytes of lines ROW bytes long to standard output, by
// the plainest program that uses its technique at its best:
//
//   yes     like GNU yes: a BUFSIZ buffer of whole short lines, written by
//           write(2) over and over (ROW is not used);
//   plain   a buffer of about 1 MiB of whole rows, written by write(2)
//           over and over: what write(2) into a file can do here;
//   splice  a region of whole rows, about 256 KiB, filled once in a huge
//           page that is never written again, and handed to the pipe by
//           vmsplice(2) over and over, the pipe raised to 1 MiB: the
//           reader's own copy is then the only work, the pipe's limit.
//
// usage: reference yes|plain|splice BYTES ROW

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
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

// The most whole rows that fit in want bytes, and at least one.
size_t whole_rows(size_t want, size_t row) {
  return want < row ? row : want / row * row;
}

void write_over_and_over(const char* p, size_t size, unsigned long long left) {
  while (left > 0) {
    size_t n = left < size ? static_cast<size_t>(left) : size;
    ssize_t done = write(STDOUT_FILENO, p, n);
    if (done < 0) die("reference: write");
    left -= static_cast<unsigned long long>(done);
  }
}

void splice_over_and_over(size_t row, unsigned long long left) {
  constexpr size_t kHuge = 2 << 20;
  void* m = mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) die("reference: mmap");
  char* p = static_cast<char*>(m);
  p += (kHuge - reinterpret_cast<uintptr_t>(p) % kHuge) % kHuge;
  madvise(p, kHuge, MADV_HUGEPAGE);
  const size_t size = whole_rows(256 * 1024, row);
  if (size > kHuge) die("reference: rows longer than a huge page");
  fill_lines(p, size, row);
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  while (left > 0) {
    iovec v = {p, left < size ? static_cast<size_t>(left) : size};
    while (v.iov_len > 0) {
      ssize_t done = vmsplice(STDOUT_FILENO, &v, 1, 0);
      if (done < 0) die("reference: vmsplice");
      v.iov_base = static_cast<char*>(v.iov_base) + done;
      v.iov_len -= static_cast<size_t>(done);
      left -= static_cast<unsigned long long>(done);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: reference yes|plain|splice BYTES ROW\n", stderr);
    return 2;
  }
  const unsigned long long bytes = strtoull(argv[2], nullptr, 10);
  const size_t row = strtoull(argv[3], nullptr, 10);
  if (row == 0) die("reference: ROW");
  if (strcmp(argv[1], "yes") == 0) {
    static char buf[BUFSIZ];
    const size_t size = whole_rows(sizeof buf, 2);
    fill_lines(buf, size, 2);
    write_over_and_over(buf, size, bytes);
  } else if (strcmp(argv[1], "plain") == 0) {
    static char buf[2 << 20];
    const size_t size = whole_rows(1 << 20, row);
    if (size > sizeof buf) die("reference: rows longer than the buffer");
    fill_lines(buf, size, row);
    write_over_and_over(buf, size, bytes);
  } else if (strcmp(argv[1], "splice") == 0) {
    splice_over_and_over(row, bytes);
  } else {
    fputs("reference: no such writer\n", stderr);
    return 2;
  }
  return 0;
}
