local Item = {}
Item.__index = Item
function Item.new(class) return setmetatable({price = 0, qty = 0}, class) end
function Item:GetQty() return self.qty end
function Item:SetQty(v)
  if v > 99 then self.qty = v % 100 else self.qty = v end
end
function Item:GetWorth() return self.price * self.qty * self:Rate() // 100 end
function Item:Rate() return 100 end
local Discounted = setmetatable({}, {__index = Item})
Discounted.__index = Discounted
function Discounted:Rate() return 90 end
local Bulk = setmetatable({}, {__index = Discounted})
Bulk.__index = Bulk
function Bulk:Rate()
  if self.qty > 50 then return 75 else return 85 end
end

local n = 1000
local items = {}
local seed = 7
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  local k = seed % 3
  if k == 0 then items[i] = Item.new(Item)
  elseif k == 1 then items[i] = Item.new(Discounted)
  else items[i] = Item.new(Bulk) end
  items[i].price = seed % 1000 + 1
  items[i]:SetQty(seed % 90)
end
local total, restocked = 0, 0
for round = 1, 200 do
  for i = 0, n - 1 do
    total = (total + items[i]:GetWorth()) % 1000000007
    items[i]:SetQty(items[i]:GetQty() + 1)
    if items[i]:GetQty() == 0 then restocked = restocked + 1 end
  end
end
print(total .. " " .. restocked)
