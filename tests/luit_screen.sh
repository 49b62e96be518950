# Runs goboard as a person at a UTF-8 terminal sees it: under luit, in a
# tmux pane, with answers typed at its prompts.  Sourced by the tests that
# read its screen, with goboard set to the program.  As in the program
# tests, GOBOARD_PROGRAM names another goboard to run, and the words of
# GOBOARD_PROGRAM_PREFIX a command to run it under.
goboard=${GOBOARD_PROGRAM:-$goboard}
prefix=${GOBOARD_PROGRAM_PREFIX:-}

if ! command -v tmux >/dev/null || ! command -v luit >/dev/null ||
    ! [ -e /usr/share/fonts/X11/encodings/large/gbk-0.enc.gz ]; then
  echo "skipped: needs tmux, and luit (x11-utils) with xfonts-encodings"
  exit 77
fi

# Each pane has a tmux server of its own: a new one on the socket of one
# that is still stopping would lose its client.
panes=0
sock=
trap 'stop_goboard' EXIT

stop_goboard() {
  [ -n "$sock" ] || return 0
  tmux -L "$sock" kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}

# Starts goboard in a new pane, in place of the last one.  When it ends,
# the pane says with what status.
start_goboard() {
  stop_goboard
  panes=$((panes + 1))
  sock=goboard-test-$$-$panes
  tmux -L "$sock" new-session -d -x 100 -y 80 \
    "luit -encoding GBK $prefix '$goboard'; echo \"goboard ended with status \$?\"; sleep 60"
}

# The pane's lines, its history included.  tmux drops the spaces that end
# a line.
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

# Types $1 and Enter, and waits until the screen has stopped changing.
answer() {
  local last now still=0
  last=$(screen)
  tmux -L "$sock" send-keys "$1" Enter
  for _ in $(seq 100); do
    sleep 0.1
    now=$(screen)
    if [ "$now" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 3 ] && return 0
    else
      still=0
      last=$now
    fi
  done
}
