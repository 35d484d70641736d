local total = 0
local rate = 0.05 / 12
for loan = 1, 40000 do
  local balance = 10000 + loan % 997
  local payment = balance * 0.01 + 2.5
  for month = 1, 120 do
    local interest = balance * rate
    local fee = interest * 0.1 + 0.25
    balance = balance + interest - payment + fee
    total = total + interest
  end
end
print(string.format("%d", math.floor(total / 100 + 0.5)))
