// Runs a program with vmsplice(2) refused, as some sandboxes refuse it:
// every call fails with the errno value given, or with 0 returns as though
// it had moved nothing, and every other system call works.  The filter knows
// the system calls of the processor that this helper is built for, and so of
// the program it runs, which is built alike; calls made in another processor's
// convention pass unfiltered. Exits with status 77, having run nothing, where
// seccomp cannot be installed (qemu-user, or a processor the filter does not
// know), and with status 2 on any other failure.
//
// usage: refuse_vmsplice ERRNO PROGRAM [ARG...]

#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>

#if defined(__x86_64__)
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__i386__)
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_I386
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_AARCH64
#elif defined(__arm__) && !defined(__ARMEB__)
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_ARM
#elif defined(__s390x__)
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_S390X
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_PPC64LE
#elif defined(__riscv) && __riscv_xlen == 64
#define GOBOARD_AUDIT_ARCH AUDIT_ARCH_RISCV64
#endif

namespace {

constexpr int kCannotRefuse = 77;

[[noreturn]] void die(const char* what) {
  perror(what);
  exit(2);
}

[[noreturn]] void cannot_refuse(const char* why) {
  fprintf(stderr, "refuse_vmsplice: %s\n", why);
  exit(kCannotRefuse);
}

// Whether vmsplice(2) into a new pipe now fails with error, or with error
// 0 moves nothing.
[[maybe_unused]] bool refused_with(int error) {
  int p[2];
  if (pipe(p) != 0) die("pipe");
  char byte = 'x';
  iovec v = {&byte, 1};
  const ssize_t moved = vmsplice(p[1], &v, 1, 0);
  bool refused = error == 0 ? moved == 0 : moved < 0 && errno == error;
  close(p[0]);
  close(p[1]);
  return refused;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: refuse_vmsplice ERRNO PROGRAM [ARG...]\n", stderr);
    return 2;
  }
#ifndef GOBOARD_AUDIT_ARCH
  cannot_refuse("no seccomp architecture known for this processor");
#else
  const auto error = static_cast<unsigned>(atoi(argv[1]));
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, GOBOARD_AUDIT_ARCH, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vmsplice, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) die("PR_SET_NO_NEW_PRIVS");
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    cannot_refuse("seccomp filters cannot be installed here");
  if (!refused_with(static_cast<int>(error))) {
    fputs("refuse_vmsplice: vmsplice(2) is not refused\n", stderr);
    return 2;
  }
  execvp(argv[2], argv + 2);
  die(argv[2]);
#endif
}
