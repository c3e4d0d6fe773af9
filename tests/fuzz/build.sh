#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang++ with ASan and UBSan).
# Run one with, for example:
#   build-fuzz/regex_fuzz -max_total_time=900 tests/fuzz/regex_corpus
#   tests/fuzz/run_eval_fuzz.sh 900
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out="$top/build-fuzz"
mkdir -p "$out"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$top/src"
clang++ $flags -o "$out/regex_fuzz" "$top/tests/fuzz/regex_fuzz.cpp" "$top"/src/qwel/*.cpp -lm
echo "built $out/regex_fuzz"
clang++ $flags -o "$out/eval_fuzz" "$top/tests/fuzz/eval_fuzz.cpp" \
  "$top"/src/qwel/*.cpp -lm -lpthread
echo "built $out/eval_fuzz"
