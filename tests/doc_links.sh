#!/usr/bin/env bash
# Every link and picture of the Markdown documents that points into the
# repository leads somewhere: the file exists, beside the document that
# names it, and a "#part" names one of that file's headings, as GitHub
# makes a heading's anchor (lower case, punctuation dropped, spaces turned
# into hyphens).  Links to other sites are not followed.
#
# usage: doc_links.sh DOCUMENT.md...
set -u
export LC_ALL=C.UTF-8

anchors() {
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ +/, ""); print }' "$1" |
    sed 's/[A-Z]/\L&/g; s/[^[:alnum:] _-]//g; s/ /-/g'
}

failed=0
links=0
for doc in "$@"; do
  dir=$(dirname "$doc")
  while IFS= read -r target; do
    links=$((links + 1))
    file=${target%%#*}
    part=
    [[ $target == *'#'* ]] && part=${target#*#}
    path=$doc
    [ -z "$file" ] || path=$dir/$file
    if [ ! -e "$path" ]; then
      echo "$doc: $target: no file $path"
      failed=$((failed + 1))
    elif [ -n "$part" ] && ! anchors "$path" | grep -qxF "$part"; then
      echo "$doc: $target: no heading for #$part in $path"
      failed=$((failed + 1))
    fi
  done < <(awk '/^```/ { code = !code; next } !code' "$doc" |
    grep -o '](\([^)]*\))' | sed 's/^](//; s/)$//' | grep -v '^[a-z]*://')
done
echo "document links: $links checked, $failed broken"
[ "$links" -gt 0 ] && [ "$failed" = 0 ]
