#!/usr/bin/env bash
# Sort benchmark: 200,000 integers sorted with a script comparison function in
# Qwel (array_sort), Lua 5.4 (table.sort), Python (cmp_to_key), Perl (sort { })
# and Tcl (lsort -command), in one run. Each program runs once building its
# data only ("fill") and once sorting too; the sort time is the difference
# (best of 3 each, CPU time), reported with its ratio to Lua. run.sh times the
# whole program (programs/sort.*: random data, verification included).
# Usage: bench/qwel/sort.sh [path/to/mox]
set -u
here=$(cd "$(dirname "$0")" && pwd)
mox=$(realpath "${1:-$here/../../build/mox}")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp "$here"/sort.* "$tmp"/
cd "$tmp"

# Best of 3 runs, in ms of CPU time (user + system): on a shared machine the
# wall clock measures the neighbours more than the program.
best_ms() {
    local best=999999 t
    for _ in 1 2 3; do
        /usr/bin/time -o cpu.txt -f "%U %S" "$@" >/dev/null 2>&1 </dev/null
        t=$(awk '{ printf "%d", ($1 + $2) * 1000 }' cpu.txt)
        [ -n "$t" ] && [ "$t" -lt $best ] && best=$t
    done
    echo $best
}

declare -A cmd=(
    [qwel]="$mox -script ./sort.qw"
    [lua]="lua5.4 sort.lua"
    [python]="python3 sort.py"
    [perl]="perl sort.pl"
    [tcl]="tclsh sort.tcl"
)
declare -A ms
for lang in qwel lua python perl tcl; do
    out=$(${cmd[$lang]} check 2>&1 </dev/null)
    case $out in *sorted*) ;; *) echo "$lang did not sort: $out" >&2 ;; esac
    full=$(best_ms ${cmd[$lang]} sort)
    base=$(best_ms ${cmd[$lang]} fill)
    ms[$lang]=$(( full - base ))
done
printf "%-8s %8s %8s\n" language "sort ms" "x Lua"
for lang in qwel lua python perl tcl; do
    ratio=$(awk -v a=${ms[$lang]} -v b=${ms[lua]} 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf "%-8s %8d %8s\n" $lang ${ms[$lang]} $ratio
done
