-- Counts the plain string "return" in the file: string.find with plain=true.
local f = assert(io.open(arg[1], "rb"))
local s = f:read("a")
f:close()
local n, i = 0, 1
while true do
  local a, b = s:find("return", i, true)
  if not a then break end
  n = n + 1
  i = b + 1
end
print(n)
