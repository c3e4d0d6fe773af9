#!/usr/bin/env bash
# MOX as git's editor: "git commit" opens the message in the commit mode;
# typing, saving (Ctrl-S) and quitting (Ctrl-Q) commits it; the quit with a
# failure status (Ctrl-K Q; Ctrl-X Ctrl-Q in the Emacs-style set) makes git
# abort the commit.
set -u
mox=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v git >/dev/null || { echo "git is not installed: skipped"; exit 0; }
source "$(dirname "$0")/common/session.sh" git

mkdir -p home/.config/mox repo
cd repo || exit 1
git init -q . && git config user.email t@example.org && git config user.name Tester
echo one > f.txt && git add f.txt
T new-session -d -x 80 -y 24 -c "$dir/repo" "env -i HOME=$dir/home TERM=xterm-256color PATH=$PATH bash --norc --noprofile"

run_commit() { # $1 = label; starts git commit with EDITOR=mox
    rm -f "$dir/done"
    keys "EDITOR='$mox' git commit; echo \$? > '$dir/done'" Enter
    wait_for 'shows "Commit"' || { echo "FAIL: $1: the message is not in the commit mode"; screen; fail=1; }
}
finished() { wait_for "[ -s '$dir/done' ]"; }

# Commit: type the message, save, quit.
run_commit "commit"
keys -l "First commit"
keys C-s
keys C-q
finished || { echo "FAIL: the editor did not end"; screen; fail=1; }
[ "$(git log -1 --format=%s 2>/dev/null)" = "First commit" ] || { echo "FAIL: not committed"; git log --oneline; fail=1; }

# Abort: the quit with a failure status.
echo two >> f.txt && git add f.txt
run_commit "abort"
keys -l "Never"
keys C-s
keys C-k; keys q
finished
[ "$(cat "$dir/done")" != 0 ] || { echo "FAIL: git did not see the failure"; fail=1; }
[ "$(git log -1 --format=%s)" = "First commit" ] || { echo "FAIL: the aborted commit was made"; fail=1; }

# The Emacs-style set: C-x C-s, C-x C-c commits; C-x C-q aborts.
echo 'use_emacs_keys();' > "$dir/home/.config/mox/init.qw"
run_commit "emacs commit"
keys -l "Second commit"
keys C-x C-s
keys C-x C-c
finished
[ "$(git log -1 --format=%s)" = "Second commit" ] || { echo "FAIL: emacs keys: not committed"; fail=1; }
echo three >> f.txt && git add f.txt
run_commit "emacs abort"
keys C-x C-q
finished
[ "$(git log -1 --format=%s)" = "Second commit" ] || { echo "FAIL: emacs keys: the aborted commit was made"; fail=1; }

[ $fail = 0 ] && echo "git editor: all passed"
exit $fail
