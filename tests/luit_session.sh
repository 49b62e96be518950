#!/usr/bin/env bash
# goboard as a person at a UTF-8 terminal sees it: under luit, in a tmux
# pane, with the answers typed at the prompts.  Fails unless the screen
# shows the menu, the default board and a custom board line for line, and
# 0 ends goboard with status 0.
#
# usage: luit_session.sh GOBOARD
set -u
goboard=$1
if ! command -v tmux >/dev/null || ! command -v luit >/dev/null ||
    ! [ -e /usr/share/fonts/X11/encodings/large/gbk-0.enc.gz ]; then
  echo "skipped: needs tmux, and luit (x11-utils) with xfonts-encodings"
  exit 77
fi
sock=goboard-test-$$
tmux -L "$sock" new-session -d -x 100 -y 80 \
  "luit -encoding GBK '$goboard'; echo \"goboard ended with status \$?\"; sleep 60"
trap 'tmux -L "$sock" kill-server 2>/dev/null' EXIT

screen() { tmux -L "$sock" capture-pane -p -S -200; }

# Waits until the screen has a line that is exactly $1.
wait_for() {
  for _ in $(seq 100); do
    screen | grep -qxF -- "$1" && return 0
    sleep 0.1
  done
  echo "not on the screen: '$1'"
  screen
  exit 1
}

# The screen has exactly $2 lines that are exactly $1.
count() {
  local n
  n=$(screen | grep -cxF -- "$1")
  [ "$n" = "$2" ] || { echo "'$1' is on $n lines, not $2"; screen; exit 1; }
}

indent='                    '
wait_for '************菜单**************'
wait_for '退出请输入0'
tmux -L "$sock" send-keys 1 Enter
wait_for "$indent┗┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┛"
count "$indent************默认围棋棋盘************" 1
count "$indent************规格: 19 ×19***********" 1
count "$indent┏┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┓" 1
count "$indent┠┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┨" 17

tmux -L "$sock" send-keys 2 Enter
wait_for '请出入棋盘长度:'  # tmux drops the space that ends the prompt
tmux -L "$sock" send-keys '2 3' Enter
wait_for '***自定义棋盘规格为2 ×3***'
wait_for '┗┷┷┛'
count '┏┯┯┓' 1
count '┠┼┼┨' 1
count '退出请输入0' 3

tmux -L "$sock" send-keys 0 Enter
wait_for 'goboard ended with status 0'
echo "luit session: 1 passed, 0 failed"
