# Sourced by the bench scripts.  need COMMAND PACKAGE...: says which
# Debian packages to install and exits with status 2 unless each COMMAND
# is on the PATH.  The scripts that measure install nothing themselves.
missing=()
need() {
  command -v "$1" >/dev/null || missing+=("$2")
}
need_done() {
  if ((${#missing[@]})); then
    echo "$(basename "$0"): missing; install with: apt-get install ${missing[*]}" >&2
    exit 2
  fi
}
