// Must not compile: 好 is not among the characters that goboard writes, and
// the encoder says so rather than writing wrong bytes.
#include "../src/gbk.h"

constexpr auto kUnknown = "你好"_gbk;
