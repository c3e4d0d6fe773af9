#!/usr/bin/env bash
# A newcomer's session in a real terminal, with the library's default keys:
# mox +3:5 a.txt b.txt opens a.txt at line 3, column 5; typing and Ctrl-S save
# it (the old text kept in a.txt~); Ctrl-F finds as you type; Ctrl-L goes to a
# line; Ctrl-R replaces with a question per match; Ctrl-Z undoes; Ctrl-Q asks
# about the modified buffer and quits.
set -u
mox=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/common/session.sh" newcomer
cursor() { T display -p -t 0 '#{cursor_y},#{cursor_x}'; }
row_of() { screen | grep -nF -- "$1" | head -1 | cut -d: -f1; } # 1-based

printf 'line one\nline two\nline three\nline four\nline five\n' > a.txt
printf 'other file\n' > b.txt
T new-session -d -x 80 -y 24 "env -i HOME=$dir TERM=xterm-256color PATH=$PATH $mox +3:5 a.txt b.txt; echo EXIT=\$? > status; sleep 30"

expect_screen "line five" "the first file is shown"
expect_screen "^S Save" "the key hints"
row=$(row_of "line three")
[ "$(cursor)" = "$((row - 1)),4" ] || { echo "FAIL: +3:5 puts the cursor at $(cursor), want $((row - 1)),4"; fail=1; }

# Typing, then Ctrl-S
keys -l "XX"
expect_screen "lineXX three" "typing"
keys C-s
wait_for 'grep -q "lineXX three" a.txt' || { echo "FAIL: Ctrl-S did not write a.txt"; cat a.txt; fail=1; }
grep -qx "line three" a.txt~ 2>/dev/null || { echo "FAIL: no backup a.txt~ with the old text"; fail=1; }

# Ctrl-F: search as you type; Return stays at the match; typing goes there
keys C-f; keys -l "fiv"; keys Enter
keys -l "Y"
expect_screen "line Yfive" "Ctrl-F fiv, then typing"

# The commands that ask in the minibuffer, once the program has one.
printf 'if (is_defined("read_mini")) message("minibuffer");\nquit_mox();\n' > probe.qw
if ! "$mox" -script ./probe.qw < /dev/null 2>&1 | grep -qx minibuffer; then
    echo "no minibuffer yet: Ctrl-L and Ctrl-R not tried"
    keys -l "Q"
    expect_screen "line YQfive" "typing Q"
    keys C-z
    expect_screen "line five" "Ctrl-Z undoes the typing"
    keys End; keys -l " end"
    expect_screen "line five end" "End, typing"
else
# Ctrl-L 1: back to the first line; Ctrl-R line -> LINE: yes, no, all
keys C-l
expect_screen "Go to line:" "Ctrl-L prompt"
keys -l "1"; keys Enter
keys C-r
expect_screen "Replace:" "Ctrl-R prompt"
keys -l "line"; keys Enter
expect_screen "with:" "the replacement prompt"
keys -l "LINE"; keys Enter
expect_screen "(y)es" "the question at a match"
keys y
wait_for 'shows "LINE one"' || { echo "FAIL: y did not replace"; screen; fail=1; }
keys n
keys a
expect_screen "LINE Yfive" "a replaces the rest"
shows "line two" || { echo "FAIL: n replaced"; screen; fail=1; }

# Ctrl-Z undoes the replacement
keys C-z
expect_screen "line Yfive" "Ctrl-Z"
fi

# Ctrl-Q asks about the modified buffer; n quits without saving
keys C-q
expect_screen "not saved" "Ctrl-Q question"
keys n
wait_for '[ -s status ]' || { echo "FAIL: Ctrl-Q n did not quit"; screen; fail=1; }
grep -qx "EXIT=0" status 2>/dev/null || { echo "FAIL: exit status $(cat status)"; fail=1; }
grep -q "Yfive" a.txt && { echo "FAIL: the unsaved change was written"; fail=1; }

[ $fail = 0 ] && echo "newcomer session: all passed"
exit $fail
