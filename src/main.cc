// goboard: draws the grid of a Go board in box-drawing characters on a
// GBK console, from a numbered menu.

#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "console.h"
#include "gbk.h"
#include "text.h"

namespace {

// The menu's texts end in newlines of their own, and each is written as a
// line, so an empty line follows each.
constexpr std::string_view kMenuTexts[] = {
    "************菜单**************\n"_gbk,
    "****请选择需要打印的围棋棋盘****\n"_gbk,
    "打印默认棋盘请输入1\n"_gbk,
    "打印自定义棋盘请输入2\n"_gbk,
    "退出请输入0\n"_gbk,
};
constexpr auto kMenu = join<joined_size(kMenuTexts, "\n")>(kMenuTexts, "\n");

static_assert(kMenu.size() == 123);

}  // namespace

int main() {
  for (;;) {
    put_text(view(kMenu));
    std::int32_t choice;
    Read r = read_int(choice);
    if (r == Read::kEnd) quit(0);
    if (r != Read::kNumber) continue;  // the menu again, without a word
    if (choice == 1)
      f1();
    else if (choice == 2)
      f2();
    else if (choice == 0)
      quit(0);
  }
}
