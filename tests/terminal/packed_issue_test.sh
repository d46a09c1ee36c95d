#!/usr/bin/env bash
# A packed issue runs on its own: a copy of build/zine80, alone in a folder
# of its own and started with an empty environment, so that nothing of the
# build is within its reach, shows the issue's title on its top row and
# ends with exit status 0 on Esc, drawing on standard output alone.
set -u
export LC_ALL=C.UTF-8
build=${ZINE80_BUILD:?ZINE80_BUILD must name the build folder}
work=$(mktemp -d)
socket="zine80-packed-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
trap cleanup EXIT

fail() {
  echo "packed_issue_test: $*" >&2
  if [ -s "$work/screen" ]; then
    echo "--- the screen:" >&2
    cat "$work/screen" >&2
  fi
  exit 1
}

# Polls `condition` (a command) every 0.1 s for at most `seconds`.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Standard error goes to a file: the screen is drawn on standard output (the
# terminal), which is all the viewer writes to.
# The title as the top row shows it: the issue's own title, from its block.
"$build/zine80-pack" --extract "$build/zine80" -o "$work/issue.txt" ||
  fail "cannot extract the issue of $build/zine80"
"$build/zine80-pack" --check "$work/issue.txt" >"$work/check" ||
  fail "the issue of $build/zine80 does not pass --check"
title=$(sed -n 's/^header: [pf#] ([^)]*), title: "\(.*\)" ([0-9]* columns)$/\1/p' "$work/check")
title=${title:0:79}
title=${title%"${title##*[! ]}"}  # the top row's trailing spaces are not captured
[ -n "$title" ] || fail "the issue of $build/zine80 has no title to look for"

mkdir "$work/alone"
cp "$build/zine80" "$work/alone/issue"
rm "$work/issue.txt" "$work/check"

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$work/alone" \
  "env -i TERM=\"\$TERM\" HOME=\"$work/alone\" ./issue 2>\"$work/stderr\"; echo \"exit \$?\" >\"$work/status\"; sleep 60" ||
  fail "cannot start tmux"
# Should the test be killed outright, the server ends itself and removes the
# scratch folder once the test's process is gone.
tmux -L "$socket" run-shell -b "trap '' HUP TERM; while kill -0 $$ 2>/dev/null; do sleep 1; done
  tmux -L '$socket' kill-server; rm -rf '$work' '${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket'"

top_row_shows_title() {
  tmux -L "$socket" capture-pane -p >"$work/screen" 2>/dev/null || return 1
  [ "$(head -n 1 "$work/screen")" = "$title" ]
}
wait_for 10 top_row_shows_title || fail "the top row does not show the title \"$title\""

tmux -L "$socket" send-keys Escape
wait_for 10 test -s "$work/status" || fail "the issue did not end after Esc"
status=$(cat "$work/status")
[ "$status" = "exit 0" ] || fail "the issue ended with $status after Esc, not 0"
[ ! -s "$work/stderr" ] || fail "the issue wrote to standard error: $(cat "$work/stderr")"
echo "packed_issue_test: the packed issue ran alone, showed \"$title\" and ended with 0"
