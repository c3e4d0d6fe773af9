#!/usr/bin/env bash
# The file layer's benchmark: reads the 1,000,000-line src-1m.txt (and its
# CR LF twin) into a buffer through the file layer and writes it back, beside
# `vim -u NONE -es` opening the same file and `cat src-1m.txt > copy`.
# Best of N runs (by wall time, and separately by processor time, which is
# the steadier figure when other work shares the machine); peak resident
# memory of that process.
#
#   bench/file/run.sh [RUNS]      (data: $BENCH_DATA, default /tmp/bench-data)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
. "$top/bench/data.sh"
bench_data src-1m.txt src-1m-crlf.txt

build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_BENCH=ON -DMOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target file_bench >/dev/null
fb=$build/bench/file/file_bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# best NAME CMD...: run CMD $runs times; prints "best_wall best_cpu peak_kb".
best() {
    local name=$1; shift
    local w= c= kb= line
    for _ in $(seq "$runs"); do
        line=$("$@" | grep "^$name ")
        set -- "$@"
        read -r _ lw lc lkb <<<"$line"
        if [ -z "$w" ] || awk "BEGIN{exit !($lw < $w)}"; then w=$lw; fi
        if [ -z "$c" ] || awk "BEGIN{exit !($lc < $c)}"; then c=$lc; kb=$lkb; fi
    done
    echo "$w $c $kb"
}

read_lf=$(best read "$fb" read "$data/src-1m.txt")
read_crlf=$(best read "$fb" read "$data/src-1m-crlf.txt")
write_lf=$(best write "$fb" readwrite "$data/src-1m.txt" "$out/copy-mox")
vim=$(best peer "$fb" peer vim -u NONE -es -c 'q!' "$data/src-1m.txt")
cat_=$(best peer "$fb" peer sh -c "cat '$data/src-1m.txt' > '$out/copy-cat'")
cmp -s "$data/src-1m.txt" "$out/copy-mox" || { echo "write-back differs from the original" >&2; exit 1; }

f() { echo "$1" | cut -d' ' -f"$2"; }
mb() { echo "$1" | awk '{printf "%.1f", $3/1024}'; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
row() { printf '%-34s %9s %9s %9s\n' "$1" "$(f "$2" 1)" "$(f "$2" 2)" "$(mb "$2")"; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-34s %9s %9s %9s\n' "workload (best of $runs)" "wall ms" "cpu ms" "peak MB"
row "mox read src-1m.txt" "$read_lf"
row "mox read src-1m-crlf.txt" "$read_crlf"
row "vim -u NONE -es open src-1m.txt" "$vim"
row "mox write back (fsync included)" "$write_lf"
row "cat src-1m.txt > copy" "$cat_"
for k in 1 2; do
    [ $k = 1 ] && what=wall || what=cpu
    echo "$what: read vs vim $(ratio "$(f "$read_lf" $k)" "$(f "$vim" $k)")x," \
         "CR LF vs LF read $(ratio "$(f "$read_crlf" $k)" "$(f "$read_lf" $k)")x," \
         "write vs cat $(ratio "$(f "$write_lf" $k)" "$(f "$cat_" $k)")x"
done
