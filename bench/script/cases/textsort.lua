local n = 30000
local list = {}
local seed = 4321
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  list[i] = { name = string.char(65 + seed % 26) .. string.char(65 + (seed // 26) % 26) .. "CUST" .. (seed % 977),
              id = i, balance = seed / 100 }
end
local function sort(lo, hi)
  local i, j = lo, hi
  local pivot = list[(lo + hi) // 2].name
  repeat
    while list[i].name < pivot do i = i + 1 end
    while list[j].name > pivot do j = j - 1 end
    if i <= j then
      local a, b = list[i], list[j]
      list[i] = { name = b.name, id = b.id, balance = b.balance }
      list[j] = { name = a.name, id = a.id, balance = a.balance }
      i = i + 1
      j = j - 1
    end
  until i > j
  if lo < j then sort(lo, j) end
  if i < hi then sort(i, hi) end
end
sort(0, n - 1)
local checksum = 0
for i = 0, n - 1 do checksum = (checksum * 31 + list[i].id) % 1000003 end
print(list[0].name .. " " .. list[n - 1].name .. " " .. checksum)
