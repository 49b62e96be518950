// The grid writer that draws both boards.

#ifndef GOBOARD_BOARD_GRID_H_
#define GOBOARD_BOARD_GRID_H_

#include <cstddef>
#include <cstdint>

// Writes a grid of intersections, rows by columns, each from 2 to 2^31,
// with indent spaces before every row and a newline after it.  The grid is
// streamed: no more than one row, and no more than a buffer of a row, is held
// at a time.
void put_grid(std::uint32_t rows, std::uint32_t columns, std::size_t indent);

#endif  // GOBOARD_BOARD_GRID_H_
