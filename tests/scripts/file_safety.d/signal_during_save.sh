# Sends SIGTERM to a mox that is saving a large file, once the save has
# begun (its temporary, or for a file with two names its recovery copy, is
# there), and reports what was left.
mox=$1
export XDG_STATE_HOME="$PWD/state"
for kind in renamed in-place; do
  rm -f big.txt big2.txt '#big.txt'
  yes 'an old line of the big file' | head -c 30000000 > big.txt
  cp big.txt orig.txt
  [ $kind = in-place ] && ln big.txt big2.txt
  "$mox" -script ./save_big.qw 2>/dev/null &
  pid=$!
  for i in $(seq 3000); do
    ls -A . state/mox 2>/dev/null | grep -q -e '^\.mox-save-' -e '^big\.txt\.' && break
    sleep 0.005
  done
  kill -TERM $pid
  wait $pid
  if cmp -s big.txt orig.txt; then state=old
  elif { printf 'NEW FIRST LINE\n'; cat orig.txt; } | cmp -s - big.txt; then state=new
  else state=MIXED; fi
  [ $state = MIXED ] && echo "FAIL $kind save: the file is half old, half new"
  left=$(ls -A . state/mox 2>/dev/null | grep -c -e '^\.mox-save-' -e '^big\.txt\.')
  [ "$left" = 0 ] || echo "FAIL $kind save: $left temporaries or copies left"
  echo "$kind save ended whole"
done
