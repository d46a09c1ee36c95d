#!/usr/bin/env bash
# Makes the pictures of docs/screens/ on the simulated PC: scripts/screenshots.sh BUILD
# (`make screenshots` builds first and passes its tree).
set -eu
build=${1:-build}
out=docs/screens
mkdir -p "$out"
shot() {  # NAME, then zine80-sim's arguments
  local name=$1
  shift
  "$build/zine80-sim" --png "$out/$name.png" "$@" >/dev/null
  echo "$out/$name.png"
}
shot first-page
shot find --keys 'F "blink" Enter'
shot print-dialogue --keys 'P'
shot demo-contents --exe "$build/zine80-demo"
shot scheme-7 --keys 'PgDn' -- 7
shot monochrome --adapter mono --keys 'PgDn PgDn'
# The studio in headless chromium, where the web tree and chromium are there.
if [ -f "$build/zine80-studio.html" ] && command -v chromium >/dev/null; then
  python3 scripts/web/studio_screenshot.py "$build" "$out/studio.png"
fi
