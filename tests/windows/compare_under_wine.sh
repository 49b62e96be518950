#!/usr/bin/env bash
# Runs the same input scripts through the Linux goboard and through
# goboard.exe under Wine, and fails unless both write the same bytes and
# end with the same status.
#
# usage: compare_under_wine.sh LINUX_GOBOARD GOBOARD_EXE
set -u
linux=$1
exe=$2
export WINEDEBUG=-all
work=$(mktemp -d)
# A prefix of Wine's own, unless one is given, is some 700 MB: it goes
# with the work folder, once its server has stopped.
own_server=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$work/wine
  own_server=yes
fi
mkdir -p "$WINEPREFIX"
# One server serves every run of the comparison.  A server left to stop
# when its last program ends can refuse the wine that starts as it stops,
# which then writes "wine client error:0: recvmsg: Connection reset by
# peer" and ends with status 1 before goboard.exe has run.  And the
# programs that Wine starts beside a new server (winedevice.exe and the
# like) write to the standard error of the wine that started them, a
# crash report among it: here that is the first run, whose output is
# discarded.  The server is the script's to stop if it started it or the
# prefix is its own; a caller's that was already running is the caller's.
wineserver -p && own_server=yes
cleanup() {
  if [ -n "$own_server" ]; then
    wineserver -k
    wineserver -w
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Wine makes its prefix on the first run; that run's chatter is no test's.
wine "$exe" </dev/null >/dev/null 2>&1

passed=0
failed=0
again=0

# Wine now and then fails to start a program at all, most often on a
# loaded machine: wine ends with status 1 having written nothing (3 of
# 566 whole comparisons, six at once, at a load average of 25 to 46).
# goboard.exe writes the menu or a diagnostic in every case here before
# it can end, so a run that wrote nothing is made again, twice at most,
# and counted below; a goboard.exe that is silent three times still fails.
# wine_silent STATUS [OUT]: whether the Wine side ended with STATUS,
# writing nothing to its standard error, nor to OUT if that is given.
wine_silent() {
  [ "$1" != 0 ] && [ ! -s "$work/wine.err" ] && { [ -z "${2:-}" ] || [ ! -s "$2" ]; } || return 1
  again=$((again + 1))
}

# failure WHAT LINUX_STATUS WINE_STATUS: counts a case the two builds do
# not agree on, and shows each one's status and standard error.
failure() {
  failed=$((failed + 1))
  echo "FAILED: $1"
  echo "  Linux: status $2, standard error:"
  sed 's/^/    /' "$work/linux.err"
  echo "  Wine: status $3, standard error:"
  sed 's/^/    /' "$work/wine.err"
}

# compare WHAT LINUX_INPUT WINE_INPUT: runs the Linux build and goboard.exe
# with standard input as each redirection says ("<FILE", "<&-" or "0>FILE")
# and counts whether they agree.
compare() {
  local what=$1 linux_status wine_status
  eval "\"\$linux\" $2 >\"\$work/linux.out\" 2>\"\$work/linux.err\""
  linux_status=$?
  for _ in 1 2 3; do
    eval "wine \"\$exe\" $3 >\"\$work/wine.out\" 2>\"\$work/wine.err\""
    wine_status=$?
    wine_silent "$wine_status" "$work/wine.out" || break
  done
  if cmp -s "$work/linux.out" "$work/wine.out" && [ "$linux_status" = "$wine_status" ] &&
      { [ ! -s "$work/linux.err" ] || grep -qF -f "$work/linux.err" "$work/wine.err"; }; then
    passed=$((passed + 1))
  else
    failure "$what" "$linux_status" "$wine_status"
    cmp "$work/linux.out" "$work/wine.out"
  fi
}

cases=(
  '1\n0\n'
  ''
  '0\n'
  '1 1 0'
  '3\n10\n-1\n0\n'
  '+1\r\n01\r\n0\r\n'
  'abc 1\n1abc\n0\n'
  '4294967297\n0\n'
  '2\n2 3\n0\n'
  '2\n1 1\n2\n18 18\n0\n'
  '2\n0 5\n5 -1\nx\n7\n1 2\n0\n'
  '2\n5\n'
  '2\n'
  '2\n300 200\n1\n2\n2 300\n0\n'
  '2\n3 200000\n0\n'
  '\xc4\xe3\n\x80\n0\n'
)
for input in "${cases[@]}"; do
  printf '%b' "$input" >"$work/in"
  compare "input '$input'" '<"$work/in"' '<"$work/in"'
done

# Standard input in text mode ends at a Ctrl-Z on Windows, in a pipe or a
# file as at the console: goboard.exe reads what comes before it, as the
# Linux build reads the input cut there.
printf '1\n\x1a\n1\n0\n' >"$work/in"
printf '1\n' >"$work/cut"
compare "input '1\\n^Z\\n1\\n0\\n'" '<"$work/cut"' '<"$work/in"'

# No standard input at all is no input; one open for writing only is a
# read error.
compare "closed standard input" '<&-' '<&-'
: >"$work/write-only"
compare "standard input open for writing" '0>"$work/write-only"' '0>"$work/write-only"'

# A failed write ends both builds alike, with the same diagnostic: a full
# disk, and a pipe whose reader goes away (Linux with SIGPIPE ignored, since
# Windows has no SIGPIPE), at once or while goboard waits for room in the
# pipe.
# fails_alike WHAT OUTPUT: runs both on a large board with standard output
# as OUTPUT says ("full", "pipe", or "late" for a reader that lets the pipe
# fill first), and counts whether they agree.
fails_alike() {
  local what=$1 linux_status wine_status pause=0
  printf '2\n3000 3000\n0\n' >"$work/in"
  [ "$2" = late ] && pause=0.2
  if [ "$2" = full ]; then
    "$linux" <"$work/in" >/dev/full 2>"$work/linux.err"
    linux_status=$?
    for _ in 1 2 3; do
      wine "$exe" <"$work/in" >/dev/full 2>"$work/wine.err"
      wine_status=$?
      wine_silent "$wine_status" || break
    done
  else
    (trap '' PIPE; "$linux" <"$work/in" 2>"$work/linux.err" |
      { sleep "$pause"; head -c 1000 >/dev/null; }
      exit "${PIPESTATUS[0]}")
    linux_status=$?
    for _ in 1 2 3; do
      (wine "$exe" <"$work/in" 2>"$work/wine.err" |
        { sleep "$pause"; head -c 1000 >/dev/null; }
        exit "${PIPESTATUS[0]}")
      wine_status=$?
      wine_silent "$wine_status" || break
    done
  fi
  # Standard error is in text mode on Windows, where a line ends in CR LF.
  if [ "$linux_status" = "$wine_status" ] && [ -s "$work/linux.err" ] &&
      tr -d '\r' <"$work/wine.err" | cmp -s "$work/linux.err" -; then
    passed=$((passed + 1))
  else
    failure "$what" "$linux_status" "$wine_status"
  fi
}
fails_alike "a full disk" full
# Which of its errors Windows gives for a reader that went depends on when
# it went, so each way is tried often enough that a flake shows.
for run in $(seq 15); do
  fails_alike "a reader that goes away (run $run)" pipe
  fails_alike "a reader that goes away while goboard waits (run $run)" late
done

[ "$again" = 0 ] || echo "wine: $again runs ended with nothing written, as when Wine starts no program, and were made again"
echo "wine: $passed passed, $failed failed"
[ "$failed" = 0 ]
