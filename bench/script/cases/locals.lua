-- Pascal's Round: halves to even.
local function round(x)
  local f = math.floor(x)
  local d = x - f
  if d > 0.5 or (d == 0.5 and f % 2 == 1) then return f + 1 end
  return f
end
local function score(a, b)
  local x = a * 3
  local y = b - a
  local f = x / (y * y + 1)
  local z
  if f > 1 then z = x else z = y end
  return z + round(f * 10)
end
local function label(n)
  local k = n % 4
  local s
  if k == 0 then s = "A" elseif k == 1 then s = "B" else s = "C" end
  return s
end
local total, amount = 0, 0
for i = 1, 500000 do
  total = (total + score(i % 100, i % 37) + 1000) % 1000000
  if label(i) == "B" then amount = amount + 0.5 end
end
print(string.format("%d %d", total, round(amount)))
