local a, b, c, d = 0, 0, 0, 0
for i = 1, 3000000 do
  local code = (i * 7) % 13
  if code == 0 then a = a + 1
  elseif code == 1 or code == 2 then b = b + code
  elseif code == 3 then c = c + 3
  elseif code == 4 or code == 5 or code == 6 then d = d + 1
  elseif code == 7 then a = a - 1
  elseif code == 8 then b = (b * 2) % 1000
  elseif code == 9 or code == 10 then c = c + i % 7
  else d = d + 2 end
end
print(a .. " " .. b .. " " .. c .. " " .. d)
