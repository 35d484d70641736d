local n = 1000
local lines = {}
for i = 0, n - 1 do
  lines[i] = { code = i, qty = i % 10, price = 1.5 + i % 7, total = 0.0, name = "item" .. i }
end
local big = 0
for pass = 1, 600 do
  for i = 0, n - 1 do
    lines[i].qty = lines[i].qty + pass % 3
    lines[i].total = lines[i].qty * lines[i].price
    if lines[i].total > 1000 then big = big + 1 end
  end
end
local sum = 0
for i = 0, n - 1 do sum = sum + lines[i].total end
print(string.format("%d %d %s", math.floor(sum + 0.5), big, lines[n - 1].name))
