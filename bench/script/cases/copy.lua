local total, longNames = 0, 0
local name, date
for i = 1, 300000 do
  local line = tostring(100000 + i % 900000) .. "ACME TRADING  " .. tostring(1000000 + i % 7919) .. "20250101"
  local code = tonumber(string.sub(line, 1, 6)) or 0
  name = string.match(string.sub(line, 7, 20), "^%s*(.-)%s*$")
  local qty = tonumber(string.sub(line, 21, 27)) or 0
  date = string.sub(line, 28, 35)
  if #name > 10 then longNames = longNames + 1 end
  total = (total + code % 1000 + qty % 1000 + #date) % 1000000
end
print(total .. " " .. longNames .. " " .. name .. " " .. date)
