local n, a, seed = 200000, {}, 12345
for i = 1, n do seed = (seed * 1103515245 + 12345) & 2147483647; a[i] = seed % 1000000 end
table.sort(a, function(x, y) return x < y end)
for i = 2, n do assert(a[i - 1] <= a[i]) end
