proc build {} { set s ""; for {set i 0} {$i < 1000000} {incr i} { append s x }; return [string length $s] }
if {[build] != 1000000} { error wrong }
