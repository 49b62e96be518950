// The calls that a test running several sessions in one process needs.
// Neither the boards nor the menu include this.

#ifndef GOBOARD_CONSOLE_TESTING_H_
#define GOBOARD_CONSOLE_TESTING_H_

// Writes out what the buffer holds.
void out_flush();

// Forgets all buffered input and output.
void console_restart();

#endif  // GOBOARD_CONSOLE_TESTING_H_
