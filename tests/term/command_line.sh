#!/usr/bin/env bash
# The interactive command line: --help and --version print to standard output
# with status 0 before the screen is touched; a bad option or position is
# refused with status 2. Then the library's visiting through the real vector in
# batch mode, and an init.qw with an error that does not stop the start.
set -u
mox=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-cli.XXXXXX")
trap 'cd /; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
unset MOX_ROOT MOX_LIBRARY
export HOME=$dir XDG_CONFIG_HOME=$dir/config
fail=0

# arguments | status | standard output starts with | standard error starts with
while IFS='|' read -r args want_status want_out want_err; do
    read -r -a argv <<< "$args"
    "$mox" "${argv[@]}" < /dev/null > out 2> err
    status=$?
    if [ "$status" != "$want_status" ] || [ "$(head -c ${#want_out} out)" != "$want_out" ] ||
       [ "$(head -c ${#want_err} err)" != "$want_err" ]; then
        echo "FAIL: mox $args -> status $status"; echo "stdout:"; cat out; echo "stderr:"; cat err
        fail=1
    fi
done <<'TABLE'
--help|0|Usage: mox [OPTION] [+LINE[:COL]] [FILE]...|
--version|0|mox 0.F97.13|
-secure --help|0|Usage: mox|
-x|2||mox: unknown option '-x'
--nonsense a.txt|2||mox: unknown option '--nonsense'
a.txt -x|2||mox: unknown option '-x'
a.txt --help|2||mox: unknown option '--help'
+|2||mox: bad position '+'
+x a.txt|2||mox: bad position '+x'
+3: a.txt|2||mox: bad position '+3:'
+3:4:5 a.txt|2||mox: bad position '+3:4:5'
-batch --help|255||loading
TABLE
# --help and --version write only to standard output
"$mox" --help > out 2> err
if [ -s err ] || ! grep -q "init.qw" out; then echo "FAIL: --help output"; cat out err; fail=1; fi

# The real vector in batch mode (arguments after -batch): every file visited,
# the first shown at the + position; a directory refused with a message.
mkdir -p config/mox adir
printf 'one\ntwo\nthree four five\n' > b.data
cat > config/mox/init.qw <<'QW'
define command_line_hook()
{
   visit_command_line();
   message(Sprintf("shown %s at %d:%d", whatbuf(), what_line, what_column(), 3));
   if (bufferp("a.data")) message("a.data visited");
   quit_mox();
}
QW
"$mox" -batch adir +3:5 b.data a.data < /dev/null > out 2> err
status=$?
grep -v '^loading ' err > got
printf 'adir is a directory: not opened\nshown b.data at 3:5\na.data visited\n' > want
if [ $status != 0 ] || ! cmp -s want got; then
    echo "FAIL: batch visiting -> status $status"; diff want got; fail=1
fi

# An error in init.qw is reported; what it defined before the error stays and
# the start goes on to the command line.
cat >> config/mox/init.qw <<'QW'
this_is_not_defined();
QW
"$mox" -batch b.data < /dev/null > out 2> err
status=$?
if [ $status != 0 ] || ! grep -q 'this_is_not_defined' err || ! grep -q "init.qw" err ||
   ! grep -qx 'shown b.data at 1:1' err; then
    echo "FAIL: init.qw error -> status $status"; cat err; fail=1
fi

[ $fail = 0 ] && echo "command line: all passed"
exit $fail
