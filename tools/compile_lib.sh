#!/bin/sh
# Copies the script library into OUT and byte-compiles it there with the
# program just built: compile_lib.sh MOX SOURCE-LIB OUT
set -eu
mox=$1 src=$2 out=$3
tools=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
cp "$src"/*.qw "$out"/
# The compiled forms are used only when they are newer than their sources.
touch -t 200001010000 "$out"/*.qw
cd "$tools"
MOX_LIBRARY=$out "$mox" -script ./byte_compile.qw "$out"/*.qw < /dev/null
