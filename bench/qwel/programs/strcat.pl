my $s = "";
for (my $i = 0; $i < 1000000; $i++) { $s .= "x"; }
die "wrong" unless length($s) == 1000000;
