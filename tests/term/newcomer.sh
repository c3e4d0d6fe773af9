#!/usr/bin/env bash
# A newcomer's session in a real terminal, with the library's default keys:
# mox +3:5 a.txt b.txt opens a.txt at line 3, column 5; typing and Ctrl-S save
# it (the old text kept in a.txt~); Ctrl-F finds as you type; Ctrl-L goes to a
# line; Ctrl-R replaces with a question per match (the matches highlighted);
# Ctrl-Z undoes; Ctrl-O opens a file; the mouse places the cursor, selects
# and scrolls; Ctrl-Q asks about the modified buffers and quits.
set -u
mox=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/common/session.sh" newcomer
cursor() { T display -p -t 0 '#{cursor_y},#{cursor_x}'; }
row_of() { screen | grep -nF -- "$1" | head -1 | cut -d: -f1; } # 1-based

printf 'line one\nline two\nline three\nline four\nline five\n' > a.txt
printf 'other file\n' > b.txt
T new-session -d -x 80 -y 24 "env -i HOME=$dir TERM=xterm-256color PATH=$PATH $mox +3:5 a.txt b.txt; echo EXIT=\$? > status; sleep 30"

expect_screen "line five" "the first file is shown"

# Without a file, in a session of its own: "*scratch*" and a word on help
T new-session -d -s scratch -x 80 -y 24 "env -i HOME=$dir TERM=xterm-256color PATH=$PATH $mox; echo EXIT=\$? > status0; sleep 30"
wait_for 'T capture-pane -p -t scratch | grep -qF "F1 shows the keys"' ||
    { echo "FAIL: no welcome without a file"; T capture-pane -p -t scratch; fail=1; }
T send-keys -t scratch C-q
wait_for '[ -s status0 ]' || { echo "FAIL: Ctrl-Q in *scratch*"; fail=1; }
T kill-session -t scratch

expect_screen "^S Save" "the key hints"
row=$(row_of "line three")
[ "$(cursor)" = "$((row - 1)),4" ] || { echo "FAIL: +3:5 puts the cursor at $(cursor), want $((row - 1)),4"; fail=1; }

# Typing, then Ctrl-S
keys -l "XX"
expect_screen "lineXX three" "typing"
keys C-s
wait_for 'grep -q "lineXX three" a.txt' || { echo "FAIL: Ctrl-S did not write a.txt"; cat a.txt; fail=1; }
# the backup takes its place once the file is written
wait_for 'grep -qx "line three" a.txt~ 2>/dev/null' || { echo "FAIL: no backup a.txt~ with the old text"; fail=1; }

# Ctrl-F: search as you type; Return stays at the match; typing goes there
keys C-f; keys -l "fiv"; keys Enter
keys -l "Y"
expect_screen "line Yfive" "Ctrl-F fiv, then typing"

# Ctrl-L 1: back to the first line. Ctrl-R line -> LINE, answering yes, no,
# yes, quit; while it asks, every visible match is coloured and the one it
# asks about in another colour.
esc=$(printf '\033')
keys C-l
expect_screen "Go to line:" "Ctrl-L prompt"
keys -l "1"; keys Enter
keys C-r
expect_screen "Replace:" "Ctrl-R prompt"
keys -l "line"; keys Enter
expect_screen "with:" "the replacement prompt"
keys -l "LINE"; keys Enter
expect_screen "(y)es" "the question at a match"
coloured() { T capture-pane -p -e -t 0 | grep -c -- "$esc\[$1m\(${esc}\[[0-9;]*m\)*line"; }
[ "$(coloured 106)" = 1 ] && [ "$(coloured 43)" -ge 4 ] ||
    { echo "FAIL: the matches are not highlighted ($(coloured 106) current, $(coloured 43) others)"; T capture-pane -p -e -t 0 | cat -v; fail=1; }
keys y
wait_for 'shows "LINE one"' || { echo "FAIL: y did not replace"; screen; fail=1; }
keys n; keys y; keys q
expect_screen "Replaced 2 occurrence(s)" "q stops the replacing"
shows "line two" && shows "LINEXX three" && shows "line four" ||
    { echo "FAIL: yes, no, yes, quit"; screen; fail=1; }
[ "$(coloured 43)" = 0 ] && [ "$(coloured 106)" = 0 ] || { echo "FAIL: matches still highlighted"; fail=1; }

# Ctrl-Z undoes the replacing; Ctrl-R again, all of them
keys C-z
expect_screen "line one" "Ctrl-Z undoes the replacing"
keys C-r; keys -l "line"; keys Enter; keys -l "LINE"; keys Enter
expect_screen "(y)es" "the question at a match"
keys a
expect_screen "LINE Yfive" "a replaces the rest"
shows "LINE two" || { echo "FAIL: a did not replace every match"; screen; fail=1; }
keys C-z
expect_screen "line Yfive" "Ctrl-Z"

# Ctrl-O opens a file: a C file, coloured over the terminal's own background
printf 'int x; // note\n\n\n\n\nend\n' > c.c
keys C-o
expect_screen "Find file:" "Ctrl-O prompt"
keys -l "c.c"; keys Enter
expect_screen "// note" "Ctrl-O c.c"
T capture-pane -p -e -t 0 | grep -q -- "$esc\[32m// note" ||
    { echo "FAIL: the comment is not green"; T capture-pane -p -e -t 0 | cat -v | head -3; fail=1; }
T capture-pane -p -e -t 0 | head -1 | grep -q -- "$esc\[40m" &&
    { echo "FAIL: syntax colours force a black background"; T capture-pane -p -e -t 0 | cat -v | head -1; fail=1; }

# The mouse: a click places the cursor, a drag selects (Ctrl-X cuts it), the
# wheel moves three lines
keys -l $'\e[<0;5;1M'; keys -l $'\e[<0;5;1m'
keys -l "Z"
expect_screen "int Zx; // note" "a click at column 5, then typing"
keys -l $'\e[<0;1;1M'; keys -l $'\e[<32;4;1M'; keys -l $'\e[<0;4;1m'
keys C-x
wait_for 'screen | grep -qx " Zx; // note"' || { echo "FAIL: a drag over int and Ctrl-X"; screen; fail=1; }
keys -l $'\e[<65;1;1M'
wait_for '[ "$(cursor)" = "3,0" ]' || { echo "FAIL: the wheel put the cursor at $(cursor), want 3,0"; fail=1; }

# Ctrl-Q asks about each modified buffer; n, n quits without saving
keys C-q
expect_screen "Buffer c.c not saved" "Ctrl-Q question"
keys n
expect_screen "Buffer a.txt not saved" "Ctrl-Q question"
keys n
wait_for '[ -s status ]' || { echo "FAIL: Ctrl-Q n did not quit"; screen; fail=1; }
grep -qx "EXIT=0" status 2>/dev/null || { echo "FAIL: exit status $(cat status)"; fail=1; }
grep -q "Yfive" a.txt && { echo "FAIL: the unsaved change was written"; fail=1; }
grep -q "Zx" c.c && { echo "FAIL: the unsaved c.c was written"; fail=1; }

[ $fail = 0 ] && echo "newcomer session: all passed"
exit $fail
