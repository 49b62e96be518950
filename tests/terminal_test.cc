// goboard at a terminal, as a person uses it: what is on the screen before
// each answer is typed.  That a terminal gets a large board's bytes
// unchanged is one of the kinds of output in output_kinds_test.cc, and a
// terminal that hangs up is the end of the input in end_of_input_test.cc.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "expected.h"
#include "program.h"

namespace {

// The terminal shows each newline as CR LF.
std::string on_screen(std::string text) {
  std::string s;
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

class Terminal : public testing::Test {
 protected:
  // Starts goboard on a new terminal, which echoes what is typed and shows
  // newlines as CR LF.
  void start() {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) exec_program();
  }

  int exit_status() {
    int status;
    if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  // Reads the screen until it ends with text, or fails after a while.
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screen_.size() < text.size() ||
           screen_.compare(screen_.size() - text.size(), text.size(), text) !=
               0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      screen_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

TEST_F(Terminal, TimedMenuIsShownBeforeTypingAndZeroQuits) {
  start();
  const std::string menu_shown = on_screen(menu());
  ASSERT_TRUE(wait_for(menu_shown)) << screen_;
  EXPECT_EQ(screen_, menu_shown);

  // The typed 1 is echoed, then the board and the menu follow.
  type("1\r");
  ASSERT_TRUE(
      wait_for(menu_shown + "1\r\n" + on_screen(default_board() + menu())));

  type("2\r");
  ASSERT_TRUE(wait_for(on_screen(to_gbk(text::kLengthPrompt))));
  type("1\r");
  ASSERT_TRUE(wait_for(on_screen(to_gbk(text::kWidthPrompt))));
  type("1\r");
  ASSERT_TRUE(
      wait_for(on_screen(dialogue::header(1, 1) + grid(2, 2, 0) + menu())));

  type("0\r");
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
