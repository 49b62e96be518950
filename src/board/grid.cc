#include "grid.h"

#include <cstring>

#include "../console.h"
#include "glyphs.h"

namespace {

// Copies the glyph of an intersection into memory at p.
void copy_glyph(char* p, RowClass row, ColumnClass column) {
  std::memcpy(p, glyph(row, column).data(), kGlyphSize);
}

// Fills p with one whole row: the indent, the left glyph, an inner glyph
// for every column between the first and the last, the right glyph and the
// newline.
void fill_row(char* p, RowClass row, std::uint32_t columns,
              std::size_t indent) {
  std::memset(p, ' ', indent);
  p += indent;
  copy_glyph(p, row, kLeft);
  for (std::uint32_t c = 1; c < columns - 1; ++c)
    copy_glyph(p + c * kGlyphSize, row, kInner);
  copy_glyph(p + (columns - 1) * kGlyphSize, row, kRight);
  p[columns * kGlyphSize] = '\n';
}

// Writes a row piece by piece, its inner glyphs as one run: the way for a
// row too long for the console to hold.
void put_long_row(RowClass row, std::uint32_t columns, std::size_t indent) {
  put_repeated(" ", indent);
  put_text(glyph(row, kLeft));
  put_repeated(glyph(row, kInner), columns - 2);
  put_text(glyph(row, kRight));
  put_newline();
}

}  // namespace

void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent) {
  const std::uint32_t last = rows - 1;
  const std::uint64_t row_size =
      indent + kGlyphSize * std::uint64_t{columns} + 1;
  char* top = out_claim(row_size);
  if (top == nullptr) {
    for (std::uint32_t r = 0; r < rows; ++r)
      put_long_row(row_class(r, last), columns, indent);
    return;
  }
  // The console holds a row, so each row is built in place, and the middle
  // rows after the first are copies of it.
  fill_row(top, row_class(0, last), columns, indent);
  if (rows > 2) {
    fill_row(out_claim(row_size), row_class(1, last), columns, indent);
    out_repeat_claim(rows - 3);
  }
  fill_row(out_claim(row_size), row_class(last, last), columns, indent);
}
