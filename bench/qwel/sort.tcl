# Sort benchmark: 200,000 integers through lsort -command.
set n 200000
set t {}
for {set i 0} {$i < $n} {incr i} { lappend t [expr {($i * 7919) % $n}] }
proc cmp {a b} { expr {$a < $b ? -1 : ($a > $b ? 1 : 0)} }
set mode [lindex $argv 0]
if {$mode ne "fill"} { set t [lsort -command cmp $t] }
if {$mode eq "check"} {
    for {set i 1} {$i < $n} {incr i} {
        if {[lindex $t [expr {$i - 1}]] > [lindex $t $i]} { error "not sorted" }
    }
    puts stderr sorted
}
