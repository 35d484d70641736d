local total = 0
for i = 1, 300000 do
  local n, sum, digits = i, 0, 0
  repeat
    sum = sum + n % 10
    n = n // 10
    digits = digits + 1
  until n == 0
  total = (total + sum * digits) % 1000000
end
local roots, steps = 0, 0
for i = 1, 30000 do
  local a = i * 1.5
  local x, y = a, 0
  repeat
    y = x
    x = (x + a / x) / 2
    steps = steps + 1
  until y - x < 0.000001
  roots = roots + x
end
print(string.format("%d %d %d", total, steps, math.floor(roots + 0.5)))
