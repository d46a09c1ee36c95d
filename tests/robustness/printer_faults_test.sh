#!/usr/bin/env bash
# LPT1 failing under the viewer in a real terminal (ZINE80_PRINTER names it):
#  - a FIFO that nobody reads: the printer is not ready, at once;
#  - a FIFO whose reader takes nothing: printing waits without spinning; the
#    write's timeout, one and not one per byte, ends the run with "PRINTER
#    NOT READY"; an Esc typed meanwhile is used up by the run; SIGTERM still
#    gives the terminal back;
#  - /dev/full, a FIFO whose reader goes away, a file on a full disk: the
#    first write that fails ends the run with the bell and "PRINTER NOT
#    READY", and the printer is closed.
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

# Holds the FIFO open for reading with a 4 KB pipe, reading nothing (and
# makes lp.full once the pipe is full); or, with "then-close", reads 100
# bytes and goes away. The reader is not a
# child of this shell (its pid is in $HOLDER), so that no wait of the shell
# for its own commands can come to wait for it.
hold_fifo() {
  rm -f "$WORK/lp.held" "$WORK/lp.full"
  (
    python3 - "$WORK/lp" "$1" <<'EOF' &
import array, fcntl, os, select, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, 4096)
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
    until = time.time() + 120
    queued = array.array("i", [0])
    while time.time() < until:
        fcntl.ioctl(fd, termios.FIONREAD, queued)
        if queued[0] >= 4096:
            open(sys.argv[1] + ".full", "w").close()
            break
        time.sleep(0.01)
    time.sleep(max(0, until - time.time()))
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

wait_for_full_pipe() {
  poll_for 10 test -e "$WORK/lp.full" || fail "the printer's pipe did not fill"
}

# Ends the reader; or tells whether it has gone away by itself.
stop_holder() { [ -n "$HOLDER" ] && kill "$HOLDER" 2>/dev/null; }
holder_gone() { ! kill -0 "$HOLDER" 2>/dev/null; }

# True while the viewer holds a descriptor on the file named $1.
holds_printer() { ls -l "/proc/$(viewer_pid)/fd" 2>/dev/null | grep -qF -- "-> $1"; }

# Milliseconds since the epoch.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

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
run_viewer "env ZINE80_PRINTER_TIMEOUT_MS=6000 '$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
pid=$(viewer_pid)
start_print
wait_for_text "PRINTING (press Esc to cancel)"
# Once the 4 KB pipe is full, the viewer waits on its write.
wait_for_full_pipe
t0=$(cpu_ticks "$pid")
sleep 2
t1=$(cpu_ticks "$pid")
[ $((t1 - t0)) -lt 50 ] || fail "waiting on a full printer used $((t1 - t0)) ticks of CPU in 2 s: it spins"
# Esc, typed 2 s into the wait, waits in the keyboard buffer until the
# write gives up (after 6 s here); then the run ends as for any failed
# write, and the Esc, typed during output, is the run's: the viewer goes on.
press Escape
esc_at=$(now_ms)
wait_for_text "PRINTER NOT READY" 10
wait_for_help_bar 10
esc_ms=$(($(now_ms) - esc_at))
screen_text | grep -qF "PRINTING" && fail "the printing banner stayed"
holds_printer "$WORK/lp" && fail "the printer was left open"
press PageDown
wait_for_text "Line 45 of the test document"
press Escape
expect_exit 0
stop_holder
echo "ok: a printer that takes nothing: no spinning ($((t1 - t0)) ticks in 2 s), the run ended $esc_ms ms after Esc, which did not end the viewer"

# --- The reader takes nothing: one timeout ends the run ------------------
clear_pane
hold_fifo hold
run_viewer "env ZINE80_PRINTER_TIMEOUT_MS=1000 '$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
start_print
wait_for_text "PRINTING (press Esc to cancel)"
started=$(now_ms)
wait_for_text "PRINTER NOT READY" 20
took=$(($(now_ms) - started))
# One timeout of 1 s, and the time the pipe took to fill (a loaded machine
# may add some); one per byte would take hours.
[ "$took" -lt 5000 ] || fail "the stalled printer took $took ms to be reported, not one timeout of 1000 ms"
wait_for_help_bar
holds_printer "$WORK/lp" && fail "the stalled printer was left open"
press PageDown
wait_for_text "Line 45 of the test document"
press Escape
expect_exit 0
stop_holder
echo "ok: a stalled printer with a 1000 ms timeout: PRINTER NOT READY $took ms after the start, the printer closed"

# --- The reader takes nothing: SIGTERM ---------------------------------------
clear_pane
hold_fifo hold
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
start_print
wait_for_text "PRINTING (press Esc to cancel)"
wait_for_full_pipe
kill -TERM "$(viewer_pid)"
expect_exit 143
expect_sane_terminal
stop_holder
echo "ok: SIGTERM during a blocked print gives the terminal back"

# --- A write fails -------------------------------------------------------
# /dev/full fails the first write; the FIFO's reader takes 100 bytes and
# goes away, so that a later write fails; a printer file on a 16 KB disk
# (a tmpfs in a mount namespace of the viewer's own) fills it.
small_disk=""
if unshare -m true 2>/dev/null; then
  mkdir "$WORK/small"
  printf '#!/bin/sh\nmount -t tmpfs -o size=16k tmpfs "$1" || exit 99\nshift\nexec "$@"\n' \
    >"$WORK/small-disk.sh"
  chmod +x "$WORK/small-disk.sh"
  small_disk=yes
else
  echo "skip: a full disk: unshare -m is not allowed here (it needs root), so no small tmpfs"
fi
for printer in /dev/full reader-goes ${small_disk:+full-disk}; do
  clear_pane
  lp="$printer"
  command="'$WORK/viewer'"
  case "$printer" in
    reader-goes)
      lp="$WORK/lp"
      hold_fifo then-close
      ;;
    full-disk)
      lp="$WORK/small/printer.out"
      command="unshare -m '$WORK/small-disk.sh' '$WORK/small' '$WORK/viewer'"
      ;;
  esac
  run_in_pane "export ZINE80_PRINTER='$lp'"
  run_viewer "$command"
  wait_for_viewer
  wait_for_help_bar
  start_print
  started=$(now_ms)
  wait_for_text "PRINTER NOT READY" 10
  took=$(($(now_ms) - started))
  wait_for_help_bar
  holds_printer "$lp" && fail "$printer: the printer was left open"
  if [ "$printer" = full-disk ]; then
    size=$(stat -c %s "/proc/$(viewer_pid)/root$lp")
    [ "$size" -gt 0 ] && [ "$size" -le 16384 ] || fail "the printer file on the small disk has $size bytes"
    printer="a file on a full 16 KB disk ($size bytes printed)"
  fi
  press PageDown
  wait_for_text "Line 45 of the test document"
  press Escape
  expect_exit 0
  if [ "$printer" = reader-goes ]; then
    for ((i = 0; i < 100; i++)); do holder_gone && break; sleep 0.05; done
    holder_gone || fail "the FIFO's reader never got its 100 bytes"
  fi
  echo "ok: $printer: PRINTER NOT READY $took ms after the start, the printer closed, the viewer went on"
done
