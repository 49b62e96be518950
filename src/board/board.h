// The two board printers, one for each board that the menu offers.  Their
// names are the program's own and stay as they are: f1 is the default
// board (menu choice 1) and f2 the custom board (menu choice 2).  Each
// writes its whole board to standard output and returns.

#ifndef GOBOARD_BOARD_BOARD_H_
#define GOBOARD_BOARD_BOARD_H_

// Prints the standard 19 x 19 board under its two banners.
void f1();

// Asks for a length and a width until both are positive, then prints a
// board of length + 1 rows and width + 1 columns under a size header.
void f2();

#endif  // GOBOARD_BOARD_BOARD_H_
