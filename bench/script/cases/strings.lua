local s = ""
for i = 1, 100000 do s = s .. tostring(i % 10) end
print(#s .. " " .. string.sub(s, 1, 12))
