#!/usr/bin/env bash
# The installed manual pages, read through man-db as a user reads them:
# the English page in the C and C.UTF-8 locales, the Chinese page in
# zh_CN.UTF-8.  man-db formats a page once and keeps it in /var/cache/man
# for the next reader, whatever that reader's locale, so the reads are
# made in one order and then in the other, with goboard's cached pages
# removed before each order, and every read must show its own page,
# whichever read came first.  Run it as root, which may write the cache,
# where the goboard package is installed; it fails if nothing was cached.
#
# usage: manual_pages.sh
set -u
export MANWIDTH=80
unset LC_ALL LC_MESSAGES LANGUAGE

fail() {
  echo "manual pages: $*" >&2
  exit 1
}

[ "$(id -u)" = 0 ] || fail "run me as root, so that man-db writes its cache"
man -w goboard >/dev/null 2>&1 || fail "goboard's manual page is not installed"

# The Chinese locale, from the system or else built here from the sources
# that the locales package installs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\{0,1\}8'; then
  localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" 2>/dev/null ||
    fail "no zh_CN.UTF-8 locale, and localedef cannot make one (apt-get install locales)"
  export LOCPATH=$work
fi

forget() { find /var/cache/man -name 'goboard.1*' -delete 2>/dev/null; }

# What a page must show in each locale: the English page is ASCII only,
# with no ? standing in for a character; the Chinese page has goboard's
# texts and its glyphs.
check() {
  local locale=$1 page=$2
  case $locale in
    zh_CN.UTF-8)
      for text in '************菜单**************' '请出入棋盘长度' '输入错误,请输入正数' \
          '┏ ┯ ┓' '退出状态'; do
        grep -qF -- "$text" "$page" || fail "in $locale, the page lacks $text"
      done
      ;;
    *)
      LC_ALL=C grep -q '[^ -~]' "$page" && fail "in $locale, the page is not ASCII"
      grep -qF '?' "$page" && fail "in $locale, the page shows a ?"
      grep -qF '************(menu)**************' "$page" ||
        fail "in $locale, the page lacks the menu's gloss"
      ;;
  esac
}

orders=("C C.UTF-8 zh_CN.UTF-8" "zh_CN.UTF-8 C.UTF-8 C")
for order in "${orders[@]}"; do
  forget
  n=0
  for locale in $order; do
    n=$((n + 1))
    LANG=$locale man goboard >"$work/$locale.$n" 2>"$work/err" || fail "man in $locale: $(cat "$work/err")"
    check "$locale" "$work/$locale.$n"
    cp "$work/$locale.$n" "$work/$locale.${order%% *}"
  done
  [ -n "$(find /var/cache/man -name 'goboard.1*')" ] || fail "man-db cached no page of goboard"
done

# The same text in each locale, whichever order it was read in; and the
# two English locales show one text.
for locale in C C.UTF-8 zh_CN.UTF-8; do
  cmp -s "$work/$locale.C" "$work/$locale.zh_CN.UTF-8" ||
    fail "in $locale, the page depends on which locale read it first"
done
cmp -s "$work/C.C" "$work/C.UTF-8.C" || fail "the C and C.UTF-8 locales show different pages"
echo "manual pages: the English page in C and C.UTF-8, the Chinese in zh_CN.UTF-8, in both orders"
