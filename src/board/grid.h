// The grid writer that draws both boards.

#ifndef GOBOARD_BOARD_GRID_H_
#define GOBOARD_BOARD_GRID_H_

#include <cstddef>
#include <cstdint>

// Writes a grid of intersections, rows by columns, each from 2 to 2^31,
// with indent spaces before every row and a newline after it.  The memory
// it takes does not grow with the grid: the console's buffer holds as many
// rows as fit, each kind of row (top, middle, bottom) is built in it once
// and copied, and a row longer than the buffer goes out a run of glyphs at
// a time.
void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent);

#endif  // GOBOARD_BOARD_GRID_H_
