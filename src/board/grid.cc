#include "grid.h"

#include <array>
#include <cstring>

#include "../console.h"
#include "glyphs.h"

namespace {

// Sixteen inner glyphs of each row class, for filling runs 32 bytes at a
// time.
constexpr std::size_t kBlockSize = 32;
using Block = std::array<char, kBlockSize>;

constexpr Block inner_block(RowClass row) {
  Block block{};
  for (std::size_t i = 0; i < kBlockSize; ++i)
    block[i] = glyph(row, kInner)[i % kGlyphSize];
  return block;
}

constexpr Block kInnerBlocks[] = {inner_block(kTop), inner_block(kMiddle),
                                  inner_block(kBottom)};

void put_glyph(char* p, RowClass row, ColumnClass column) {
  std::memcpy(p, glyph(row, column).data(), kGlyphSize);
}

// Fills p with count inner glyphs of row class row.  A run of a block or
// more ends with a block that overlaps the one before it, which is no
// harm, since every block starts on a glyph.
void fill_inner(char* p, RowClass row, std::size_t count) {
  const char* block = kInnerBlocks[row].data();
  std::size_t bytes = count * kGlyphSize;
  if (bytes < kBlockSize) {
    for (std::size_t i = 0; i < bytes; i += kGlyphSize)
      std::memcpy(p + i, block, kGlyphSize);
    return;
  }
  for (std::size_t i = 0; i + kBlockSize < bytes; i += kBlockSize)
    std::memcpy(p + i, block, kBlockSize);
  std::memcpy(p + bytes - kBlockSize, block, kBlockSize);
}

// Fills p with one whole row: the indent, the left glyph, the inner glyph
// for every column between the first and the last, the right glyph and the
// newline.
void fill_row(char* p, RowClass row, std::uint32_t columns,
              std::size_t indent) {
  std::memset(p, ' ', indent);
  p += indent;
  put_glyph(p, row, kLeft);
  fill_inner(p + kGlyphSize, row, columns - 2);
  put_glyph(p + (columns - 1) * kGlyphSize, row, kRight);
  p[columns * kGlyphSize] = '\n';
}

// Writes a row too long for the output buffer, its inner glyphs as one run.
void put_long_row(RowClass row, std::uint32_t columns, std::size_t indent) {
  std::memset(out_claim(indent), ' ', indent);
  put_text(glyph(row, kLeft));
  put_glyph(out_claim(kGlyphSize), row, kInner);
  out_repeat_last(kGlyphSize, columns - 3);
  put_text(glyph(row, kRight));
  put_newline();
}

}  // namespace

void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent) {
  const std::uint32_t last = rows - 1;
  const std::uint64_t row_size =
      indent + std::uint64_t{kGlyphSize} * columns + 1;
  if (row_size > kOutputBufferSize) {
    for (std::uint32_t r = 0; r < rows; ++r)
      put_long_row(row_class(r, last), columns, indent);
    return;
  }
  // The rows of one class are all alike: the first is built, the others
  // are copies of it.
  auto put_rows = [&](RowClass row, std::uint32_t count) {
    fill_row(out_claim(row_size), row, columns, indent);
    out_repeat_last(row_size, count - 1);
  };
  put_rows(row_class(0, last), 1);
  if (rows > 2) put_rows(row_class(1, last), rows - 2);
  put_rows(row_class(last, last), 1);
}
