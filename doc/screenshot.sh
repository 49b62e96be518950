#!/usr/bin/env bash
# Makes the pictures of goboard's default board in doc/: each as a person
# sees it in a VTE terminal (the widget of GNOME Terminal) on a virtual X
# display, the 1 typed at the menu as a person would type it.
#
#   (no option)  doc/default-board.png: through luit, ambiguous-width
#                characters drawn wide, as the board should look.
#   --narrow     doc/narrow-board.png: the same with ambiguous-width
#                characters one column wide, as most UTF-8 terminals draw
#                them unless told otherwise.
#   --garbled    doc/garbled-board.png: without luit, the GBK bytes read as
#                UTF-8 by the terminal.
#   --short      doc/short-board.png: through luit, drawn wide, in an
#                80 x 24 window, which scrolls the top of the board away.
#   --xterm      doc/crosses-board.png: through luit in xterm instead,
#                given two columns for each ambiguous-width character
#                (-cjk_width) and a CJK font, which draws each box glyph
#                from the font: the lines break at every glyph.  xterm's
#                text cannot be read back, so the 1 is typed (by xdotool)
#                a second after the window appears, and the picture taken
#                two seconds later.
#
# It installs nothing: when a package is missing it names it and fails.
#
# usage: doc/screenshot.sh [--narrow|--garbled|--short|--xterm] [GOBOARD]
set -euo pipefail
cd "$(dirname "$0")/.."
width=2
luit=yes
rows=46
picture=doc/default-board.png
case "${1:-}" in
--narrow) width=1 picture=doc/narrow-board.png ;;
--garbled) width=1 luit=no picture=doc/garbled-board.png ;;
--short) rows=24 picture=doc/short-board.png ;;
--xterm) picture=doc/crosses-board.png ;;
esac
terminal=vte
[ "${1:-}" = --xterm ] && terminal=xterm
case "${1:-}" in --*) shift ;; esac
goboard=$(realpath "${1:-build/release/goboard}")
[ -x "$goboard" ] || { echo "screenshot.sh: no program at $goboard" >&2; exit 1; }

packages=(xvfb python3-gi gir1.2-vte-2.91 x11-utils xfonts-encodings fonts-dejavu-core
  fonts-arphic-uming)
[ "$terminal" = vte ] || packages+=(xterm xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "screenshot.sh: missing packages: ${missing[*]}" >&2
  echo "install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

# Xvfb picks a display that is free and writes its number to descriptor 3.
display=$(mktemp)
Xvfb -displayfd 3 -screen 0 1200x1200x24 -nolisten tcp 3>"$display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$display"' EXIT
for _ in $(seq 50); do
  [ -s "$display" ] && break
  sleep 0.1
done
[ -s "$display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$display")

if [ "$terminal" = xterm ]; then
  LC_ALL=C.UTF-8 xterm -xrm 'XTerm*allowSendEvents: true' -geometry 80x46+0+0 -cjk_width \
    -fa 'DejaVu Sans Mono' -fs 12 -fd 'AR PL UMing CN' -bg white -fg black \
    -e luit -encoding GBK "$goboard" &
  xterm=$!
  trap 'kill $xterm $xvfb 2>/dev/null; rm -f "$display"' EXIT
  window=$(timeout 20 xdotool search --sync --pid "$xterm" | head -n 1)
  sleep 1
  xdotool type --window "$window" 1 2>/dev/null
  xdotool key --window "$window" Return 2>/dev/null
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Debian's own python3 is the one that python3-gi serves.
  /usr/bin/python3 - "$picture" "$WIDTH" "$HEIGHT" <<'EOF'
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk

picture, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, 0, width,
                           height).savev(picture, "png", [], [])
EOF
  echo "wrote $picture"
  exit 0
fi

# Debian's own python3 is the one that python3-gi serves.
LC_ALL=C.UTF-8 /usr/bin/python3 - "$goboard" "$width" "$picture" "$luit" "$rows" <<'EOF'
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("Vte", "2.91")
from gi.repository import Gdk, GLib, Gtk, Pango, Vte

goboard, width, picture = sys.argv[1], int(sys.argv[2]), sys.argv[3]
command = ["luit", "-encoding", "GBK", goboard] if sys.argv[4] == "yes" else [goboard]
rows = int(sys.argv[5])

terminal = Vte.Terminal()
terminal.set_font(Pango.FontDescription("DejaVu Sans Mono 12"))
# On a GBK console the box glyphs, which Unicode calls ambiguous in width,
# take two columns; VTE then draws each across both, and the lines meet.
terminal.set_cjk_ambiguous_width(width)
terminal.set_colors(Gdk.RGBA(0, 0, 0, 1), Gdk.RGBA(1, 1, 1, 1), None)
terminal.set_cursor_blink_mode(Vte.CursorBlinkMode.OFF)
terminal.set_size(80, rows)
window = Gtk.Window(title="goboard")
window.add(terminal)
window.show_all()

terminal.spawn_async(Vte.PtyFlags.DEFAULT, None, command,
                     ["LC_ALL=C.UTF-8", "TERM=xterm-256color"], GLib.SpawnFlags.SEARCH_PATH,
                     None, None, -1, None, None)

# PyGObject always asks VTE for the attributes of the text too, which VTE
# 0.70 warns of; that one warning says nothing about the picture.
def vte_log(domain, level, message):
    if "Passing a GArray" not in message:
        GLib.log_default_handler(domain, level, message)

GLib.log_set_handler("VTE", GLib.LogLevelFlags.LEVEL_WARNING, vte_log)

# VTE 0.72 and later (Debian 13) read the text back by format; the older
# calls give nothing there.
def text_range(start_row, end_row):
    if hasattr(terminal, "get_text_range_format"):
        return terminal.get_text_range_format(Vte.Format.TEXT, start_row, 0, end_row, 80)[0]
    return terminal.get_text_range(start_row, 0, end_row, 80, None, None)[0]

def text():
    return text_range(0, terminal.get_cursor_position()[1]) or ""

# Each step waits for what a person would wait for: the menu before the 1,
# the menu after the board before the picture.  The menu's last line is the
# one that ends in 0, even when the terminal cannot read its Chinese.  The
# whole of what has scrolled by is counted, as the window may be too short
# to hold both menus.
def menus():
    lines = text().splitlines()
    return sum(1 for line in lines if line.rstrip().endswith("0"))

steps = [(1, lambda: terminal.feed_child(b"1\r")),
         (2, lambda: GLib.timeout_add(300, snap))]
failed = []

def snap():
    gdk_window = terminal.get_window()
    pixbuf = Gdk.pixbuf_get_from_window(gdk_window, 0, 0, gdk_window.get_width(),
                                        gdk_window.get_height())
    pixbuf.savev(picture, "png", [], [])
    terminal.feed_child(b"0\r")
    Gtk.main_quit()
    return False

def poll():
    if steps and menus() >= steps[0][0]:
        steps.pop(0)[1]()
    return bool(steps)

def give_up():
    failed.append(True)
    Gtk.main_quit()
    return False

GLib.timeout_add(100, poll)
GLib.timeout_add_seconds(20, give_up)
Gtk.main()
if failed:
    sys.exit("screenshot.sh: goboard did not show its board in time:\n" + text())
EOF
echo "wrote $picture"
