#include <cstddef>
#include <string_view>

#include "../console.h"
#include "../gbk.h"
#include "board.h"
#include "grid.h"

namespace {

constexpr std::string_view kIndent = "                    ";
constexpr std::string_view kTitle = "************默认围棋棋盘************"_gbk;
constexpr std::string_view kSize = "************规格: 19 ×19***********"_gbk;
constexpr std::size_t kSide = 19;

static_assert(kIndent.size() == 20);
static_assert(kTitle.size() == 36 && kSize.size() == 36);

}  // namespace

void f1() {
  put_newline();
  put_text(kIndent);
  put_line(kTitle);
  put_text(kIndent);
  put_text(kSize);
  put_newline();
  put_newline();
  put_grid(kSide, kSide, kIndent.size());
}
