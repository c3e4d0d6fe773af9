#!/usr/bin/env bash
# The minibuffer in a terminal: visiting a file by name with completion,
# switching buffers by name, evaluating Qwel after "Qwel>", and the exit
# question for a modified buffer answered with an abort, then with yes (and,
# in a second session, with a key that asks again and "no").
set -u
mox=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-term.XXXXXX")
sock=
trap 'for s in mini-$$-1 mini-$$-2; do tmux -L "$s" kill-server 2>/dev/null; done; rm -rf "$dir"' EXIT
mkdir -p "$dir/lib"
: > "$dir/lib/site.qw"
printf 'hello notes\n' > "$dir/notes.txt"
printf 'other text\n' > "$dir/other.txt"
fail=0

start() { # $1 = session number
    sock=mini-$$-$1
    tmux -L "$sock" new-session -d -x 80 -y 25 -c "$dir" \
        "env MOX_ROOT=$dir MOX_LIBRARY=$dir/lib HOME=$dir TERM=xterm $mox; echo Left the editor; sleep 30"
    sleep 0.7
}
keys() { tmux -L "$sock" send-keys "$@"; sleep 0.4; }
screen() { tmux -L "$sock" capture-pane -p; }
last_row() { screen | tail -n 1; }
expect() { # $1 = what, $2 = pattern the screen must show within 5 seconds
    local i
    for i in $(seq 25); do screen | grep -q -- "$2" && return; sleep 0.2; done
    echo "FAIL: $1: no \"$2\" on the screen:"; screen; fail=1
}
expect_file() { # $1 = file, $2 = its one line, within 5 seconds
    local i
    for i in $(seq 25); do grep -qx -- "$2" "$dir/$1" && return; sleep 0.2; done
    echo "FAIL: $1 does not hold \"$2\":"; cat "$dir/$1"; fail=1
}

start 1
# ^KG asks "Find file:" with the directory offered; "no" and TAB complete.
keys C-k g
expect "find_file prompt" "^Find file: $dir/"
keys n o Tab
expect "file name completed" "^Find file: $dir/notes.txt"
keys Enter
expect "file visited" "hello notes"

# ^XB offers the buffer that was current before as its default.
keys C-x b
expect "switch prompt with default" "^Switch to buffer: (default: \*scratch\*)"
keys '*' s Tab Enter
expect "switched by name" "\*scratch\*"

# ESC X evaluates a line of Qwel.
keys Escape X
expect "Qwel prompt" "^Qwel>"
keys -l 'message(strcat("evaluated ", string(6 * 7)));'
keys Enter
expect "evaluation" "evaluated 42"

# A modified buffer: the exit question, aborted with ^G, then answered y.
keys C-x b n o t Tab Enter
keys x y z
keys C-k e
expect "exit question" "Buffer notes.txt not saved. Save it? (y/n)"
keys C-g
expect "still running after the abort" "xyzhello notes"
keys C-k e
keys y
expect_file notes.txt 'xyzhello notes'
expect "the program ended" "^Left the editor"

# Another key asks again in the minibuffer, where "no" leaves the file alone.
start 2
keys C-k g o t h Tab Enter
keys a b c
keys C-k e
keys q
expect "the question again" "Buffer other.txt not saved. Save it? (yes or no)"
keys n o Enter
expect "the program ended" "^Left the editor"
expect_file other.txt 'other text'

[ $fail = 0 ] && echo "minibuffer prompts: all passed"
exit $fail
