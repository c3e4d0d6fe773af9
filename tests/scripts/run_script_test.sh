#!/usr/bin/env bash
# Runs one script test: copies NAME.qw, the shared helpers of common/ (such
# as check.qw) and the folder NAME.d, if any, into a scratch directory, runs
# `mox -script ./NAME.qw` there with standard input from /dev/null, and
# compares its standard error with NAME.out.
# If NAME.args exists, its words follow the script name on the command line.
# If NAME.status exists, it holds the expected exit status. MOX_ROOT is this
# repository, so the build folder may be anywhere.
# The scratch directory's path reads as "." in the standard error compared.
set -u
mox=$(realpath "$1"); script=$2
dir=$(cd "$(dirname "$script")" && pwd); name=$(basename "$script" .qw)
# The site script comes from this repository's lib/, wherever the build is.
export MOX_ROOT
MOX_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
unset MOX_LIBRARY
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mox-test.XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
cp "$script" "$(dirname "$0")"/common/*.qw "$scratch/"
[ -d "$dir/$name.d" ] && cp -a "$dir/$name.d/." "$scratch/"
args=()
[ -f "$dir/$name.args" ] && read -r -a args < "$dir/$name.args"
cd "$scratch" || exit 1
HOME=$scratch "$mox" -script "./$name.qw" "${args[@]}" < /dev/null > stdout.txt 2> stderr.txt
status=$?
sed -i "s|$scratch|.|g" stderr.txt
fail=0
if ! diff -u "$dir/$name.out" stderr.txt; then fail=1; fi
if [ -f "$dir/$name.status" ]; then
  want=$(cat "$dir/$name.status")
  if [ "$status" != "$want" ]; then echo "exit status $status, expected $want"; fail=1; fi
fi
exit $fail
