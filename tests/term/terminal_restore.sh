#!/usr/bin/env bash
# The terminal in tmux: the editor takes the alternate screen and raw mode and
# gives both back on every way out (normal exit, fatal error, SIGTERM, SIGHUP,
# SIGSEGV); a storm of size changes leaves it running; the abort key stops an
# endless loop and the editor goes on taking keys; ^Z stops it as a job and
# fg brings it back; mouse reports and a bracketed paste arrive.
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
    T send-keys C-u # whatever an earlier case left on the shell's line goes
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

# A thousand size changes within a second, then the pane's own size changes
# once more: the editor runs on and draws for the final size (its status
# line on the second-last row), then quits with ^K e.
start ''
tty=$(T display -p '#{pane_tty}')
python3 - "$tty" <<'PY'
import fcntl, os, random, struct, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
start = time.time()
for i in range(1000):
    rows, cols = random.randint(5, 60), random.randint(10, 200)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
assert time.time() - start < 1, "the size changes took more than a second"
PY
T resize-window -x 70 -y 20
sleep 0.5
if ! kill -0 "$(cat pid)" 2>/dev/null; then
    echo "FAIL: the editor did not survive the size changes"; fail=1
elif ! T capture-pane -p | sed -n 19p | grep -q "Ke: quit"; then
    echo "FAIL: the screen is not drawn for 70x20:"; T capture-pane -p; fail=1
fi
T resize-window -x 80 -y 24
T send-keys C-k e
check_restored "exit after size changes"

# ^G stops an endless loop, from a start-up hook and from a key: the editor
# stops computing and goes on taking keys.
cpu() { awk '{print $14 + $15}' "/proc/$(cat pid)/stat"; }
busy() { # $1 = what runs the loop
    sleep 0.3
    local a b
    a=$(cpu); sleep 0.5; b=$(cpu)
    [ $((b - a)) -ge 5 ] || { echo "FAIL: $1: the loop does not seem to run ($a -> $b)"; fail=1; }
    T send-keys C-g
    sleep 0.3
    a=$(cpu); sleep 1; b=$(cpu)
    if [ $((b - a)) -gt 5 ] || ! kill -0 "$(cat pid)" 2>/dev/null; then
        echo "FAIL: $1: ^G did not stop the loop ($a -> $b ticks in 1 s)"; fail=1
    fi
}
start 'define endless() { while (1) { } }
setkey("endless", "^T");
define mox_startup_hook() { endless(); }'
busy "a start-up hook"
T send-keys "typed after" Enter
T send-keys C-t
busy "a key binding"
T send-keys "still here"
sleep 0.3
screen=$(T capture-pane -p)
if ! grep -q "typed after" <<<"$screen" || ! grep -q "still here" <<<"$screen"; then
    echo "FAIL: the editor did not go on after ^G:"; echo "$screen"; fail=1
fi
kill -TERM "$(cat pid)"
check_restored "SIGTERM after ^G"

# ^Z stops the editor as a job with the terminal given back; "fg" brings it
# back to the alternate screen, drawn again.
start ''
T send-keys "abc"
T send-keys C-z
if ! wait_for '[ "$(alternate)" = 0 ]'; then echo "FAIL: ^Z did not give the screen back"; fail=1; fi
T send-keys "stty -g > during; fg" Enter
if ! wait_for '[ "$(alternate)" = 1 ] && T capture-pane -p | grep -q "^abc"'; then
    echo "FAIL: fg did not bring the editor back:"; T capture-pane -p | head -3; fail=1
fi
cmp -s before during || { echo "FAIL: terminal modes while stopped: $(cat during)"; fail=1; }
kill -TERM "$(cat pid)"
check_restored "SIGTERM after ^Z and fg"

# A mouse press reported by the terminal arrives as ESC 0 "D" "l" with
# MOUSE_X and MOUSE_Y set; a bracketed paste is inserted as it is.
start '#ifdef MOUSE
define mouse_cmd() { insert(Sprintf("click %d %d %d;", MOUSE_X, MOUSE_Y, MOUSE_BUTTON, 3)); }
setkey("mouse_cmd", "^[^@Dl");
#endif'
T send-keys -l $'\e[<0;7;4M'
T send-keys -l $'\e[<0;7;4m'
sleep 0.3 # the release is not bound: its error drops what is typed ahead
T set-buffer "$(printf 'pasted\x1b[A text')"
T paste-buffer -p
sleep 0.5
if ! T capture-pane -p | grep -q 'click 7 4 1;pasted^\[\[A text'; then
    echo "FAIL: mouse or paste:"; T capture-pane -p | head -3; fail=1
fi
kill -TERM "$(cat pid)"
check_restored "SIGTERM after mouse and paste"

[ $fail = 0 ] && echo "terminal restore: all passed"
exit $fail
