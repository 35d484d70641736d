local function linePrice(qty, price, discount)
  return qty * price * (1 - discount / 100)
end
local function tax(amount, rate)
  if amount > 100 then return amount * rate else return amount * rate * 0.5 end
end
local total, taxes = 0, 0
for i = 1, 1000000 do
  local net = linePrice(i % 17 + 1, 9.99 + i % 5, i % 30)
  taxes = taxes + tax(net, 0.2)
  total = total + net
end
print(string.format("%d %d", math.floor(total + 0.5), math.floor(taxes + 0.5)))
