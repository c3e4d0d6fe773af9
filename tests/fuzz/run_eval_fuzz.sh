#!/usr/bin/env bash
# Builds and runs the eval fuzz target for the given number of seconds
# (default 900) at low priority in one process, starting from the seed corpus
# of real scripts; new inputs go to build-fuzz/eval_corpus, crashes to
# build-fuzz/. Prints libFuzzer's final statistics.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
secs=${1:-900}
"$top/tests/fuzz/build.sh" >/dev/null
work="$top/build-fuzz/eval_corpus"
mkdir -p "$work"
cp "$top"/tests/fuzz/eval_corpus/* "$work/"   # the seeds; libFuzzer adds to this copy
cd "$top/build-fuzz"
exec nice -n 10 ./eval_fuzz -max_total_time="$secs" -timeout=20 -rss_limit_mb=3072 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/" \
  "$work"
