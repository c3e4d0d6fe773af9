#!/usr/bin/env bash
# The terminal in tmux: the editor takes the alternate screen and raw mode and
# gives both back on every way out (normal exit, fatal error, SIGTERM, SIGHUP,
# SIGSEGV); a storm of size changes leaves it running; the abort key stops an
# endless loop of a start-up hook and the editor goes on waiting for keys.
set -u
mox=$1
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-tty.XXXXXX")
sock="mox-term-$$"
T() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server 2>/dev/null; sleep 0.3; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export HOME=$dir
fail=0

T new-session -d -x 80 -y 24 "env -i HOME=$dir TERM=xterm-256color PATH=$PATH bash --norc --noprofile"
T set-option -g remain-on-exit on >/dev/null

wait_for() { # $1 = shell condition; waits at most 5 s
    for _ in $(seq 50); do eval "$1" && return 0; sleep 0.1; done
    return 1
}
alternate() { T display -p '#{alternate_on}'; }

# Runs the editor with site.qw $1 in the pane; the pane's shell records the
# terminal modes before and after and the editor's pid.
start() { # $1 = site script text
    rm -rf lib before after pid done
    mkdir lib
    printf '%s\n' "$1" > lib/site.qw
    T send-keys "stty -g > before; MOX_LIBRARY=$dir/lib sh -c 'echo \$\$ > pid; exec $mox' 2> err; stty -g > after; touch done" Enter
    wait_for '[ -s pid ] && [ "$(alternate)" = 1 ]'
}

check_restored() { # $1 = what ended the editor
    if ! wait_for '[ -e done ]'; then
        echo "FAIL: $1: the editor did not end"; fail=1; return
    fi
    if ! cmp -s before after; then
        echo "FAIL: $1: terminal modes differ: $(cat before) -> $(cat after)"; fail=1
    fi
    if [ "$(alternate)" != 0 ]; then
        echo "FAIL: $1: still on the alternate screen"; fail=1
    fi
}

# Normal exit: the start-up hook waits for a key, then quits.
start 'define mox_startup_hook() { () = input_pending(100); quit_mox(); }' ||
    { echo "FAIL: the editor did not take the alternate screen"; fail=1; }
T send-keys x
check_restored "quit_mox"

# The fatal exit.
start 'define mox_startup_hook() { () = input_pending(100); core_dump("stop here", 0); }'
T send-keys x
check_restored "fatal error"
grep -q "Fatal Error: stop here" err || { echo "FAIL: no fatal message:"; cat err; fail=1; }

# Signals while the editor waits for a key.
for sig in TERM HUP SEGV; do
    start ''
    kill -"$sig" "$(cat pid)"
    check_restored "SIG$sig"
done

# A thousand size changes within a second, then a normal exit.
start 'define mox_startup_hook() { while (input_pending(1) == 0) { } quit_mox(); }'
tty=$(T display -p '#{pane_tty}')
python3 - "$tty" <<'PY'
import fcntl, os, random, struct, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
start = time.time()
for i in range(1000):
    rows, cols = random.randint(5, 60), random.randint(10, 200)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
assert time.time() - start < 1, "the size changes took more than a second"
PY
sleep 0.3
if ! kill -0 "$(cat pid)" 2>/dev/null; then
    echo "FAIL: the editor did not survive the size changes"; fail=1
fi
T send-keys x
check_restored "exit after size changes"

# ^G stops an endless loop: the editor stops computing and goes on waiting.
cpu() { awk '{print $14 + $15}' "/proc/$(cat pid)/stat"; }
start 'define mox_startup_hook() { while (1) { } }'
sleep 0.3
a=$(cpu); sleep 0.5; b=$(cpu)
[ $((b - a)) -ge 5 ] || { echo "FAIL: the loop does not seem to run ($a -> $b)"; fail=1; }
T send-keys C-g
sleep 0.3
a=$(cpu); sleep 1; b=$(cpu)
if [ $((b - a)) -gt 5 ] || ! kill -0 "$(cat pid)" 2>/dev/null; then
    echo "FAIL: ^G did not stop the loop ($a -> $b ticks in 1 s)"; fail=1
fi
kill -TERM "$(cat pid)"
check_restored "SIGTERM after ^G"

[ $fail = 0 ] && echo "terminal restore: all passed"
exit $fail
