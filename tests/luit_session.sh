#!/usr/bin/env bash
# goboard as a person at a UTF-8 terminal sees it, under luit in a tmux
# pane.  Fails unless the screen shows the menu, the default board and a
# custom board line for line, and 0 ends goboard with status 0.
#
# usage: luit_session.sh GOBOARD
set -u
goboard=$1
. "$(dirname "$0")/luit_screen.sh"

# The screen has exactly $2 lines that are exactly $1.
count() {
  local n
  n=$(screen | grep -cxF -- "$1")
  [ "$n" = "$2" ] || { echo "'$1' is on $n lines, not $2"; screen; exit 1; }
}

start_goboard
indent='                    '
wait_for '************菜单**************'
wait_for '退出请输入0'
answer 1
wait_for "$indent┗┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┷┛"
count "$indent************默认围棋棋盘************" 1
count "$indent************规格: 19 ×19***********" 1
count "$indent┏┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┯┓" 1
count "$indent┠┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┼┨" 17

answer 2
wait_for '请出入棋盘长度:'
answer '2 3'
wait_for '***自定义棋盘规格为2 ×3***'
wait_for '┗┷┷┛'
count '┏┯┯┓' 1
count '┠┼┼┨' 1
count '退出请输入0' 3

answer 0
wait_for 'goboard ended with status 0'
echo "luit session: 1 passed, 0 failed"
