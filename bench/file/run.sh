#!/usr/bin/env bash
# The file layer's benchmark: reads the 1,000,000-line src-1m.txt (and its
# CR LF twin) into a buffer through the file layer and writes it back, beside
# `vim -u NONE -es` opening the same file and `cat src-1m.txt > copy`.
# Best of N runs; wall time and peak resident memory.
#
#   bench/file/run.sh [RUNS]      (data: $BENCH_DATA, default /tmp/bench-data)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
data=${BENCH_DATA:-/tmp/bench-data}
gen=$top/../shared/bench/gen-data.sh
[ -x "$gen" ] || gen=/work/shared/bench/gen-data.sh
[ -f "$data/src-1m.txt" ] && [ -f "$data/src-1m-crlf.txt" ] || bash "$gen" "$data"

build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_BENCH=ON -DMOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target file_bench >/dev/null
fb=$build/bench/file/file_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# best NAME CMD...: run CMD $runs times; keep the fastest "NAME ms kb" line.
best() {
    local name=$1; shift
    local line best_ms= best_kb=
    for _ in $(seq "$runs"); do
        line=$("$@" | grep "^$name ")
        set -- "$@"
        local ms kb
        ms=$(echo "$line" | cut -d' ' -f2); kb=$(echo "$line" | cut -d' ' -f3)
        if [ -z "$best_ms" ] || awk "BEGIN{exit !($ms < $best_ms)}"; then best_ms=$ms; best_kb=$kb; fi
    done
    echo "$best_ms $best_kb"
}

read_lf=$(best read "$fb" read "$data/src-1m.txt")
read_crlf=$(best read "$fb" read "$data/src-1m-crlf.txt")
write_lf=$(best write "$fb" readwrite "$data/src-1m.txt" "$out/copy-mox")
vim=$(best peer "$fb" peer vim -u NONE -es -c 'q!' "$data/src-1m.txt")
cat_=$(best peer "$fb" peer sh -c "cat '$data/src-1m.txt' > '$out/copy-cat'")
cmp -s "$data/src-1m.txt" "$out/copy-mox" || { echo "write-back differs from the original" >&2; exit 1; }

ms() { echo "$1" | cut -d' ' -f1; }
mb() { echo "$1" | awk '{printf "%.1f", $2/1024}'; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
printf '%-34s %10s %10s\n' "workload (best of $runs)" "ms" "peak MB"
printf '%-34s %10s %10s\n' "mox read src-1m.txt" "$(ms "$read_lf")" "$(mb "$read_lf")"
printf '%-34s %10s %10s\n' "mox read src-1m-crlf.txt" "$(ms "$read_crlf")" "$(mb "$read_crlf")"
printf '%-34s %10s %10s\n' "vim -u NONE -es open src-1m.txt" "$(ms "$vim")" "$(mb "$vim")"
printf '%-34s %10s %10s\n' "mox write back (fsync included)" "$(ms "$write_lf")" "$(mb "$write_lf")"
printf '%-34s %10s %10s\n' "cat src-1m.txt > copy" "$(ms "$cat_")" "$(mb "$cat_")"
echo "read vs vim: $(ratio "$(ms "$read_lf")" "$(ms "$vim")")x   CR LF vs LF read: $(ratio "$(ms "$read_crlf")" "$(ms "$read_lf")")x   write vs cat: $(ratio "$(ms "$write_lf")" "$(ms "$cat_")")x"
