# Sort benchmark: 200,000 integers through sort { } with a comparison block.
my $n = 200000;
my @t = map { ($_ * 7919) % $n } 0 .. $n - 1;
my $mode = $ARGV[0] // "";
@t = sort { $a <=> $b } @t if $mode ne "fill";
if ($mode eq "check") {
    for my $i (1 .. $n - 1) { die "not sorted" if $t[$i - 1] > $t[$i]; }
    print STDERR "sorted\n";
}
