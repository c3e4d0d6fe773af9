#!/usr/bin/env bash
# Interpreter speed: runs each program of programs/ as a whole process in mox
# (-script) and beside it the same algorithm in Lua 5.4, Python 3, Perl and
# Tcl 8.6, and reports the best of N wall-clock times and mox's ratio to each.
# Start-up: `mox -script` of a script that only quits, against
# `vim -u NONE -es -c q`.
# Usage: bench/qwel/run.sh [path/to/mox] [runs]   (default build/mox, 5 runs)
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mox=$(realpath "${1:-$top/build/mox}")
runs=${2:-5}
progs="$here/programs"
[ -x "$mox" ] || { echo "no mox at $mox (build it first)"; exit 1; }
if ! command -v lua5.4 >/dev/null; then
  apt-get install -y lua5.4 >/dev/null 2>&1 || echo "lua5.4 is missing and could not be installed"
fi

# best wall time in milliseconds of `runs` runs of a command
best() {
  local b=""
  for _ in $(seq "$runs"); do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 </dev/null || { echo "FAIL"; return; }
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000 ))
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
  done
  printf "%d.%03d" $((b / 1000)) $((b % 1000))
}

ratio() { python3 -c "print(f'{float($1)/float($2):.2f}')" 2>/dev/null || echo "-"; }

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp "$progs"/*.qw "$tmp/"
printf "%-8s %10s %10s %10s %10s %10s   %s\n" program "mox ms" "lua ms" "python ms" "perl ms" "tcl ms" "mox/lua mox/python mox/perl mox/tcl"
for p in fib sum strcat sort; do
  m=$(cd "$tmp" && best "$mox" -script "./$p.qw")
  l=$(best lua5.4 "$progs/$p.lua")
  y=$(best python3 "$progs/$p.py")
  r=$(best perl "$progs/$p.pl")
  c=$(best tclsh8.6 "$progs/$p.tcl")
  printf "%-8s %10s %10s %10s %10s %10s   %s %s %s %s\n" "$p" "$m" "$l" "$y" "$r" "$c" \
    "$(ratio "$m" "$l")" "$(ratio "$m" "$y")" "$(ratio "$m" "$r")" "$(ratio "$m" "$c")"
done
# Start-up takes a few milliseconds: more runs to find the best.
runs=$((runs * 4))
s=$(cd "$tmp" && best "$mox" -script ./quit.qw)
v=$(best vim -u NONE -es -c q)
echo "start-up: mox -script quit.qw ${s} ms, vim -u NONE -es -c q ${v} ms, ratio $(ratio "$s" "$v")"
