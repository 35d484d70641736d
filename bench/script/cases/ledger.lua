local Account = {}
Account.__index = Account
function Account.new(class) return setmetatable({balance = 0, posted = 0}, class) end
function Account:GetBalance() return self.balance end
function Account:Fee(amount) return amount // 50 + 1 end
function Account:Kind() return "current" end
function Account:Post(amount)
  self.balance = (self.balance + amount - self:Fee(amount)) % 1000000
  self.posted = self.posted + 1
end
local Savings = setmetatable({}, {__index = Account})
Savings.__index = Savings
function Savings:Fee(amount) return Account.Fee(self, amount) // 2 end
function Savings:Kind() return "savings" end
local Premium = setmetatable({}, {__index = Savings})
Premium.__index = Premium
function Premium:Fee(amount)
  if amount > 500 then return 0 else return Savings.Fee(self, amount) + 1 end
end

local n = 1000
local accounts = {}
local seed = 11
for i = 0, n - 1 do
  seed = (seed * 1103 + 12345) % 65536
  local k = seed % 3
  if k == 0 then accounts[i] = Account.new(Account)
  elseif k == 1 then accounts[i] = Account.new(Savings)
  else accounts[i] = Account.new(Premium) end
end
local total, savers = 0, 0
for pass = 1, 100 do
  for i = 0, n - 1 do
    accounts[i]:Post((i * 37 + pass * 11) % 1000 + 1)
    total = (total + accounts[i]:GetBalance()) % 1000000007
    if accounts[i]:Kind() == "savings" then savers = savers + 1 end
  end
end
print(total .. " " .. savers)
