// Repeated output into a pipe by vmsplice(2), which hands the reader the
// pages themselves instead of copying them into the pipe.

#include "sys.h"

#if GOBOARD_VMSPLICE

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Whether vmsplice(2) is still to be tried.  A sandbox may refuse it, with
// any errno, with a call that moves nothing, or with calls that fail with
// EINTR or EAGAIN past the bound of Retry, while allowing writev(2); then
// writev(2) carries on, and reports whatever is really wrong with the
// output.
bool splicing = true;

// The pages that stretches are spliced from: 2 MiB, aligned to that size,
// which is one huge page where the kernel's huge pages are 2 MiB (x86-64,
// and arm64 with 4 KiB pages).  Elsewhere, as with the 512 MiB huge pages
// of arm64 with 64 KiB pages, they are small pages, which work as well but
// cost the kernel a reference count each.  The pipe's reader may see them
// long after vmsplice(2) returns, so once filled they are never written
// again: each stretch, and each piece of a run's end, goes after the last
// one, and once they are used up, new pages are mapped and the old ones
// unmapped, to live on in the pipe, which holds its own references, until
// they are read.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The pages hold any stretch that the console hands over.
static_assert(kLongestRepeated <= kHugePage);

// Each stretch starts at a multiple of kPage from the start of the pages,
// and so on a page, as the calls that splice it do: 64 KiB is the largest
// page of Linux on the machines goboard is built for (arm64 and ppc64el
// may have it), and a multiple of each smaller one.  A stretch shorter
// than that takes 64 KiB all the same; most are 256 KiB.
constexpr std::size_t kPage = std::size_t{64} << 10;

// The pages, the last stretch in them, and the last piece cut from that
// stretch (splice_run_end()).
struct Region {
  char* base;          // kHugePage bytes, or nullptr where none were had
  std::size_t used;    // the bytes from base already taken, in kPage
  const char* last;    // nullptr before the first stretch in these pages
  std::size_t size;    // the stretch's bytes, whole copies of their first
  std::size_t unit;    // unit bytes
  const char* piece;   // nullptr before the first piece of the stretch,
  std::size_t copies;  // which holds its bytes up to copies from the last
  std::size_t text;    // multiple of kPage below, then text bytes
};

Region region;

// Whether the kernel has a free block of 2 MiB of 4 KiB pages, order 9,
// in a zone other than DMA, by /proc/buddyinfo, which lists each zone's
// free blocks of each order.  Only with pages of 4 KiB is kHugePage one
// huge page, and elsewhere the answer changes nothing.
bool huge_page_free() {
  constexpr std::size_t kOrder = 9;
  const int fd = open("/proc/buddyinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text);
  close(fd);
  if (got <= 0) return false;
  // Each line is "Node 0, zone   Normal", then the counts.
  std::string_view rest(text, static_cast<std::size_t>(got));
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    std::size_t word = 0;
    bool dma = false;
    while (!line.empty()) {
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
      const std::size_t length = std::min(line.find(' '), line.size());
      const std::string_view w = line.substr(0, length);
      line.remove_prefix(length);
      if (word == 3) dma = w == "DMA";
      if (word >= 4 + kOrder && !dma && !w.empty() && w != "0") return true;
      ++word;
    }
  }
  return false;
}

char* map_huge_page() {
  void* m = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(m);
  const std::size_t head =
      (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) %
      kHugePage;
  // GCOVR_EXCL_START: the kernel picks where the map lies, newer ones on 2 MiB
  if (head > 0) munmap(start, head);
  // GCOVR_EXCL_STOP
  munmap(start + head + kHugePage, kHugePage - head);
#ifdef MADV_HUGEPAGE
  // One huge page instead of many small ones spares the kernel a reference
  // count per page on both sides of the pipe, but is asked for only where
  // one is free: otherwise the fault would compact memory first, and a
  // session's slowest run took many times its median (bench/cpu with
  // bench/patches/huge-page-always.patch, on a fragmented machine).
  if (huge_page_free()) madvise(start + head, kHugePage, MADV_HUGEPAGE);
#endif
  return start + head;
}

// Whether the last stretch holds the n bytes at p, whole copies of a unit
// of unit bytes: it serves every later stretch of the same unit that is
// no longer, so a board of long rows splices the same stretch, and then
// the start of it, once a row (bench/compare with
// bench/patches/no-region-cache.patch).
bool last_stretch_holds(const char* p, std::size_t n, std::size_t unit) {
  if (region.last == nullptr || unit != region.unit) return false;
  // GCOVR_EXCL_START: the console gives each unit stretches of one length
  if (n > region.size) return false;
  // GCOVR_EXCL_STOP
  return std::memcmp(region.last, p, unit) == 0;
}

// Room for n bytes, at most kHugePage, in pages that will not be written
// again, after what they hold, or nullptr if no pages can be had.  Where
// they have no room left, new pages are mapped, which hold no stretch.
// A new stretch thus goes after the last one, so that a board's three
// kinds of rows take one huge page and not three: the fault that clears
// each took a tenth of goboard's time in some runs here (bench/compare 31
// 1000x1000000 cat bench/patches/region-each-stretch.patch).
char* room_for(std::size_t n) {
  if (region.base == nullptr || kHugePage - region.used < n) {
    if (region.base != nullptr) munmap(region.base, kHugePage);
    region = {map_huge_page(), 0, nullptr, 0, 0, nullptr, 0, 0};
    if (region.base == nullptr) return nullptr;
  }
  char* at = region.base + region.used;
  region.used += (n + kPage - 1) / kPage * kPage;
  return at;
}

// Copies the n bytes at p, whole copies of a unit of unit bytes, into
// pages that will not be written again, as the last stretch, and returns
// where, or nullptr if none can be had.
const char* new_stretch(const char* p, std::size_t n, std::size_t unit) {
  char* stretch = room_for(n);
  if (stretch == nullptr) return nullptr;
  std::memcpy(stretch, p, n);
  region.last = stretch;
  region.size = n;
  region.unit = unit;
  region.piece = nullptr;
  return stretch;
}

// The bytes from whole to n of the n at p, which the last stretch holds,
// then the len bytes at text, in pages that will not be written again,
// or nullptr if none can be had: the last piece again where it holds the
// same, as at the end of each long row, or a new one.
const char* piece_holding(const char* p, std::size_t whole, std::size_t n,
                          const char* text, std::size_t len) {
  if (region.piece != nullptr && region.copies == n && region.text == len &&
      std::memcmp(region.piece + (n - whole), text, len) == 0)
    return region.piece;
  char* piece = room_for(n - whole + len);
  if (piece == nullptr) return nullptr;
  std::memcpy(piece, p + whole, n - whole);
  std::memcpy(piece + (n - whole), text, len);
  region.piece = piece;
  region.copies = n;
  region.text = len;
  return piece;
}

// The largest pipe that an unprivileged process may ask for: the reader
// then finds more waiting at each wake-up, several times as much as in a
// pipe of the default size.  A smaller one works too.
constexpr int kPipeSize = 1 << 20;

// Grows the pipe to kPipeSize.  A pipe that its reader made larger stays
// as it is.  Each repeated write asks, rather than a flag saying that one
// did: a pipe grown already costs one fcntl(2) to say so.
void grow_pipe() {
  if (fcntl(STDOUT_FILENO, F_GETPIPE_SZ) < kPipeSize)
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kPipeSize);
}

// About the most that one vmsplice(2) hands over.  The pipe's reader is
// woken when a call returns, so smaller calls wake it sooner and larger
// ones cost fewer calls; 96 and 128 KiB measured fastest here, much less
// or more was slower (bench/sweep).
constexpr std::size_t kSpliceCall = std::size_t{128} << 10;

// Splices the n bytes at p into the pipe, in calls of kSpliceCall bytes
// that start where the last one ended, under the rule of retry, and
// returns how many went: all of them, unless vmsplice(2) was refused,
// after which it is not tried again.  Calls of equal size that start on
// page boundaries came within 4 % of these on the mean, 21 runs of each
// (bench/compare with bench/patches/even-split-calls.patch).
std::size_t splice_stretch(const char* p, std::size_t n, Retry& retry) {
  std::size_t done = 0;
  while (done < n) {
    iovec v = {const_cast<char*>(p + done), std::min(n - done, kSpliceCall)};
    const ssize_t moved = vmsplice(STDOUT_FILENO, &v, 1, 0);
    if (moved > 0) {
      done += static_cast<std::size_t>(moved);
      retry.moved();
    } else if (moved == 0 || !retry.again(errno)) {
      splicing = false;
      return done;
    }
  }
  return done;
}

// Splices the n bytes at p as splice_stretch() does, and writes by
// writev(2) those that vmsplice(2) was refused.
void splice_or_write(const char* p, std::size_t n, Retry& retry) {
  const std::size_t done = splice_stretch(p, n, retry);
  if (done < n) sys_write(p + done, n - done);
}

}  // namespace

std::uint64_t splice_copies(const char* p, std::size_t n, std::uint64_t times,
                            std::size_t unit) {
  if (!splicing) return times;
  const char* pages =
      last_stretch_holds(p, n, unit) ? region.last : new_stretch(p, n, unit);
  if (pages == nullptr) return times;
  grow_pipe();
  // One bound over all the copies, as over one write.
  Retry retry(STDOUT_FILENO, POLLOUT);
  for (; times > 0 && splicing; --times) splice_or_write(pages, n, retry);
  return times;
}

bool splice_run_end(const char* p, std::size_t n, std::size_t unit,
                    const char* text, std::size_t len) {
  // The pipe's size was asked for the run, as the stretch was spliced.
  if (!splicing || !last_stretch_holds(p, n, unit)) return false;
  Retry retry(STDOUT_FILENO, POLLOUT);
  // The copies' whole kPage go from the stretch itself; only the rest is
  // copied, with the text, and then once for all the rows that end alike.
  const std::size_t whole = n / kPage * kPage;
  splice_or_write(region.last, whole, retry);
  const char* piece = nullptr;
  if (splicing)  // GCOVR_EXCL_BR_LINE: the reader decides which call fails
    piece = piece_holding(p, whole, n, text, len);
  if (piece == nullptr) {
    sys_write(p + whole, n - whole);
    sys_write(text, len);
    return true;
  }
  splice_or_write(piece, n - whole + len, retry);
  return true;
}

#endif  // GOBOARD_VMSPLICE
