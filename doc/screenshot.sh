#!/usr/bin/env bash
# Makes doc/default-board.png: goboard's default board as a person sees it
# in xterm, through luit, with the box glyphs two columns wide, on a virtual X display.  The 1 is typed at the menu as a person
# would type it.
#
# With --narrow, it makes doc/narrow-board.png instead: the same in an
# xterm that draws the box glyphs one column wide, as most UTF-8 terminals
# do unless told otherwise.
#
# usage: doc/screenshot.sh [--narrow] [GOBOARD]
set -euo pipefail
cd "$(dirname "$0")/.."
width=(-cjk_width)
picture=doc/default-board.png
if [ "${1:-}" = --narrow ]; then
  width=()
  picture=doc/narrow-board.png
  shift
fi
goboard=$(realpath "${1:-build/release/goboard}")
packages=(xvfb xterm x11-utils xfonts-encodings fonts-dejavu-core fonts-arphic-uming xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

export DISPLAY=:77
Xvfb "$DISPLAY" -screen 0 1200x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1

# -cjk_width makes the box-drawing glyphs, East Asian ambiguous width, two
# columns wide, as on a GBK console, and -fd draws those two columns from a
# CJK font whose box glyphs are full width, so that the lines meet.  xdotool
# types by sent events, which xterm takes only when told to.
xterm -geometry 80x46+0+0 "${width[@]}" -fa 'DejaVu Sans Mono' -fd 'AR PL UMing CN' -fs 12 \
  -xrm 'XTerm*allowSendEvents: true' -bg white -fg black -title goboard -e luit -encoding GBK "$goboard" &
for _ in $(seq 50); do
  window=$(xdotool search --name '^goboard$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
sleep 1
xdotool type --window "$window" --delay 150 '1'
xdotool key --window "$window" Return
sleep 1
import -window "$window" "$picture"
# The 0 ends goboard, and the window with it.
xdotool type --window "$window" '0'
xdotool key --window "$window" Return 2>/dev/null || true
echo "wrote $picture"
