my ($n, $seed, @a) = (200000, 12345);
for (my $i = 0; $i < $n; $i++) { $seed = ($seed * 1103515245 + 12345) & 2147483647; push @a, $seed % 1000000; }
my @s = sort { $a <=> $b } @a;
for (my $i = 1; $i < $n; $i++) { die "unsorted" if $s[$i - 1] > $s[$i]; }
