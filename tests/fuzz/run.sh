#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 30) at low
# priority, starting from its seed corpus tests/fuzz/NAME_corpus (libFuzzer
# adds new inputs to a copy in build-fuzz/). A crash stops the run with the
# failing input saved in build-fuzz/ and a non-zero status.
#   tests/fuzz/run.sh [SECONDS] [NAME...]   (NAME: regex_fuzz, eval_fuzz, key_decoder_fuzz; default all)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD:-$top/build-fuzz}
secs=${1:-30}; shift || true
"$top/tests/fuzz/build.sh" >/dev/null
rm -f "$out"/crash-* "$out"/leak-* "$out"/timeout-*
names=("$@")
if [ ${#names[@]} = 0 ]; then
  for src in "$top"/tests/fuzz/*_fuzz.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
for name in "${names[@]}"; do
  work="$out/${name%_fuzz}_corpus"
  mkdir -p "$work"
  cp "$top/tests/fuzz/${name%_fuzz}_corpus"/* "$work/"
  echo "== $name, $secs s"
  (cd "$out" && nice -n 10 "./$name" -max_total_time="$secs" -timeout=20 -rss_limit_mb=3072 \
     -max_len=4096 -print_final_stats=1 -artifact_prefix="$out/" "$work" 2>&1 |
     grep -E '^(Done|stat::new_units_added|==|SUMMARY|.*ERROR)' ) || true
  # libFuzzer's status is lost in the pipe: a crash leaves its input behind.
  if ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* >/dev/null 2>&1; then
    echo "$name found a failing input:"; ls "$out"/crash-* "$out"/leak-* "$out"/timeout-* 2>/dev/null
    exit 1
  fi
done
