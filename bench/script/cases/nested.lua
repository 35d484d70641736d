local total, months = 0, 0
for acc = 1, 40000 do
  local balance = 1000 + acc % 500
  local month = 0
  while balance > 0 and month < 60 do
    month = month + 1
    local k = (acc + month) % 4
    if k == 0 then balance = balance * (1 + 0.01) - 35.5
    elseif k == 1 then balance = balance - (balance * 0.02 + 10)
    elseif k == 2 then
      local rate = 0.005 * (month % 3 + 1)
      balance = balance * (1 + rate) - 25
    else balance = balance - 40.25 end
    total = total + balance
  end
  months = months + month
end
print(string.format("%d %d", math.floor(total / 10 + 0.5), months))
