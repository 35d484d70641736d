local cols = 5
local n = 2000
local buf = {}
local seed = 3
for r = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  local p = r * cols
  buf[p] = r
  if seed % 11 == 0 then buf[p + 1] = nil else buf[p + 1] = (seed % 5000) / 4 end
  buf[p + 2] = "R" .. (seed % 9)
  buf[p + 3] = seed % 50
  buf[p + 4] = (seed // 7) % n
end
local amount, hits, same, qty, missing = 0.0, 0, 0, 0, 0
local key = "R4"
local best = 0
for round = 1, 60 do
  for r = 0, n - 1 do
    local p = r * cols
    if buf[p + 1] == nil then missing = missing + 1
    else amount = amount + buf[p + 1] end
    if buf[p + 2] == key then hits = hits + 1 end
    if buf[p] == buf[p + 4] then same = same + 1 end
    qty = qty + buf[p + 3]
    if best < buf[p + 3] then best = buf[p + 3] end
    buf[p + 3] = buf[p + 3] + 1
    if 60 <= buf[p + 3] then buf[p + 3] = buf[p + 3] - 60 end
  end
end
print(string.format("%d", math.floor(amount * 4 + 0.5)) .. " " .. hits .. " " .. same .. " " .. qty .. " " .. missing .. " " .. best)
