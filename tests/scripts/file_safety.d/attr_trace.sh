# Saves a file with a permission mode and a user attribute under strace and
# lists every change made through a name instead of a handle.
mox=$1
printf 'attr text\n' > a.txt
chmod 640 a.txt
setfattr=$(command -v setfattr)
[ -n "$setfattr" ] && setfattr -n user.mox -v kept a.txt 2>/dev/null
cat > attr.qw <<'QW'
() = read_file("a.txt");
insert("new ");
() = write_buffer("a.txt");
quit_mox();
QW
strace -f -qq -o trace.txt -e trace=chmod,fchmodat,chown,lchown,fchownat,setxattr,lsetxattr,removexattr,lremovexattr \
  "$mox" -script ./attr.qw 2>/dev/null
n=$(grep -c -v -e '+++ exited' trace.txt)
[ "$n" = 0 ] || { echo "FAIL changes made through the name:"; cat trace.txt; }
[ "$(stat -c %a a.txt)" = 640 ] && [ "$(cat a.txt)" = 'new attr text' ] && echo "mode kept, nothing changed through the name"
