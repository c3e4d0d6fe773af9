sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2); }
die "wrong" unless fib(27) == 196418;
