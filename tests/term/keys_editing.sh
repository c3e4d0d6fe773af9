#!/usr/bin/env bash
# Editing from the keyboard in a real terminal: tmux types the keys as a
# terminal sends them, and each case checks the file the editor saves with
# ^X S (answering y) or the autosave files left by a signal.
set -u
mox=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-keys.XXXXXX")
sock=mox-keys-$$
trap 'tmux -L $sock kill-server 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/lib"
# The file named on the command line is the one edited.
echo 'define command_line_hook() { () = find_file(command_line_arg(1)); }' > "$dir/lib/site.qw"
export MOX_LIBRARY=$dir/lib HOME=$dir
cd "$dir" || exit 1
fail=0

stop() { tmux -L $sock kill-server 2>/dev/null; sleep 0.2; }
start() { # FILE: mox on the file in a fresh 80x25 pane
    stop
    tmux -L $sock new-session -d -x 80 -y 25 "$mox $*; echo MOX-ENDED; sleep 30"
    sleep 0.3
}
send() { tmux -L $sock send-keys "$@"; sleep 0.05; }
type_text() { tmux -L $sock send-keys -l "$1"; sleep 0.05; }
save() { send C-x S; sleep 0.2; send y; }
# expect NAME FILE WANT: waits up to 3 s for FILE to hold exactly WANT (printf form).
expect() {
    local name=$1 file=$2 want i
    want=$(printf "$3"; echo x); want=${want%x}
    for i in $(seq 30); do
        [ -f "$file" ] && [ "$(cat "$file"; echo x)" = "${want}x" ] && return 0
        sleep 0.1
    done
    echo "FAIL: $name: $file holds:"; od -c "$file" 2>&1 | head -8; fail=1
}

# Typing and line breaks.
: > t1.txt
start t1.txt
type_text "hello"; send Enter; type_text "world"
save
expect "typing and Enter" t1.txt 'hello\nworld'

# Motion: arrows, Home and End, and ESC < / ESC > (ESC alone, then the key:
# ESC and a key that arrive together are that key with Alt).
seq 1 60 > t2.txt
start t2.txt
send Down Down Down; type_text "A"
send End; type_text "B"
send Home; send Right; type_text "C"
send Escape; send '>'; type_text "Z"
send Escape; send '<'; type_text "T"
save
expect "arrows, Home, End, buffer ends" t2.txt "T1\n2\n3\nAC4B\n$(seq 5 60)\nZ"

# Killing and yanking: ^L kills a line, ^K ^P yanks it back elsewhere.
printf 'one\ntwo\nthree\n' > t3.txt
start t3.txt
send C-l; send Down; send C-k C-p
save
expect "kill_line and yank" t3.txt 'two\none\nthree\n'

# Marks and regions: ^K ^B sets the mark, ^K ^V kills the region.
printf 'abcdef\n' > t4.txt
start t4.txt
send Right; send C-k C-b; send Right Right Right; send C-k C-v; send End; send C-k C-p
save
expect "set mark, kill and yank a region" t4.txt 'aefbcd\n'

# Undo: ^_ takes back the last change.
printf 'x\n' > t5.txt
start t5.txt
type_text "abc"; send C-_
type_text "q"
save
expect "undo" t5.txt 'qx\n'

# Keyboard macros and prefix arguments: ^K ( ^K ) ^K X, ESC 3 with a key and a macro.
: > t6.txt
start t6.txt
send C-k '('; type_text "ab"; send C-k ')'
send C-k X
send Escape; send 3; type_text "x"
send Escape; send 2; send C-k X
save
expect "macros and prefix arguments" t6.txt 'ababxxxabab'

# The keys of an unfinished sequence are echoed after a second's pause.
: > t10.txt
start t10.txt
send Escape; send 1; send 2; sleep 1.5
last=$(tmux -L $sock capture-pane -p | tail -1)
[ "$last" = "^[12-" ] || { echo "FAIL: echo of ESC 1 2: '$last'"; fail=1; }
type_text "x"
save
expect "ESC 1 2 x after the echo" t10.txt 'xxxxxxxxxxxx'

# Quoting a character: the grave accent inserts the next key as it is.
: > t7.txt
start t7.txt
send '`' C-a; send '`' '`'
save
expect "quoted_insert" t7.txt '\001`'

# Windows: ^W 2 splits, ^W O moves to the other window on the same buffer.
printf 'top\n' > t8.txt
start t8.txt
send C-w 2; send C-w O; send End; type_text "!"; send C-w 1
save
expect "split and other window" t8.txt 'top!\n'

# Suspending and resuming: ^Z stops the editor as a job, fg brings it back.
: > t9.txt
stop
tmux -L $sock new-session -d -x 80 -y 25 "sh -i"
sleep 0.3
type_text "$mox t9.txt"; send Enter; sleep 0.3
type_text "a"; send C-z; sleep 0.3
type_text "echo SUSPENDED-SHELL"; send Enter; sleep 0.2
tmux -L $sock capture-pane -p | grep -q '^SUSPENDED-SHELL' || { echo "FAIL: ^Z did not reach the shell"; fail=1; }
type_text "fg"; send Enter; sleep 0.3
type_text "b"
save
expect "suspend and resume" t9.txt 'ab'

exit $fail
