#!/usr/bin/env bash
# No work is lost: with three buffers changed from the keyboard, SIGHUP and
# SIGTERM each end the editor with an autosave file ("#" and the name) that
# holds every byte of every buffer, while the files themselves stay as they
# were.
set -u
mox=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-lost.XXXXXX")
sock=mox-lost-$$
trap 'tmux -L $sock kill-server 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/lib"
# The three files are visited; ^X F, G and H select their buffers.
cat > "$dir/lib/site.qw" <<'QW'
define command_line_hook()
{
   () = find_file("c.txt");
   () = find_file("b.txt");
   () = find_file("a.txt");
}
setkey("sw2buf(\"a.txt\")", "^XF");
setkey("sw2buf(\"b.txt\")", "^XG");
setkey("sw2buf(\"c.txt\")", "^XH");
QW
export MOX_LIBRARY=$dir/lib HOME=$dir
cd "$dir" || exit 1
fail=0
send() { tmux -L $sock send-keys "$@"; sleep 0.05; }
type_text() { tmux -L $sock send-keys -l "$1"; sleep 0.05; }

for sig in HUP TERM; do
    rm -f '#a.txt' '#b.txt' '#c.txt'
    for f in a b c; do printf 'first %s\nsecond %s\n' $f $f > $f.txt; cp $f.txt $f.orig; done
    tmux -L $sock kill-server 2>/dev/null; sleep 0.2
    tmux -L $sock new-session -d -x 80 -y 25 "exec $mox"
    sleep 0.5
    pid=$(tmux -L $sock display -p '#{pane_pid}')
    send Down; type_text "typed into a"; send Enter
    send C-x G; send Down; send Down; type_text "<b>"
    send C-x H; send End; type_text " and c"; send Enter; type_text "last"
    sleep 0.5
    kill -$sig "$pid"
    running() { local st; st=$(ps -o stat= -p "$pid" 2>/dev/null) && [ "${st#Z}" = "$st" ]; }
    for i in $(seq 150); do running || break; sleep 0.1; done # autosaves sync to disk
    running && { echo "FAIL: SIG$sig did not end the editor"; ps -o pid,stat,cmd -p "$pid"; fail=1; }
    for f in a b c; do
        cmp -s $f.txt $f.orig || { echo "FAIL: SIG$sig: $f.txt changed"; fail=1; }
    done
    printf 'first a\ntyped into a\nsecond a\n' > want_a
    printf 'first b\nsecond b\n<b>' > want_b
    printf 'first c and c\nlast\nsecond c\n' > want_c
    for f in a b c; do
        cmp -s "#$f.txt" want_$f || { echo "FAIL: SIG$sig: #$f.txt:"; od -c "#$f.txt" 2>&1 | head -5; fail=1; }
    done
done
exit $fail
