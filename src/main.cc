// goboard: draws the grid of a Go board in box-drawing characters on a
// GBK console, from a numbered menu.

#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "console.h"
#include "gbk.h"

namespace {

// The menu goes out in one piece: five lines, each followed by an empty
// line.
constexpr std::string_view kMenu =
    "************菜单**************\n\n"
    "****请选择需要打印的围棋棋盘****\n\n"
    "打印默认棋盘请输入1\n\n"
    "打印自定义棋盘请输入2\n\n"
    "退出请输入0\n\n"_gbk;

static_assert(kMenu.size() == 123);

}  // namespace

int main() {
  for (;;) {
    put_text(kMenu);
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
