local Order = {}
Order.__index = Order
function Order:net() return self.amount * (1 - self.customer.discount) end
function Order:shipping()
  if self.customer.region == 1 then return 5 else return 5 + self.qty * 0.5 end
end
function Order:book() self.customer.orders = self.customer.orders + 1 end
local customers = {}
for i = 0, 49 do
  customers[i] = { discount = (i % 5) / 20, region = i % 3, orders = 0 }
end
local orders = {}
for i = 0, 999 do
  orders[i] = setmetatable({ customer = customers[i % 50], amount = 10.0 + i % 90, qty = 1 + i % 4 }, Order)
end
local total = 0
for pass = 1, 200 do
  for i = 0, 999 do
    total = total + orders[i]:net() + orders[i]:shipping()
    orders[i]:book()
  end
end
print(string.format("%d %d", math.floor(total + 0.5), customers[7].orders))
