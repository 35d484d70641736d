-- Lua builds a long text in a buffer of pieces: appending to a string copies it.
local parts = {}
for i = 1, 1000000 do parts[#parts + 1] = string.char(65 + i % 26) end
local s = table.concat(parts)
local count = 0
for i = 1, #s // 1000 do
  if string.sub(s, i * 1000 - 25, i * 1000 - 23) == "XYZ" then count = count + 1 end
end
print(#s .. " " .. string.sub(s, 999990, 999999) .. " " .. count)
