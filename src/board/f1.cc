#include <cstddef>
#include <string_view>

#include "../console.h"
#include "../gbk.h"
#include "../text.h"
#include "board.h"
#include "grid.h"

namespace {

constexpr std::string_view kIndent = "                    ";
constexpr std::string_view kTitle = "************默认围棋棋盘************"_gbk;
constexpr std::string_view kSize = "************规格: 19 ×19***********"_gbk;
constexpr std::size_t kSide = 19;

static_assert(kIndent.size() == 20);
static_assert(kTitle.size() == 36 && kSize.size() == 36);

// An empty line below the user's answer, the two banners, and an empty
// line above the board.
constexpr std::string_view kBannerLines[] = {
    "\n", kIndent, kTitle, "\n", kIndent, kSize, "\n", "\n",
};
constexpr auto kBanners = join<joined_size(kBannerLines)>(kBannerLines);

}  // namespace

void f1() {
  put_text(view(kBanners));
  put_grid(kSide, kSide, kIndent.size());
}
