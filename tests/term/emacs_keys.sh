#!/usr/bin/env bash
# The Emacs-style key set, chosen by one line in init.qw, in a real terminal:
# typing, C-x C-s, C-s searching, C-a C-k C-y, C-_ undoing, M-g going to a
# line, M-% replacing with a question per match, C-x C-f opening a file, and
# C-x C-c asking about the modified buffer before it quits.
set -u
mox=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/common/session.sh" emacs

mkdir -p config/mox
echo 'use_emacs_keys();' > config/mox/init.qw
printf 'alpha\nbeta\ngamma\n' > a.txt
T new-session -d -x 80 -y 24 "env -i HOME=$dir XDG_CONFIG_HOME=$dir/config TERM=xterm-256color PATH=$PATH $mox +2 a.txt; echo EXIT=\$? > status; sleep 30"
expect_screen "gamma" "a.txt is shown"
shows "^S Save" && { echo "FAIL: the default set's hints are shown"; fail=1; }

keys -l "new "
expect_screen "new beta" "typing"
keys C-x C-s
wait_for 'grep -qx "new beta" a.txt' || { echo "FAIL: C-x C-s did not write a.txt"; fail=1; }

# C-s gam, Return: at the match; C-a C-k kills the whole line, C-y yanks it
# back twice, C-_ undoes the second yank
count() { screen | grep -cx "$1"; }
keys C-s; keys -l "gam"; keys Enter
keys C-a C-k
wait_for '[ "$(count gamma)" = 0 ]' || { echo "FAIL: C-k did not kill the line"; screen; fail=1; }
keys C-y C-y
wait_for '[ "$(count gamma)" = 2 ]' || { echo "FAIL: C-y twice"; screen; fail=1; }
keys C-_
wait_for '[ "$(count gamma)" = 1 ]' || { echo "FAIL: C-_ did not undo one yank"; screen; fail=1; }

# M-g 1 goes to the first line; M-% a -> A asks at each match: yes, no,
# yes, quit
keys M-g
expect_screen "Go to line:" "M-g prompt"
keys -l "1"; keys Enter
keys M-%
expect_screen "Replace:" "M-% prompt"
keys -l "a"; keys Enter; keys -l "A"; keys Enter
expect_screen "(y)es" "the question at a match"
keys y; keys n; keys y; keys q
expect_screen "Replaced 2 occurrence(s)" "q stops the replacing"
shows "Alpha" && shows "new betA" && shows "gamma" || { echo "FAIL: yes, no, yes, quit"; screen; fail=1; }

# C-x C-f opens a file; C-x b goes back
printf 'other text\n' > b.txt
keys C-x C-f
expect_screen "Find file:" "C-x C-f prompt"
keys -l "b.txt"; keys Enter
expect_screen "other text" "C-x C-f b.txt"
keys C-x b
expect_screen "Switch to buffer" "C-x b prompt"
keys Enter
expect_screen "Alpha" "back in a.txt"

# C-x C-c asks about the modified buffer; y saves it and quits
keys C-x C-c
expect_screen "not saved" "the question of C-x C-c"
keys y
wait_for '[ -s status ]' || { echo "FAIL: C-x C-c y did not quit"; screen; fail=1; }
grep -qx "EXIT=0" status 2>/dev/null || { echo "FAIL: exit status $(cat status 2>/dev/null)"; fail=1; }
grep -qx "Alpha" a.txt || { echo "FAIL: a.txt not saved"; cat a.txt; fail=1; }

[ $fail = 0 ] && echo "Emacs-style keys: all passed"
exit $fail
