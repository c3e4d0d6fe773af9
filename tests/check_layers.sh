#!/usr/bin/env bash
# Checks that includes only go down the layers of the editor: a file under
# src/LAYER/ may include headers of its own layer and of the layers below it.
# qwel/ stands beside the editor: it includes only itself, and the editor
# reaches it through its public headers (never the *internal.h ones).
# Includes listed in layer_exceptions.txt beside this script are accepted.
# Usage: check_layers.sh [SOURCE_ROOT]  (default: the repository of this script)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$(cd "$here/.." && pwd)}
exceptions=$(grep -v '^#' "$here/layer_exceptions.txt" 2>/dev/null | awk 'NF >= 2 {print $1 " " $2}')
declare -A used=()

# The layers, bottom first. This list is the one place the order is written.
LAYERS=(platform text file edit abbrev display keys mini main)

rank() { # $1 = folder name; prints its position, or nothing
    local i
    for i in "${!LAYERS[@]}"; do [ "${LAYERS[$i]}" = "$1" ] && { echo "$i"; return; }; done
}

fail=0
cd "$root/src" || exit 2
while IFS= read -r -d '' file; do
    own=${file#./}; own=${own%%/*}
    while IFS=: read -r line target; do
        dep=${target%%/*}
        [ "$dep" = "$target" ] && continue # a header beside it, named without a folder
        bad=
        if [ "$own" = qwel ]; then
            [ "$dep" != qwel ] && bad="the interpreter includes only itself"
        elif [ "$dep" = qwel ]; then
            case $target in *internal.h) bad="the interpreter's internal header";; esac
        else
            r_own=$(rank "$own"); r_dep=$(rank "$dep")
            if [ -z "$r_dep" ]; then bad="no layer named $dep"
            elif [ "$r_dep" -gt "$r_own" ]; then bad="$dep/ is above $own/"
            fi
        fi
        if [ -n "$bad" ] && grep -qxF "src/${file#./} $target" <<<"$exceptions"; then
            used["src/${file#./} $target"]=1
            bad=
        fi
        if [ -n "$bad" ]; then
            echo "src/${file#./}:$line: includes \"$target\": $bad"
            fail=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find . -name '*.h' -print0 -o -name '*.cpp' -print0)
while IFS= read -r e; do
    [ -n "$e" ] && [ -z "${used[$e]:-}" ] && echo "stale line in layer_exceptions.txt: $e"
done <<<"$exceptions"
[ $fail = 0 ] && echo "includes follow the layers: ${LAYERS[*]}"
exit $fail
