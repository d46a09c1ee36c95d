#!/usr/bin/env bash
# `make install` puts every promised file under the prefix, and the uninstall
# target takes each of them away again. The build tree's own install manifest
# (from a person's `make install`) is kept aside and put back.
set -u
build=${ZINE80_BUILD:?ZINE80_BUILD must name the build folder}
work=$(mktemp -d)
manifest="$build/install_manifest.txt"
saved=""
if [ -e "$manifest" ]; then
  saved="$work/manifest.saved"
  cp "$manifest" "$saved"
fi
cleanup() {
  if [ -n "$saved" ]; then cp "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

expected=(
  bin/zine80 bin/zine80-demo bin/zine80-pack
  share/man/man1/zine80.1 share/man/man1/zine80-pack.1
  share/doc/zine80/source-format.md share/doc/zine80/demo.txt share/doc/zine80/LICENSE
)
# With the web tree: the edition's page and the studio.
if [ -f "$build/zine80-studio.html" ]; then
  expected+=(share/zine80/zine80-page.html share/zine80/zine80-studio.html)
fi
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed under the prefix"
done
for program in bin/zine80 bin/zine80-demo bin/zine80-pack; do
  [ -x "$prefix/$program" ] || fail "$program is installed without its execute bit"
done
# The installed demo runs the demo issue: its source comes back out of it.
"$prefix/bin/zine80-pack" --extract "$prefix/bin/zine80-demo" -o "$work/demo.txt" ||
  fail "the installed zine80-pack cannot extract the installed demo"
cmp -s "$work/demo.txt" "$prefix/share/doc/zine80/demo.txt" ||
  fail "the installed demo does not carry the installed demo source"

cmake --build "$build" --target uninstall >"$work/uninstall.log" 2>&1 ||
  fail "the uninstall target failed: $(cat "$work/uninstall.log")"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "uninstall left files behind: $left"
[ ! -e "$prefix/share/doc/zine80" ] || fail "uninstall left share/doc/zine80 behind"
echo "install_test: ok"
