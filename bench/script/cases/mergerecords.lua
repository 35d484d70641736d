local function copy(p) return {name = p.name, city = p.city, age = p.age} end
local n = 2000
local src, a, b = {}, {}, {}
local seed = 99
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  src[i] = {name = "N" .. (seed % 1500), city = string.char(65 + seed % 7) .. "town", age = seed % 90}
  a[i] = {name = "", city = "", age = 0}
  b[i] = {name = "", city = "", age = 0}
end
local checksum = 0
for round = 1, 2 do
  for i = 0, n - 1 do a[i] = copy(src[(i * round) % n]) end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = lo + width
      if mid > n then mid = n end
      local hi = mid + width
      if hi > n then hi = n end
      local i, j, k = lo, mid, lo
      while k < hi do
        local first
        if i < mid then
          if j >= hi then first = true
          elseif a[i].city < a[j].city then first = true
          elseif a[i].city > a[j].city then first = false
          else first = a[i].name <= a[j].name end
        else
          first = false
        end
        if first then
          b[k] = copy(a[i])
          i = i + 1
        else
          b[k] = copy(a[j])
          j = j + 1
        end
        k = k + 1
      end
      lo = hi
    end
    for i = 0, n - 1 do
      local t = copy(b[i])
      a[i] = copy(t)
    end
    width = width * 2
  end
  for i = 0, n - 1 do checksum = (checksum * 31 + a[i].age) % 1000003 end
end
print(a[0].city .. a[0].name .. " " .. a[n - 1].city .. a[n - 1].name .. " " .. checksum)
