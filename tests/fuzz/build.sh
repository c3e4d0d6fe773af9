#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang++ with ASan and UBSan):
# the interpreter's sources are compiled once, two at a time, and every
# tests/fuzz/*_fuzz.cpp is linked against them.
# Run them with tests/fuzz/run.sh.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD:-$top/build-fuzz}
mkdir -p "$out/obj"
flags="-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I$top/src"
export flags out
# Compile what changed since the last build.
ls "$top"/src/qwel/*.cpp | xargs -P 2 -I{} sh -c '
  o="$out/obj/$(basename {} .cpp).o"
  [ "$o" -nt {} ] && [ -z "$(find "$(dirname {})" -name "*.h" -newer "$o")" ] || clang++ $flags -c {} -o "$o"'
for src in "$top"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  clang++ ${flags/fuzzer-no-link/fuzzer} -o "$out/$name" "$src" "$out"/obj/*.o -lm -lpthread
  echo "built $out/$name"
done
