# The helpers of the release's scripts, sourced by packaging/release,
# .ci/release and .ci/reproduce.

# fail MESSAGE: the script's one way to stop: MESSAGE on standard error,
# after the script's name, and a failing exit status.
fail() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# machines: the machines of packaging/machines, one a line, its comments
# left out: triplet, Debian architecture, RPM architecture, static
# tarball, static link and qemu-user, each - where there is none.
machines() {
  grep -v -e '^#' -e '^$' "$(dirname "${BASH_SOURCE[0]}")/machines"
}
