// What goboard must write, built from its texts as a person reads them,
// encoded by the C library's GBK converter rather than by goboard's own.

#ifndef GOBOARD_TESTS_EXPECTED_H_
#define GOBOARD_TESTS_EXPECTED_H_

#include <cstdint>
#include <string>
#include <string_view>

// utf8 in GBK, by iconv(3).
std::string to_gbk(std::string_view utf8);

// The menu: five lines, each followed by an empty line.
std::string menu();

// All that f1 writes.
std::string default_board();

// A grid drawn intersection by intersection, every row indented.
std::string grid(std::uint64_t rows, std::uint64_t columns, std::size_t indent);

namespace dialogue {
// From the heading to the width prompt's newlines, for one pass.
std::string pass();
// The message after a refused pass.
std::string refused();
// The header above a custom board.
std::string header(std::int64_t length, std::int64_t width);
// A whole accepted custom board: the last pass, the header and the grid.
std::string board(std::int64_t length, std::int64_t width);
}  // namespace dialogue

#endif  // GOBOARD_TESTS_EXPECTED_H_
