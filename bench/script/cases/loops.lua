local total = 0
for i = 1, 1500 do
  for j = 1, 1500 do
    total = total + (i * j) % 7
  end
end
print(total)
