# Source this file from your shell's start-up file to make quitting Borvane with "C" (quit into
# the current directory) leave your shell in that directory:
#     . /path/to/contrib/bv9.sh
bv9() {
  local chosen
  chosen=$(mktemp "${TMPDIR:-/tmp}/bv9.XXXXXX") || return
  BV9_CHOOSEDIR="$chosen" command bv9 "$@"
  local status=$?
  if [ -s "$chosen" ]; then
    local dir
    # The sentinel keeps newlines that end the name; only the one the program added goes.
    dir=$(cat -- "$chosen"; printf x)
    dir=${dir%x}
    dir=${dir%?}
    [ -d "$dir" ] && cd -- "$dir"
  fi
  rm -f -- "$chosen"
  return $status
}
