// Must not compile: the format's two "%d"s are given VALUES, one value too
// few or one too many, and the console says so rather than reading or
// printing past them.
#include "../src/console.h"

void put_header() { put_format("%d ×%d", VALUES); }
