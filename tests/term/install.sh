#!/usr/bin/env bash
# cmake --install into a temporary prefix: the program, its script library
# with the byte-compiled forms, and the manual page land in place, and the
# installed program, run from another directory, finds and uses its library.
set -u
mox=$1
build=$(cd "$(dirname "$mox")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/mox-install.XXXXXX")
trap 'cd /; rm -rf "$dir"' EXIT
unset MOX_ROOT MOX_LIBRARY
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config
mkdir -p "$HOME"
fail=0
prefix=$dir/prefix
if ! cmake --install "$build" --prefix "$prefix" > "$dir/install.log" 2>&1; then
    echo "FAIL: cmake --install"; cat "$dir/install.log"; exit 1
fi
for f in bin/mox share/man/man1/mox.1 share/mox/lib/site.qw share/mox/lib/site.qwc \
         share/mox/lib/defaults.qwc share/mox/lib/modes.qwc share/mox/lib/mode_code.qwc; do
    [ -f "$prefix/$f" ] || { echo "FAIL: $f not installed"; fail=1; }
done
[ -x "$prefix/bin/mox" ] || { echo "FAIL: bin/mox not executable"; fail=1; }

# From another directory: the library is found beside the program and its
# byte-compiled forms are loaded: modes and help work.
mkdir -p "$dir/elsewhere/sub"
cd "$dir/elsewhere/sub" || exit 1
printf 'x = 1\n' > notes.py
mkdir -p "$XDG_CONFIG_HOME/mox"
cat > "$XDG_CONFIG_HOME/mox/init.qw" <<'QW'
define command_line_hook()
{
   variable m, name;
   visit_command_line();
   m = whatmode();
   name = ();
   message(Sprintf("root %s", MOX_ROOT, 1));
   message(Sprintf("%s mode %s", whatbuf(), name, 2));
   help();
   message(Sprintf("%s %d", whatbuf(), fsearch("Ctrl-S save"), 2));
   quit_mox();
}
QW
"$prefix/bin/mox" -batch notes.py < /dev/null > out 2> err
status=$?
{
    echo "loading $prefix/share/mox/lib/site.qwc"
    echo "loading $prefix/share/mox/lib/defaults.qwc"
    echo "loading $prefix/share/mox/lib/keys.qwc"
    echo "loading $XDG_CONFIG_HOME/mox/init.qw"
    echo "loading $prefix/share/mox/lib/modes.qwc"
    echo "loading $prefix/share/mox/lib/mode_script.qwc"
    echo "loading $prefix/share/mox/lib/modeutil.qwc"
    echo "root $prefix/share/mox"
    echo "notes.py mode Python"
    echo "loading $prefix/share/mox/lib/help.qwc"
    echo "*help* 11"
} > want
if [ $status != 0 ] || ! diff -u want err; then echo "FAIL: installed run, status $status"; fail=1; fi

# The script library's tests give the same output with the installed,
# byte-compiled library.
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
for t in "$scripts"/site_*.qw; do
    name=$(basename "$t" .qw)
    rm -rf "$dir/run" && mkdir -p "$dir/run"
    [ -d "$scripts/$name.d" ] && cp -a "$scripts/$name.d/." "$dir/run/"
    cp "$t" "$scripts"/common/*.qw "$dir/run/"
    (cd "$dir/run" && HOME=$dir/run "$prefix/bin/mox" -script "./$name.qw" < /dev/null > /dev/null 2> err.txt)
    cmp -s "$dir/run/err.txt" "$scripts/$name.out" ||
        { echo "FAIL: $name differs with the installed library:"; diff "$scripts/$name.out" "$dir/run/err.txt"; fail=1; }
done
cd "$dir/elsewhere/sub" || exit 1

"$prefix/bin/mox" --version > out 2>&1
grep -qx 'mox 0.F97.13' out || { echo "FAIL: installed --version"; cat out; fail=1; }

# The manual page documents the command line, the keys, the files and the
# environment.
for section in "COMMAND LINE" KEYS FILES ENVIRONMENT; do
    grep -q "^\.SH $section" "$prefix/share/man/man1/mox.1" || { echo "FAIL: man page lacks $section"; fail=1; }
done
if command -v man > /dev/null; then
    MANWIDTH=80 man -l "$prefix/share/man/man1/mox.1" > man.txt 2> /dev/null
    grep -q 'XDG_CONFIG_HOME' man.txt || { echo "FAIL: man cannot render the page"; fail=1; }
fi

# On a terminal the installed program loads the same byte-compiled library
# (its tables are the same as in batch mode) and shows the file.
if command -v tmux > /dev/null; then
    rm -f "$XDG_CONFIG_HOME/mox/init.qw"
    printf 'first line of notes\n' > notes.txt
    sock="mox-install-$$"
    tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 24 \
        "env TERM=xterm-256color '$prefix/bin/mox' notes.txt"
    shown=
    for _ in $(seq 50); do
        shown=$(tmux -L "$sock" capture-pane -p -t 0 2>/dev/null)
        case $shown in *"first line of notes"*) break ;; esac
        sleep 0.1
    done
    tmux -L "$sock" kill-server 2> /dev/null
    case $shown in
        *"Error"*|*"error"*) echo "FAIL: installed program on a terminal reports an error:"; echo "$shown"; fail=1 ;;
        *"first line of notes"*) ;;
        *) echo "FAIL: installed program on a terminal does not show the file:"; echo "$shown"; fail=1 ;;
    esac
fi

[ $fail = 0 ] && echo "install: all passed"
exit $fail
