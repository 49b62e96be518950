// The console's hook for a test that runs several sessions in one process.
// Neither the boards nor the menu include this.

#ifndef GOBOARD_CONSOLE_TESTING_H_
#define GOBOARD_CONSOLE_TESTING_H_

// Forgets all buffered input and output.
void console_restart();

#endif  // GOBOARD_CONSOLE_TESTING_H_
