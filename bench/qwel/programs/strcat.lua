-- Lua strings are immutable: one character at a time goes into a buffer table.
local t = {}
for i = 1, 1000000 do t[#t + 1] = "x" end
assert(#table.concat(t) == 1000000)
