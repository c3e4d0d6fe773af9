# Sourced by the terminal tests that drive the editor in a tmux session of
# their own: `source .../common/session.sh NAME` after setting $mox. Makes a
# scratch folder (removed on exit) and enters it, and gives the helpers to
# read the pane and send keys. Skips the test when tmux is missing.
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-$1.XXXXXX")
sock="mox-$1-$$"
T() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'T kill-server 2>/dev/null; sleep 0.3; cd /; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail=0
unset MOX_ROOT MOX_LIBRARY

screen() { T capture-pane -p -t 0 2>/dev/null; }
wait_for() { # $1 = shell condition; waits at most 5 s
    for _ in $(seq 50); do eval "$1" && return 0; sleep 0.1; done
    return 1
}
shows() { screen | grep -qF -- "$1"; }
dumped=0
expect_screen() { # $1 = text, $2 = what
    wait_for "shows '$1'" && return 0
    echo "FAIL: $2: '$1' not on the screen"
    [ $dumped = 0 ] && screen; dumped=1; fail=1
}
keys() { T send-keys -t 0 "$@"; }
