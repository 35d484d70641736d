local stock = {}
local prices = { markup = 1.2, count = 0 }
for i = 0, 999 do
  stock[i] = { qty = i % 50, reserved = 0, price = 2.0 + i % 13, value = 0.0, low = false }
end
for pass = 1, 300 do
  for i = 0, 999 do
    local s = stock[i]
    s.reserved = (s.reserved + pass) % 7
    s.value = (s.qty - s.reserved) * s.price * prices.markup
    s.low = s.qty < s.reserved * 3
    prices.count = prices.count + 1
  end
end
local sum, lows = 0, 0
for i = 0, 999 do
  local s = stock[i]
  sum = sum + s.value
  if s.low then lows = lows + 1 end
end
print(string.format("%d %d %d", math.floor(sum + 0.5), lows, prices.count))
