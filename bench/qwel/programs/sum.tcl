proc total {} { set s 0; for {set i 1} {$i <= 10000000} {incr i} { incr s $i }; return $s }
if {[total] != 50000005000000} { error wrong }
