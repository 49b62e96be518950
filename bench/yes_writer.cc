// The reference for the throughput benchmarks: writes like GNU yes, a
// buffer of whole copies of one short line written over and over, but
// stops after the number of bytes given as its argument.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: yes_writer bytes\n", stderr);
    return 2;
  }
  unsigned long long left = strtoull(argv[1], nullptr, 10);
  static char buf[BUFSIZ];
  const char line[] = "y\n";
  size_t size = sizeof buf / (sizeof line - 1) * (sizeof line - 1);
  for (size_t i = 0; i < size; i += sizeof line - 1)
    memcpy(buf + i, line, sizeof line - 1);
  while (left > 0) {
    size_t n = left < size ? static_cast<size_t>(left) : size;
    ssize_t done = write(STDOUT_FILENO, buf, n);
    if (done < 0) {
      perror("yes_writer: write error");
      return 1;
    }
    left -= static_cast<unsigned long long>(done);
  }
  return 0;
}
