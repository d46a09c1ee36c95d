#!/usr/bin/env bash
# LPT1 failing under the viewer in a real terminal (ZINE80_PRINTER names it):
#  - a FIFO that nobody reads: the printer is not ready, at once;
#  - a FIFO whose reader takes nothing: printing waits without spinning, Esc
#    still cancels it, and SIGTERM still gives the terminal back;
#  - /dev/full, and a FIFO whose reader goes away: every write fails, the
#    bytes are lost without a word, as on a PC, and the print runs to its end.
# After each the help bar is back and the viewer goes on taking keys.
export LC_ALL=C.UTF-8
source "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}/tests/terminal/lib.sh" ||
  { echo "FAIL: cannot read the terminal test helpers"; exit 1; }

numbered_document "$WORK/doc.txt" "Printer faults" 1500 p
make_viewer "$WORK/viewer" "$WORK/doc.txt"
mkfifo "$WORK/lp"
HOLDER=""
trap 'stop_holder; cleanup' EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# Holds the FIFO open for reading with a 4 KB pipe, reading nothing; or,
# with "then-close", reads 100 bytes and goes away. The reader is not a
# child of this shell (its pid is in $HOLDER), so that no wait of the shell
# for its own commands can come to wait for it.
hold_fifo() {
  rm -f "$WORK/lp.held"
  (
    python3 - "$WORK/lp" "$1" <<'EOF' &
import fcntl, os, select, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
open(sys.argv[1] + ".held", "w").close()
if sys.argv[2] == "then-close":
    got = 0
    until = time.time() + 60
    while got < 100 and time.time() < until:
        select.select([fd], [], [], 0.05)
        try:
            got += len(os.read(fd, 100 - got))
        except BlockingIOError:
            pass
        time.sleep(0.01)
    os.close(fd)
else:
    time.sleep(120)
EOF
    echo $! >"$WORK/lp.holder"
  )
  for ((i = 0; i < 200; i++)); do
    [ -e "$WORK/lp.held" ] && break
    sleep 0.05
  done
  [ -e "$WORK/lp.held" ] || fail "the FIFO's reader did not start"
  HOLDER=$(cat "$WORK/lp.holder")
}

# Ends the reader; or tells whether it has gone away by itself.
stop_holder() { [ -n "$HOLDER" ] && kill "$HOLDER" 2>/dev/null; }
holder_gone() { ! kill -0 "$HOLDER" 2>/dev/null; }

# P, the page length offered, no pause: the print starts.
start_print() {
  press p
  wait_for_text "Printing page length:"
  press Enter
  wait_for_text "Pause after each page ? (Y/N)"
  press n
}

start_pane
# One shell for every case, with the printer's path.
run_in_pane "export ZINE80_PRINTER='$WORK/lp'"

# --- Nobody reads the FIFO ---------------------------------------------------
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
press p
wait_for_text "PRINTER NOT READY" 5
wait_for_help_bar
press Escape
expect_exit 0
echo "ok: a FIFO that nobody reads is a printer that is not ready"

# --- The reader takes nothing: Esc cancels ------------------------------------
clear_pane
hold_fifo hold
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
pid=$(viewer_pid)
start_print
wait_for_text "PRINTING (press Esc to cancel)"
# The 4 KB pipe is full at once; the viewer now waits on its write.
sleep 1
t0=$(cpu_ticks "$pid")
sleep 2
t1=$(cpu_ticks "$pid")
[ $((t1 - t0)) -lt 50 ] || fail "waiting on a full printer used $((t1 - t0)) ticks of CPU in 2 s: it spins"
press Escape
esc_at=$(date +%s%N)
wait_for_help_bar 10
esc_ms=$((($(date +%s%N) - esc_at) / 1000000))
screen_text | grep -qF "PRINTING" && fail "the printing banner stayed after Esc"
press PageDown
wait_for_text "Line 45 of the test document"
press Escape
expect_exit 0
stop_holder
echo "ok: a printer that takes nothing: no spinning ($((t1 - t0)) ticks in 2 s), Esc cancelled in $esc_ms ms"

# --- The reader takes nothing: SIGTERM ---------------------------------------
clear_pane
hold_fifo hold
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
start_print
wait_for_text "PRINTING (press Esc to cancel)"
sleep 1
kill -TERM "$(viewer_pid)"
expect_exit 143
expect_sane_terminal
stop_holder
echo "ok: SIGTERM during a blocked print gives the terminal back"

# --- Every write fails ----------------------------------------------------
for printer in /dev/full reader-goes; do
  clear_pane
  if [ "$printer" = reader-goes ]; then
    run_in_pane "export ZINE80_PRINTER='$WORK/lp'"
    hold_fifo then-close
  else
    run_in_pane "export ZINE80_PRINTER=/dev/full"
  fi
  run_viewer "'$WORK/viewer'"
  wait_for_viewer
  wait_for_help_bar
  start_print
  # The whole issue goes out to nowhere, without a message. A key pressed
  # while printing is dropped: End is pressed until the key loop, back
  # after the print, takes it.
  for ((i = 0; i < 100; i++)); do
    press End
    sleep 0.2
    screen_text | grep -qF "Line 1500 of the test document" && break
  done
  [ "$i" -lt 100 ] || fail "$printer: the print did not come to its end within 20 s"
  screen_text | grep -qF "NOT READY" && fail "$printer: a failing printer was reported not ready"
  wait_for_help_bar
  press Escape
  expect_exit 0
  if [ "$printer" = reader-goes ]; then
    for ((i = 0; i < 100; i++)); do holder_gone && break; sleep 0.05; done
    holder_gone || fail "the FIFO's reader never got its 100 bytes"
  fi
  echo "ok: $printer: every write failed, the print ran to its end, the viewer went on"
done
