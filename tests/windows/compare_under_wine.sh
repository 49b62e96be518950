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
export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wine makes its prefix on the first run; that run's chatter is no test's.
wine "$exe" </dev/null >/dev/null 2>&1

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
passed=0
failed=0
for input in "${cases[@]}"; do
  printf '%b' "$input" >"$work/in"
  "$linux" <"$work/in" >"$work/linux.out" 2>"$work/linux.err"
  linux_status=$?
  wine "$exe" <"$work/in" >"$work/wine.out" 2>"$work/wine.err"
  wine_status=$?
  if cmp -s "$work/linux.out" "$work/wine.out" && [ "$linux_status" = "$wine_status" ] &&
      { [ ! -s "$work/linux.err" ] || grep -qF -f "$work/linux.err" "$work/wine.err"; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: input '$input': status $linux_status on Linux, $wine_status under Wine"
    cmp "$work/linux.out" "$work/wine.out"
  fi
done
echo "wine: $passed passed, $failed failed"
[ "$failed" = 0 ]
