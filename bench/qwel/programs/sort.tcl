proc less {x y} { expr {$x < $y ? -1 : ($x > $y ? 1 : 0)} }
set n 200000; set seed 12345; set a {}
for {set i 0} {$i < $n} {incr i} { set seed [expr {($seed * 1103515245 + 12345) & 2147483647}]; lappend a [expr {$seed % 1000000}] }
set s [lsort -command less $a]
