# Shared by the real-terminal tests (sourced). Each test runs the viewer in a
# shell inside an 80 x 25 tmux pane on a tmux server of its own, types keys
# with send-keys and reads the screen back with capture-pane. The server and
# the scratch folder go away when the test ends, however it ends.
set -u

: "${ZINE80_BUILD:?ZINE80_BUILD must name the build folder}"
: "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}"

HERE="$ZINE80_SOURCE/tests/terminal"
VIEWER="$ZINE80_BUILD/zine80"
TEST_NAME="$(basename "$0" .sh)"

if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed (scripts/test-deps.sh installs it)"
  exit 0
fi
if [ ! -x "$VIEWER" ]; then
  echo "FAIL: $VIEWER is missing; build it first (cmake --build $ZINE80_BUILD)"
  exit 1
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "FAIL: python3 is needed by the document helper $HERE/document_block.py"
  exit 1
fi

SOCKET="zine80-$TEST_NAME-$$"
WORK="$(mktemp -d -t "zine80-$TEST_NAME-XXXXXX")"

# Where tmux keeps the server's socket, which a killed server leaves behind.
SOCKET_PATH="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"

cleanup() {
  tmux -L "$SOCKET" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
  rm -f "$SOCKET_PATH"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tm() { tmux -L "$SOCKET" "$@"; }

# A test killed outright (a timeout's SIGKILL, which no trap sees) would
# leave its tmux server, the programs in its panes and the scratch folder
# behind: a job of the server's own ends the server and removes the folder
# once the test's process is gone. Called after each new session.
guard_server() {
  tm run-shell -b "trap '' HUP TERM; while kill -0 $$ 2>/dev/null; do sleep 1; done
    tmux -L '$SOCKET' kill-server; rm -rf '$WORK' '$SOCKET_PATH'"
}

screen_text() { tm capture-pane -p -t t; }
# The screen with the SGR sequences of each cell's colours and attributes.
screen_escapes() { tm capture-pane -p -e -t t; }
# Line n (1-based) of the screen.
screen_row() { screen_text | sed -n "${1}p"; }
screen_escapes_row() { screen_escapes | sed -n "${1}p"; }
# A pane variable of tmux, e.g. alternate_on or cursor_flag.
pane_var() { tm display -p -t t "#{$1}"; }

fail() {
  echo "FAIL [$TEST_NAME]: $*"
  echo "--- the pane shows ---"
  screen_text 2>/dev/null
  exit 1
}

# Starts a plain shell (prompt "sh> ") in a pane of cols x rows, 80 x 25 by
# default, with TERM=xterm-256color and nothing else from our environment.
start_pane() {
  local cols="${1:-80}" rows="${2:-25}"
  printf 'set -g status off\nset -g escape-time 10\nset -g history-limit 100\n' \
    >"$WORK/tmux.conf"
  tm -f "$WORK/tmux.conf" new-session -d -s t -x "$cols" -y "$rows" \
    "env -i PATH='$PATH' HOME='$WORK' HISTFILE=/dev/null TERM=xterm-256color PS1='sh> ' bash --norc --noprofile" \
    || fail "tmux cannot start a session"
  guard_server
  wait_for_text "sh>"
  [ "$(pane_var pane_width)x$(pane_var pane_height)" = "${cols}x${rows}" ] \
    || fail "the pane is $(pane_var pane_width)x$(pane_var pane_height), not ${cols}x${rows}"
}

# Types a command line into the pane's shell.
run_in_pane() {
  tm send-keys -t t -l "$*"
  tm send-keys -t t Enter
}

# Clears the pane's screen and waits until only the prompt is left, so that
# nothing of an earlier run can be taken for the next one's.
screen_is_prompt_only() { [ "$(screen_text | grep -c .)" = 1 ] && screen_text | grep -qx 'sh>'; }
clear_pane() {
  run_in_pane "clear"
  poll_for 10 screen_is_prompt_only
  [ "$(screen_text | grep -c .)" = 1 ] || fail "the screen did not clear"
  tm clear-history -t t
}

# Named keys as tmux knows them (Escape, Down, C-c, ...).
press() { tm send-keys -t t "$@"; }

# True once `command...` succeeds, polling every 50 ms for at most $1 seconds.
poll_for() {
  local limit="$1" i
  shift
  for ((i = 0; i < limit * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

screen_has_text() { screen_text | grep -qF -- "$1"; }
screen_has_line() { screen_text | grep -qxE -- "$1"; }
pane_var_is() { [ "$(pane_var "$1")" = "$2" ]; }

# Waits (up to $2 seconds, 10 by default) until the screen shows the text.
wait_for_text() {
  poll_for "${2:-10}" screen_has_text "$1" ||
    fail "the screen did not show \"$1\" within ${2:-10}s"
}

# Waits until a whole line of the screen matches the extended regex $1.
wait_for_line() {
  poll_for "${2:-10}" screen_has_line "$1" ||
    fail "no line of the screen matched /$1/ within ${2:-10}s"
}

# Waits until a pane variable has a value.
wait_for_var() {
  poll_for "${3:-10}" pane_var_is "$1" "$2" ||
    fail "#{$1} did not become $2 within ${3:-10}s (it is $(pane_var "$1"))"
}

# Runs the viewer (with its arguments) in the pane so that, when it ends, the
# shell prints "rc=<exit code>"; its process id lands in $WORK/pid.
run_viewer() {
  run_in_pane "sh -c 'echo \$\$ >\"$WORK/pid\"; exec \"\$0\" \"\$@\"' $*; echo \"rc=\$?\""
}

# Waits for the viewer's first screen: the alternate screen is on.
wait_for_viewer() { wait_for_var alternate_on 1; }

viewer_pid() { cat "$WORK/pid"; }

# Waits for the end line and checks the exit code. The line must stand alone:
# the command line typed into the pane holds "rc=" too.
expect_exit() {
  wait_for_line 'rc=[0-9]+'
  local rc
  rc="$(screen_text | grep -xE 'rc=[0-9]+' | tail -1)"
  [ "$rc" = "rc=$1" ] || fail "the viewer ended with $rc, not rc=$1"
}

# The terminal is given back as it was: the normal screen, the cursor shown,
# auto-wrap on, and the shell's terminal settings in cooked mode again.
expect_sane_terminal() {
  [ "$(pane_var alternate_on)" = 0 ] || fail "the alternate screen is still on"
  [ "$(pane_var cursor_flag)" = 1 ] || fail "the cursor is still hidden"
  [ "$(pane_var wrap_flag)" = 1 ] || fail "auto-wrap is still off"
  run_in_pane "stty -a | tr ' ' '\\n' | grep -xE 'icanon|echo|isig|icrnl|opost' | sort | tr '\\n' ' '; echo '<modes'"
  wait_for_line '([a-z]+ )*<modes'
  screen_text | grep -qxF "echo icanon icrnl isig opost <modes" \
    || fail "the terminal is not in cooked mode again"
}

# Writes a copy of the viewer that carries the document in file $2 (line
# feeds become CRs) as $1.
make_viewer() {
  python3 "$HERE/document_block.py" patch "$VIEWER" "$1" "$2" || fail "cannot patch the viewer"
}

# A document file $1: the title line "$4$2" ($4 is p, f or #, the default),
# then $3 lines "Line N of the test document".
numbered_document() {
  local file="$1" title="$2" count="$3" kind="${4:-#}" i
  {
    echo "$kind$title"
    for ((i = 1; i <= count; i++)); do echo "Line $i of the test document"; done
  } >"$file"
}

# The line number in columns 76..79 of the status row (counted in
# characters: the help bar holds arrows).
status_line_number() {
  local LC_ALL=C.UTF-8 row
  row="$(screen_row 25)"
  printf '%s' "${row:75:4}"
}
line_number_is() { [ "$(status_line_number)" = "$(printf '%4d' "$1")" ]; }

# Waits (up to $2 seconds, 10 by default) until the status row's line number
# reads $1: then the whole frame has arrived, since the status row is drawn
# last.
wait_for_line_number() {
  poll_for "${2:-10}" line_number_is "$1" ||
    fail "the status row's line number reads \"$(status_line_number)\", not $1"
}

# Waits until the viewer has read every key typed so far: a mark written
# onto its terminal behind its back goes at the repaint that a Ctrl-L, typed
# after those keys, asks for (the viewer reads its keys in order, and Ctrl-L
# does nothing else, also while the small-terminal notice is up).
wait_for_keys_taken() {
  printf '\033[1;1H#taken?#' >"$(pane_var pane_tty)" || fail "cannot write to the pane's terminal"
  wait_for_text "#taken?#"
  press C-l
  poll_for 10 eval '! screen_has_text "#taken?#"' || fail "the viewer did not take the keys typed"
}

# Waits (up to $1 seconds, 10 by default) for the help bar on the status row:
# a dialogue, a print run or a question has ended.
wait_for_help_bar() { wait_for_text '"P"rint, "F"ind' "${1:-10}"; }
