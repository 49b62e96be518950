// The glyph rule, the grid writer and the default board.

#include "../src/board/board.h"

#include <gtest/gtest.h>

#include "../src/board/glyphs.h"
#include "../src/board/grid.h"
#include "expected.h"
#include "memory_console.h"

namespace {

TEST(GlyphRule, ClassesOfRowsAndColumns) {
  struct Case {
    std::uint32_t index, last;
    RowClass row;
    ColumnClass column;
  };
  const Case cases[] = {
      {0, 1, kTop, kLeft},
      {1, 1, kBottom, kRight},
      {0, 18, kTop, kLeft},
      {1, 18, kMiddle, kInner},
      {17, 18, kMiddle, kInner},
      {18, 18, kBottom, kRight},
      {0, 2147483647u, kTop, kLeft},
      {2147483646u, 2147483647u, kMiddle, kInner},
      {2147483647u, 2147483647u, kBottom, kRight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_class(c.index, c.last), c.row) << c.index << " of " << c.last;
    EXPECT_EQ(column_class(c.index, c.last), c.column)
        << c.index << " of " << c.last;
  }
}

struct GridCase {
  std::uint32_t rows, columns;
  std::size_t indent;
};

GridCase grid_case;

void draw_grid() {
  put_grid(grid_case.rows, grid_case.columns, grid_case.indent);
}

std::string drawn(const GridCase& c) {
  grid_case = c;
  Session s = run_session("", draw_grid);
  EXPECT_EQ(s.status, kReturned);
  return s.out;
}

TEST(Grid, SmallBoardsReadAsDrawn) {
  EXPECT_EQ(drawn({2, 2, 0}), to_gbk("┏┓\n┗┛\n"));
  EXPECT_EQ(drawn({3, 4, 0}), to_gbk("┏┯┯┓\n┠┼┼┨\n┗┷┷┛\n"));
  EXPECT_EQ(drawn({2, 3, 2}), to_gbk("  ┏┯┓\n  ┗┷┛\n"));
}

// Sizes around the output buffer's: rows that repeat within it and past
// it, and rows longer than it, whose inner glyphs go out as a run.
TEST(Grid, EverySizeMatchesTheIntersectionRule) {
  const GridCase cases[] = {
      {2, 2, 0},       {2, 6, 0},      {6, 2, 0},      {3, 3, 0},
      {19, 19, 20},    {20, 20, 0},    {1000, 40, 0},  {70000, 2, 0},
      {40, 3000, 7},   {3, 131071, 0}, {3, 131072, 0}, {3, 200000, 20},
      {5, 131061, 20},
  };
  for (const GridCase& c : cases) {
    std::string expected = grid(c.rows, c.columns, c.indent);
    std::string actual = drawn(c);
    EXPECT_EQ(actual.size(), expected.size()) << c.rows << " x " << c.columns;
    EXPECT_TRUE(actual == expected) << c.rows << " x " << c.columns;
  }
}

void default_board_twice() {
  f1();
  f1();
}

TEST(DefaultBoard, MatchesItsTextsAndCounts) {
  std::string out = run_session("", f1).out;
  EXPECT_EQ(out, default_board());
  ASSERT_EQ(out.size(), 1 + 20 + 36 + 1 + 20 + 36 + 2 + 19 * 59u);
  EXPECT_EQ(out.front(), '\n');
  EXPECT_EQ(out.back(), '\n');
  // Each board row: 20 spaces, 19 glyphs, a newline.
  std::size_t rows_at = out.size() - 19 * 59;
  for (std::size_t r = 0; r < 19; ++r) {
    std::string row = out.substr(rows_at + r * 59, 59);
    EXPECT_EQ(row.substr(0, 20), std::string(20, ' '));
    EXPECT_EQ(row.back(), '\n');
  }
  EXPECT_EQ(out.substr(rows_at + 20, 6), to_gbk("┏┯┯"));
  EXPECT_EQ(out.substr(out.size() - 5), to_gbk("┷┛") + "\n");
}

TEST(DefaultBoard, IsTheSameOnEveryCall) {
  EXPECT_EQ(run_session("", default_board_twice).out,
            default_board() + default_board());
}

}  // namespace
