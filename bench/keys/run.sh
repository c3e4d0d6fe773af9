#!/usr/bin/env bash
# The macro benchmark: a 250-key keyboard macro (24 letters and a line break,
# ten times) replayed 40 times through one prefix argument, 10,000 keys in
# all, each through the keymap and its command. vim -u NONE -es replays the
# same keys from a register with 40@q in the same run. Both are timed again
# with 0 replays, and the difference is the replay time.
#
#   bench/keys/run.sh [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
runs=${1:-5}
build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_BENCH=ON -DMOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target mox >/dev/null
mox=$build/mox
work=$(mktemp -d "${TMPDIR:-/tmp}/mox-macro.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/macro.qw" "$work/"
mkdir -p "$work/lib"; : > "$work/lib/site.qw"
export MOX_LIBRARY=$work/lib
cd "$work"

best() { # prints the best wall time of $runs runs of "$@"
    local b= i t
    for i in $(seq "$runs"); do
        TIMEFORMAT=%R
        { time "$@" </dev/null >/dev/null 2>err; } 2>t || { cat err >&2; exit 1; }
        t=$(tail -1 t)
        if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
    done
    echo "$b"
}
macro=$(printf 'i'; for i in $(seq 10); do printf 'abcdefghijklmnopqrstuvwx\r'; done; printf '\033')
vim_run() { # the macro, the count (0: none)
    local play=()
    [ "$2" != 0 ] && play=(-c "normal $2@q")
    vim -u NONE -N -es -c "let @q = \"$1\"" "${play[@]}" -c 'q!'
}
vmacro=$(printf '%s' "$macro" | sed 's/\r/\\r/g; s/\x1b/\\e/g')

m40=$(best "$mox" -script ./macro.qw 40); m0=$(best "$mox" -script ./macro.qw 0)
grep -qx '10000 lines' <("$mox" -script ./macro.qw 40 2>&1 </dev/null | tail -1) || { echo "mox replay wrong" >&2; exit 1; }
printf 'mox: 10,000 replayed keys %.3f s (run %s s, without the replay %s s)\n' \
    "$(awk "BEGIN{print $m40 - $m0}")" "$m40" "$m0"
if command -v vim >/dev/null; then
    v40=$(best vim_run "$vmacro" 40); v0=$(best vim_run "$vmacro" 0)
    printf 'vim: 10,000 replayed keys %.3f s (run %s s, without the replay %s s)\n' \
        "$(awk "BEGIN{print $v40 - $v0}")" "$v40" "$v0"
    awk "BEGIN{d=$v40-$v0; if (d > 0) printf \"ratio mox/vim: %.2f\n\", ($m40-$m0)/d}"
fi
