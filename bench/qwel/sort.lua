-- Sort benchmark: 200,000 integers through table.sort with a comparator.
local n = 200000
local t = {}
for i = 0, n - 1 do t[i + 1] = (i * 7919) % n end
if arg[1] ~= "fill" then table.sort(t, function(a, b) return a < b end) end
if arg[1] == "check" then
  for i = 2, n do assert(t[i - 1] <= t[i]) end
  io.stderr:write("sorted\n")
end
