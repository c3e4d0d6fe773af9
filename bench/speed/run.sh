#!/usr/bin/env bash
# The speed benchmark of the whole program, MOX beside its peers in one run:
#   1. regex replace-all on one 10 MB line and on one 20 MB line, written back
#   2. the same replace-all on src-1m.txt (1,000,000 lines)
#   3. fib(27), sum and sort of bench/qwel/programs
#   4. counting "return" in src-1m.txt
#   5. start-up
#   6. memory (max RSS) opening src-1m.txt
# Peers: sed, perl, vim, emacs, Lua 5.4, Python 3, grep. A missing peer is
# shown as "not installed"; run as root, the script installs the missing
# ones first (emacs-nox only if that takes less than five minutes).
#
#   bench/speed/run.sh [-n RUNS] [-l LIMIT_S] [-m MOX] [-w WORKLOADS]
#     -n  runs per job (default 5): best and median wall time
#     -l  seconds before a run is killed and shown as ">LIMIT s" (default 60)
#     -m  the mox to measure (default: a Release build made in build-bench/)
#     -w  the workloads to run, e.g. 1,4 (default all)
# Data: $BENCH_DATA (default /tmp/bench-data), only read; copies and
# outputs go to a temporary folder that is removed at the end.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
runs=5 limit=60 mox= only=1,2,3,4,5,6
while getopts n:l:m:w: o; do
    case $o in
        n) runs=$OPTARG ;;
        l) limit=$OPTARG ;;
        m) mox=$(realpath "$OPTARG") ;;
        w) only=$OPTARG ;;
        *) sed -n '2,/^set/p' "$0" | sed '$d'; exit 2 ;;
    esac
done
. "$top/bench/data.sh"
bench_data src-1m.txt longline-10m.txt

if [ -z "$mox" ]; then
    build=$top/build-bench
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target mox >/dev/null
    mox=$build/mox
fi
[ -x "$mox" ] || { echo "no mox at $mox" >&2; exit 1; }

# The peers: command, then the Debian package that has it.
missing=
for p in sed:sed perl:perl vim:vim lua5.4:lua5.4 grep:grep /usr/bin/time:time emacs:emacs-nox; do
    command -v "${p%%:*}" >/dev/null || missing="$missing ${p#*:}"
done
command -v python3 >/dev/null || { echo "python3 is needed to run the benchmark" >&2; exit 1; }
if [ -n "$missing" ] && [ "$(id -u)" = 0 ]; then
    echo "installing:$missing"
    timeout 120 apt-get update >/dev/null 2>&1 || echo "apt-get update failed"
    for pkg in $missing; do
        timeout 300 apt-get install -y --no-install-recommends "$pkg" >/dev/null 2>&1 ||
            echo "could not install $pkg"
    done
fi
for p in sed perl vim lua5.4 grep emacs; do
    command -v "$p" >/dev/null || echo "not installed: $p"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mox-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/speed.py" --mox "$mox" --data "$data" --work "$work" \
    --runs "$runs" --limit "$limit" --only "$only"
