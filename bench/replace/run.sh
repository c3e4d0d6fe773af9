#!/usr/bin/env bash
# The replace benchmark: in src-1m.txt, every count_ followed by digits
# becomes total_ and the same digits. MOX does it with re_fsearch and
# replace_match in a script (undo recording on, as for any visited file);
# sed -E, perl -pi and vim -u NONE -es do the same on their own copies in the
# same run. The outputs must be byte-identical. Then MOX runs once more on
# the file doubled, to check that the time grows linearly.
#
#   bench/replace/run.sh [RUNS]      (data: $BENCH_DATA, default /tmp/bench-data)
#
# Figures: best wall time of RUNS runs, and the CPU time (user + system) of
# that run; the machine is shared, so the CPU time is the steadier figure.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
runs=${1:-3}
. "$top/bench/data.sh"
bench_data src-1m.txt
src=$data/src-1m.txt

build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOX_BENCH=ON -DMOX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target mox replace_bench >/dev/null
mox=$build/mox

work=$(mktemp -d "${TMPDIR:-/tmp}/mox-replace.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/job.qw" "$work/job.qw"
cat "$src" "$src" > "$work/double.src"

# run NAME INPUT CMD...: copies INPUT to $work/NAME.txt before each of the
# runs, runs CMD (where the word FILE stands for the copy) and prints
# "best_wall cpu_of_that_run".
run() {
    local name=$1 input=$2; shift 2
    local best= cpu= i t
    for i in $(seq "$runs"); do
        cp "$input" "$work/$name.txt"
        local args=()
        for a in "$@"; do [ "$a" = FILE ] && args+=("$work/$name.txt") || args+=("$a"); done
        /usr/bin/time -f "%e %U %S" -o "$work/time" "${args[@]}" </dev/null >/dev/null 2>"$work/$name.err" ||
            { echo "$name failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
        local wall u s
        read -r wall u s <"$work/time"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then
            best=$wall; cpu=$(awk "BEGIN{printf \"%.2f\", $u + $s}")
        fi
    done
    echo "$best $cpu"
}

cd "$work"
m=$(run mox "$src" "$mox" -script ./job.qw FILE)
p=$(run perl "$src" perl -pi -e 's/count_([0-9]+)/total_$1/g' FILE)
s=$(run sed "$src" sed -E -i 's/count_([0-9]+)/total_\1/g' FILE)
v=$(run vim "$src" vim -u NONE -es -c '%s/count_\([0-9]\+\)/total_\1/g' -c 'wq' FILE)
d=$(run mox2 "$work/double.src" "$mox" -script ./job.qw FILE)

for n in perl sed vim; do
    cmp -s mox.txt "$n.txt" || { echo "mox and $n outputs differ" >&2; exit 1; }
done
cmp -s mox.txt "$src" && { echo "mox changed nothing" >&2; exit 1; }
cat mox.txt mox.txt | cmp -s - mox2.txt || { echo "the doubled run differs" >&2; exit 1; }
matches=$(grep -o 'count_[0-9]\+' "$src" | wc -l)

w() { echo "$1" | cut -d' ' -f1; }
c() { echo "$1" | cut -d' ' -f2; }
ratio() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
echo "replace count_N -> total_N in src-1m.txt ($matches matches), best of $runs runs"
printf '%-28s %9s %9s %12s\n' "program" "wall s" "cpu s" "wall vs mox"
printf '%-28s %9s %9s %12s\n' "mox -script job.qw" "$(w "$m")" "$(c "$m")" "1.00"
printf '%-28s %9s %9s %12s\n' "perl -pi" "$(w "$p")" "$(c "$p")" "$(ratio "$(w "$p")" "$(w "$m")")"
printf '%-28s %9s %9s %12s\n' "sed -E -i" "$(w "$s")" "$(c "$s")" "$(ratio "$(w "$s")" "$(w "$m")")"
printf '%-28s %9s %9s %12s\n' "vim -u NONE -es" "$(w "$v")" "$(c "$v")" "$(ratio "$(w "$v")" "$(w "$m")")"
printf '%-28s %9s %9s %12s\n' "mox on the doubled file" "$(w "$d")" "$(c "$d")" "$(ratio "$(w "$d")" "$(w "$m")")"
# The search-and-replace loop alone (no interpreter, no file input/output),
# in CPU milliseconds: the part of the run that the search code owns.
hot() { "$build/bench/replace/replace_bench" "$1" | awk '/^replace/ {print $2}'; }
h1=$(hot "$src"); h2=$(hot "$work/double.src")
echo "search+replace loop alone: $h1 ms cpu; doubled file: $h2 ms (x$(ratio "$h2" "$h1"))"
echo "doubling the file: wall x$(ratio "$(w "$d")" "$(w "$m")"), cpu x$(ratio "$(c "$d")" "$(c "$m")") (linear: at most 2)"
