// The two board printers.  Each writes its whole board to standard output
// and returns.

#ifndef GOBOARD_BOARD_BOARD_H_
#define GOBOARD_BOARD_BOARD_H_

// Prints the standard 19 x 19 board under its two banners.
void f1();

// Asks for a length and a width until both are positive, then prints a
// board of length + 1 rows and width + 1 columns under a size header.
void f2();

#endif  // GOBOARD_BOARD_BOARD_H_
