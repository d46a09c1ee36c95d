#!/usr/bin/env bash
# Find in the packed issue: F, a word, Enter brings the word's line to row 12
# and paints exactly the word's cells light green on blue.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # columns are counted in characters, not bytes

# A word of the issue whose first occurrence (a..z folded, style codes and
# hidden link targets left out, as the search compares) is on body line 11 or
# later, so that the page moves and the match stands on row 12, and not at
# the start of its line, so that its column says something. Prints the
# word and its line.
python3 - "$VIEWER" >"$WORK/word" <<'EOF' || fail "no word to look for in $VIEWER"
import re, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"\x05ZZZZZ") - 2
if at < 0:
    sys.exit("find_test: no document block in " + sys.argv[1])
length = data[at] | (data[at + 1] << 8)
text = data[at + 8 : at + 8 + length - 1]
body = text[text.index(b"\r") + 1 :] if text[:1] in (b"#", b"f", b"p") else text
def compared(line):
    line = re.sub(rb"\x0f[\x03-\x06\x10\x11]*[0-9]*", b"", line)
    return re.sub(rb"[\x03-\x06\x10\x11]", b"", line)
lines = [compared(l) for l in body.split(b"\r")]
before = b"\r".join(lines[:10]).lower()
for number, line in enumerate(lines[10:], start=11):
    for m in re.finditer(rb"(?<=[ ,.(])[A-Za-z]{7,}", line):
        if m.group().lower() not in before + b"\r" + line[: m.start()].lower():
            print(m.group().decode(), number)
            sys.exit(0)
    before += b"\r" + line.lower()
sys.exit("find_test: every long word of the issue occurs in its first ten lines")
EOF
read -r word line <"$WORK/word"

start_pane
run_viewer "env COLORTERM=truecolor '$VIEWER'"
wait_for_viewer
press F
wait_for_text "Find: "
tm send-keys -t t -l "$word"
press Enter
# After a match the page ends ten lines below the match's line: line + 12.
expected_number="$(printf '%4d' $((line + 12)))"
status_number() {
  local row
  row="$(screen_row 25)"
  echo "${row:75:4}"
}
for ((i = 0; i < 200; i++)); do
  [ "$(status_number)" = "$expected_number" ] && break
  sleep 0.05
done
[ "$(status_number)" = "$expected_number" ] ||
  fail "after Find \"$word\" (line $line) the status row does not show line $((line + 12))"

# The highlighted cells of the whole screen, as "row:first column:text".
highlighted="$(screen_escapes | python3 -c '
import re, sys
green, blue = (85, 255, 85), (0, 0, 170)
found = []
for row, line in enumerate(sys.stdin.buffer.read().decode("utf-8").split("\n")[:25], start=1):
    fg = bg = None
    col = 0
    for esc, ch in re.findall(r"\x1b\[([0-9;]*)m|(.)", line):
        if ch:
            col += 1
            if fg == green and bg == blue:
                if found and found[-1][0] == row and found[-1][1] + len(found[-1][2]) == col:
                    found[-1][2] += ch
                else:
                    found.append([row, col, ch])
            continue
        p = [int(x) if x else 0 for x in esc.split(";")]
        i = 0
        while i < len(p):
            if p[i] == 0:
                fg = bg = None
            elif p[i] in (38, 48) and i + 4 < len(p) and p[i + 1] == 2:
                if p[i] == 38:
                    fg = tuple(p[i + 2 : i + 5])
                else:
                    bg = tuple(p[i + 2 : i + 5])
                i += 4
            elif p[i] in (38, 48) and i + 2 < len(p) and p[i + 1] == 5:
                if p[i] == 38:
                    fg = ("256", p[i + 2])
                else:
                    bg = ("256", p[i + 2])
                i += 2
            elif 30 <= p[i] <= 39 or 90 <= p[i] <= 97:
                fg = ("ansi", p[i])
            elif 40 <= p[i] <= 49 or 100 <= p[i] <= 107:
                bg = ("ansi", p[i])
            i += 1
print(" ".join("%d:%d:%s" % tuple(f) for f in found))
')"
[ -n "$highlighted" ] && [[ "$highlighted" != *" "* ]] ||
  fail "after Find \"$word\" the highlighted cells are \"$highlighted\", not one run of cells"
[[ "$highlighted" == 12:* ]] || fail "the match \"$highlighted\" is not on row 12"
shown="${highlighted#12:*:}"
[ "${shown,,}" = "${word,,}" ] || fail "the highlighted cells read \"$shown\", not \"$word\""
column="${highlighted#12:}"
column="${column%%:*}"
row12="$(screen_row 12)"
[ "${row12:column-1:${#word}}" = "$shown" ] ||
  fail "row 12 does not show \"$shown\" from column $column"

press Escape
expect_exit 0
echo "ok: Find \"$word\" brought line $line to row 12, highlighted in columns $column..$((column + ${#word} - 1))"
