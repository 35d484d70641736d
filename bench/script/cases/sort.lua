local n = 1500
local items = {}
local seed = 12345
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  items[i] = { key = seed, name = "item" .. i }
end
for i = 1, n - 1 do
  local t = { key = items[i].key, name = items[i].name }
  local j = i - 1
  while j >= 0 do
    if items[j].key <= t.key then break end
    items[j + 1] = { key = items[j].key, name = items[j].name }
    j = j - 1
  end
  items[j + 1] = t
end
print(items[0].key .. " " .. items[n - 1].key .. " " .. items[0].name)
