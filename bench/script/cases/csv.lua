local ru, amountCents = 0, 0
local value
for i = 1, 100000 do
  local country
  if i % 3 == 0 then country = "RU" elseif i % 3 == 1 then country = "DE" else country = "FR" end
  local line = "ACME" .. (i % 97) .. ";" .. i .. ";" .. (i % 1000) .. ";" .. country .. ";2025-01-01"
  local rest = line
  local field = 0
  repeat
    local p = string.find(rest, ";", 1, true)
    if p == nil then
      value = rest
      rest = ""
    else
      value = string.sub(rest, 1, p - 1)
      rest = string.sub(rest, p + 1)
    end
    field = field + 1
    if field == 3 then amountCents = (amountCents + (tonumber(value) or 0)) % 1000000
    elseif field == 4 then if value == "RU" then ru = ru + 1 end end
  until rest == ""
end
print(ru .. " " .. amountCents .. " " .. value)
