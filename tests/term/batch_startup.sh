#!/usr/bin/env bash
# Start-up without a screen: the batch options in their designed positions,
# the fatal end of a batch run that does not exit, and the fatal exit on
# SIGTERM and SIGHUP.
set -u
mox=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-term.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/lib"
: > "$dir/lib/site.qw"
export MOX_ROOT=$dir MOX_LIBRARY=$dir/lib HOME=$dir
cd "$dir" || exit 1
fail=0
printf '\a\rMOX (0.F97.13): Fatal Error: Batch End with no exit\n' > want

check_batch_end() { # $@ = arguments
    "$mox" "$@" < /dev/null > out 2> err
    status=$?
    tail -n 1 err > last
    if [ $status != 255 ] || ! cmp -s want last || [ -s out ]; then
        echo "FAIL: mox $* -> status $status, stderr:"; od -c err | head; fail=1
    fi
}
check_batch_end -batch
check_batch_end -secure -batch
check_batch_end -secure -script
check_batch_end -batch extra words

# The site script is found through MOX_ROOT ("lib" below it) or MOX_LIBRARY;
# in -batch mode its loading is reported; command_line_hook gets the arguments.
mkdir -p "$dir/hook"
cat > "$dir/hook/site.qw" <<'QW'
define command_line_hook() { message(command_line_arg(2)); quit_mox(); }
QW
MOX_LIBRARY=$dir/hook "$mox" -batch hello < /dev/null > out 2> err
status=$?
printf 'loading %s/hook/site.qw\nhello\n' "$dir" > want_hook
if [ $status != 0 ] || ! cmp -s want_hook err; then
    echo "FAIL: command_line_hook -> status $status, stderr:"; cat err; fail=1
fi
(unset MOX_LIBRARY; "$mox" -batch < /dev/null > out 2> err)
if ! grep -qx "loading $dir/lib/site.qw" err; then
    echo "FAIL: MOX_ROOT alone does not give MOX_ROOT/lib:"; cat err; fail=1
fi

# Standard input that is not a terminal is read into "*stdin*", which is
# current, at its beginning; text ending in a newline gets an empty last line.
mkdir -p "$dir/stdin"
cat > "$dir/stdin/site.qw" <<'QW'
define command_line_hook()
{
   if (what_line == 1) message("at line 1");
   if (fsearch("second")) { if (what_line == 2) message("second on line 2"); }
   goto_line(100);
   if (what_line == 3) message("three lines");
   quit_mox();
}
QW
printf 'first\nsecond\n' | MOX_LIBRARY=$dir/stdin "$mox" -batch > out 2> err
printf 'loading %s/stdin/site.qw\nat line 1\nsecond on line 2\nthree lines\n' "$dir" > want_stdin
if ! cmp -s want_stdin err; then
    echo "FAIL: *stdin*:"; cat err; fail=1
fi

check_signal() { # $1 = signal
    # Standard input stays open and empty: the program waits in its reader.
    rm -f fifo; mkfifo fifo
    "$mox" < fifo > out 2> err &
    pid=$!
    exec 3> fifo
    sleep 0.5
    kill -"$1" $pid 2>/dev/null
    wait $pid
    status=$?
    exec 3>&-
    if [ $status != 255 ] || ! grep -q "Fatal Error: .* signal caught\." err; then
        echo "FAIL: SIG$1 -> status $status, stderr:"; cat err; fail=1
    fi
}
check_signal TERM
check_signal HUP

[ $fail = 0 ] && echo "batch start-up: all passed"
exit $fail
