# Sort benchmark: 200,000 integers through sorted() with cmp_to_key.
import sys
from functools import cmp_to_key
n = 200000
t = [(i * 7919) % n for i in range(n)]
if sys.argv[-1] != "fill":
    t = sorted(t, key=cmp_to_key(lambda a, b: -1 if a < b else (1 if a > b else 0)))
if sys.argv[-1] == "check":
    assert all(t[i - 1] <= t[i] for i in range(1, n))
    print("sorted", file=sys.stderr)
