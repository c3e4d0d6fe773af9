my $s = 0;
for (my $i = 1; $i <= 10000000; $i++) { $s += $i; }
die "wrong" unless $s == 50000005000000;
