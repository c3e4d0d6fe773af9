import functools
n, seed, a = 200000, 12345, []
for i in range(n):
    seed = (seed * 1103515245 + 12345) & 2147483647
    a.append(seed % 1000000)
a.sort(key=functools.cmp_to_key(lambda x, y: -1 if x < y else (1 if x > y else 0)))
assert all(a[i - 1] <= a[i] for i in range(1, n))
