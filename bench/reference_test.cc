// The reference writers write exactly the bytes that they are asked for,
// in lines of the length asked for, however their calls are cut.

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

// A word for sh that is s itself, whatever s holds: a build's path may
// hold a space or a quote.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What `reference ARGS` writes into a pipe, up to limit bytes: a writer
// that goes on past them is stopped by the pipe's closing.
std::string output_of(const std::string& args, size_t limit) {
  FILE* p = popen((quoted(BENCH_REFERENCE) + " " + args).c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[1 << 16];
  for (size_t n; out.size() < limit && (n = fread(buf, 1, sizeof buf, p)) > 0;)
    out.append(buf, n);
  if (pclose(p) != 0) out += " (failed)";
  return out;
}

// The first bytes bytes of lines of row bytes, or of one line without
// end when lines is false.
std::string expected(size_t bytes, size_t row, bool lines) {
  std::string s(bytes, '+');
  if (lines)
    for (size_t i = row - 1; i < bytes; i += row) s[i] = '\n';
  return s;
}

TEST(Reference, WritesTheBytesAskedForInLinesOfTheRowsLength) {
  struct Case {
    const char* args;
    size_t bytes;
    size_t row;
    bool lines;
  };
  const Case cases[] = {
      // 3 rows a pass in 2 calls, the last pass cut inside a row.
      {"splice 3200500 80003", 3200500, 80003, true},
      // 26 rows a pass in 17 calls, past the end of the first pass.
      {"splice 4800180 80003 122880 2097152", 4800180, 80003, true},
      // Calls longer than the region, and shorter than a page.
      {"splice 1000000 80003 2097152 262144", 1000000, 80003, true},
      {"splice 1000000 80003 1000 262144", 1000000, 80003, true},
      // Fewer bytes than one call, and rows far shorter than a page.
      {"splice 10 3", 10, 3, true},
      {"splice 700001 5", 700001, 5, true},
      // A row longer than the region is a stretch of its middle.
      {"splice 1000000 300000 131072 262144", 1000000, 300000, false},
      {"plain 5000000 40003", 5000000, 40003, true},
      {"plain 5000000 40003 1048576 1", 5000000, 40003, true},
      {"plain 100000 7 65536 16", 100000, 7, true},
      {"yes 100000", 100000, 2, true},
      // Messages that end inside a row, shorter and longer than one.
      {"message 3000000 80003 65536", 3000000, 80003, true},
      {"message 1000000 7000 1048576", 1000000, 7000, true},
  };
  for (const Case& c : cases) {
    const std::string out = output_of(c.args, c.bytes + 1);
    EXPECT_EQ(out.size(), c.bytes) << c.args;
    EXPECT_TRUE(out == expected(c.bytes, c.row, c.lines)) << c.args;
  }
}

}  // namespace
