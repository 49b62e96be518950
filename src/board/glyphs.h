// The nine glyphs of which every board is drawn, and the rule that picks
// one for an intersection: heavy corners and edges, light lines inside.

#ifndef GOBOARD_BOARD_GLYPHS_H_
#define GOBOARD_BOARD_GLYPHS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../gbk.h"

enum RowClass { kTop, kMiddle, kBottom };
enum ColumnClass { kLeft, kInner, kRight };

// Every glyph is two bytes of GBK and two columns on the console.
inline constexpr std::size_t kGlyphSize = 2;

inline constexpr std::string_view kGlyphs[3][3] = {
    {"┏"_gbk, "┯"_gbk, "┓"_gbk},
    {"┠"_gbk, "┼"_gbk, "┨"_gbk},
    {"┗"_gbk, "┷"_gbk, "┛"_gbk},
};

static_assert(kGlyphs[kTop][kLeft] == "\xA9\xB3");
static_assert(kGlyphs[kBottom][kRight] == "\xA9\xBF");

// The first row is the top one even where it is also the last.
constexpr RowClass row_class(std::uint32_t row, std::uint32_t last) {
  return row == 0 ? kTop : row == last ? kBottom : kMiddle;
}

// Likewise, the first column is the left one.
constexpr ColumnClass column_class(std::uint32_t column, std::uint32_t last) {
  return column == 0 ? kLeft : column == last ? kRight : kInner;
}

constexpr std::string_view glyph(RowClass row, ColumnClass column) {
  return kGlyphs[row][column];
}

#endif  // GOBOARD_BOARD_GLYPHS_H_
