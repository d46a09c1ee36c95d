#!/usr/bin/env bash
# The terminal failing under the viewer: the tmux pane killed, or the whole
# tmux server, ends the program within two seconds and without a busy loop
# (its CPU time stays small); a storm of resizes and SIGWINCH leaves the
# right page on the screen, and the viewer still takes keys.
export LC_ALL=C.UTF-8
source "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}/tests/terminal/lib.sh" ||
  { echo "FAIL: cannot read the terminal test helpers"; exit 1; }

numbered_document "$WORK/doc.txt" "Terminal faults" 200
make_viewer "$WORK/viewer" "$WORK/doc.txt"

# User plus system time of a running process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# --- The terminal closes ----------------------------------------------------
# The viewer runs under a shell that ignores the hang-up and outlives the
# pane, to write down how the viewer ended and the CPU time it used.
for ending in kill-pane kill-server; do
  rm -f "$WORK/status" "$WORK/times" "$WORK/pid"
  tm new-session -d -s "h$ending" -x 80 -y 25 \
    "trap '' HUP; sh -c 'echo \$\$ >\"$WORK/pid\"; exec \"$WORK/viewer\"'; echo \$? >\"$WORK/status\"; times >\"$WORK/times\"" ||
    fail "tmux cannot start a session"
  guard_server
  for ((i = 0; i < 200; i++)); do
    tm capture-pane -p -t "h$ending" 2>/dev/null | grep -qF "Line 23 of the test document" && break
    sleep 0.05
  done
  [ "$i" -lt 200 ] || fail "$ending: the viewer did not show its first page"
  pid=$(cat "$WORK/pid")
  before=$(date +%s%N)
  if [ "$ending" = kill-pane ]; then
    tm kill-pane -t "h$ending"
  else
    tm kill-server
  fi
  for ((i = 0; i < 40; i++)); do
    [ -s "$WORK/times" ] && break
    sleep 0.05
  done
  if [ ! -s "$WORK/times" ]; then
    ticks=$(cpu_ticks "$pid")
    kill -KILL "$pid" 2>/dev/null
    fail "$ending: the viewer still runs 2 s after its terminal closed (CPU: ${ticks:-?} ticks)"
  fi
  elapsed_ms=$((($(date +%s%N) - before) / 1000000))
  status=$(cat "$WORK/status")
  # The second line of `times`: the children's user and system time.
  read -r user system < <(sed -n 2p "$WORK/times")
  cpu_ms=$(awk -v u="$user" -v s="$system" 'function ms(t, m) {
      split(t, m, "m"); return (m[1] * 60 + m[2]) * 1000 } BEGIN { printf "%d", ms(u) + ms(s) }')
  [ "$status" = 129 ] || fail "$ending: the viewer ended with $status, not 129 (a hang-up)"
  [ "$cpu_ms" -lt 1000 ] || fail "$ending: the viewer used $cpu_ms ms of CPU: it spun"
  echo "ok: $ending ended the viewer with 129 after ${elapsed_ms} ms, ${cpu_ms} ms of CPU in all"
done

# --- A resize storm ----------------------------------------------------------
start_pane 80 25
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_text "Line 23 of the test document"
press PageDown
wait_for_line_number 45
screen_text >"$WORK/before"
pid=$(viewer_pid)
sizes=(60x20 100x30 80x24 79x25 120x50 20x5 80x25 81x26 40x40 200x60)
for ((round = 0; round < 5; round++)); do
  for size in "${sizes[@]}"; do
    tm resize-window -t t -x "${size%x*}" -y "${size#*x}"
    kill -WINCH "$pid"
  done
  for ((i = 0; i < 20; i++)); do kill -WINCH "$pid"; done
  # In the middle of the storm the viewer answers: too small a terminal
  # gets the notice.
  if [ "$round" = 2 ]; then
    tm resize-window -t t -x 60 -y 20
    wait_for_text "zine80 needs a terminal of at least 80 x 24"
  fi
done
tm resize-window -t t -x 80 -y 25
kill -WINCH "$pid"
for ((i = 0; i < 100; i++)); do
  screen_text >"$WORK/after"
  cmp -s "$WORK/before" "$WORK/after" && break
  sleep 0.05
done
if ! cmp -s "$WORK/before" "$WORK/after"; then
  diff "$WORK/before" "$WORK/after" | head -20
  fail "after the resize storm the screen is not the page it showed before"
fi
kill -0 "$pid" 2>/dev/null || fail "the viewer did not survive the resize storm"
press Down
wait_for_text "Line 46 of the test document"
[ "$(screen_row 2)" = "Line 24 of the test document" ] || fail "Down after the storm shows row 2 \"$(screen_row 2)\""
press Escape
expect_exit 0
expect_sane_terminal
echo "ok: the page survived $((5 * (${#sizes[@]} + 20))) resizes and SIGWINCH, and Down still works"
