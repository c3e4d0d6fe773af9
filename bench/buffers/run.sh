#!/usr/bin/env bash
# Creating many buffers: `mox -script` makes N buffers with setbuf, each name
# looked up first and then given (made unique), beside `vim -u NONE -es`
# adding N buffers with :badd (vim itself grows quadratically: 4 s for 5,000,
# 47 s for 10,000, 330 s for 20,000 buffers here, so it runs once and only
# for N = 5,000).
# Best wall time of RUNS runs for N = 5,000, 10,000 and 20,000.
#
#   bench/buffers/run.sh [RUNS]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-3}
build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_BENCH=ON -DMOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target mox >/dev/null
mox=$build/mox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# best CMD...: the best wall time in seconds of $runs runs.
best() {
    local b= t0 t1 t
    for _ in $(seq "$runs"); do
        t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
        t=$(awk "BEGIN{print $t1 - $t0}")
        if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
    done
    echo "$b"
}

printf '%8s %10s %10s %8s\n' N mox vim mox/vim
for n in 5000 10000 20000; do
    cat > distinct.qw <<QW
variable i;
for (i = 0; i < $n; i++) setbuf(Sprintf("buffer %d", i, 1));
quit_mox();
QW
    d=$(best "$mox" -script ./distinct.qw)
    if [ "$n" -le 5000 ] && command -v vim >/dev/null; then
        v=$(runs=1 best vim -u NONE -es -c "for i in range($n) | exe 'badd buffer'.i | endfor" -c 'qa!')
        printf '%8d %10.3f %10.3f %8.3f\n' "$n" "$d" "$v" "$(awk "BEGIN{print $d / $v}")"
    else
        printf '%8d %10.3f %10s %8s\n' "$n" "$d" - -
    fi
done
