#include "grid.h"

#include "../console.h"
#include "glyphs.h"

namespace {

// Writes count rows of class row: each the indent, the left glyph, an
// inner glyph for every column between the first and the last, the right
// glyph and the newline.
void put_rows(RowClass row, std::uint32_t columns, std::size_t indent,
              std::uint64_t count) {
  const Run line[] = {{" ", indent},
                      {glyph(row, kLeft), 1},
                      {glyph(row, kInner), columns - 2},
                      {glyph(row, kRight), 1},
                      {"\n", 1}};
  put_repeated(line, count);
}

}  // namespace

void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent) {
  put_rows(kTop, columns, indent, 1);
  put_rows(kMiddle, columns, indent, rows - 2);
  put_rows(kBottom, columns, indent, 1);
}
