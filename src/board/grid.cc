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

// Writes a row too long for the output buffer, its inner glyphs as one
// run.
void put_long_row(RowClass row, std::uint32_t columns, std::size_t indent) {
  const std::uint32_t inner = columns - 2;
  std::memset(out_claim(indent), ' ', indent);
  put_text(glyph(row, kLeft));
  char* first = out_claim(kGlyphSize);
  copy_glyph(first, row, kInner);
  out_repeat(first, kGlyphSize, inner - 1);
  put_text(glyph(row, kRight));
  put_newline();
}

}  // namespace

void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent) {
  const std::uint32_t last = rows - 1;
  if (columns > (kOutputBufferSize - indent - 1) / kGlyphSize) {
    for (std::uint32_t r = 0; r < rows; ++r)
      put_long_row(row_class(r, last), columns, indent);
    return;
  }
  // The row fits the output buffer, so its size fits a size_t.  The rows
  // of one class are all alike: the first is built, the others are copies
  // of it.
  const std::size_t row_size = indent + kGlyphSize * columns + 1;
  auto put_rows = [&](RowClass row, std::uint32_t count) {
    char* first = out_claim(row_size);
    fill_row(first, row, columns, indent);
    out_repeat(first, row_size, count - 1);
  };
  put_rows(row_class(0, last), 1);
  if (rows > 2) put_rows(row_class(1, last), rows - 2);
  put_rows(row_class(last, last), 1);
}
