#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../console.h"
#include "../gbk.h"
#include "board.h"
#include "grid.h"

namespace {

// An empty line below the user's answer, the two banners indented like
// the board, and an empty line above the board.
constexpr std::string_view kBanners =
    "\n"
    "                    ************默认围棋棋盘************\n"
    "                    ************规格: 19 ×19***********\n"
    "\n"_gbk;
constexpr std::size_t kIndent = 20;
constexpr std::uint32_t kSide = 19;

static_assert(kBanners.size() == 1 + 2 * (kIndent + 36 + 1) + 1);

}  // namespace

void f1() {
  put_text(kBanners);
  put_grid(kSide, kSide, kIndent);
}
