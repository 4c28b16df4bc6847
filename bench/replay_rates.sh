# Shell functions the replay benchmarks share (sourced, not run).

# "F frames in S s: R frames/s ..." on standard input -> R
rate() { sed -n 's/.* s: \([0-9.]*\) frames\/s.*/\1/p' | tail -n 1; }

# The median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
