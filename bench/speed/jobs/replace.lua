-- Regex replace-all with gsub: count_<digits> -> total_<digits>, in place.
local name = arg[1]
local f = assert(io.open(name, "rb"))
local s = f:read("a")
f:close()
s = s:gsub("count_(%d+)", "total_%1")
f = assert(io.open(name, "wb"))
f:write(s)
f:close()
