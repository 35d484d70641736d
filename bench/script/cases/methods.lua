local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ total = 0 }, Counter) end
function Counter:add(n) self.total = self.total + n end
function Counter:value() return self.total end
local Double = setmetatable({}, { __index = Counter })
Double.__index = Double
function Double.new() return setmetatable({ total = 0 }, Double) end
function Double:add(n) self.total = self.total + 2 * n end
local c = Double.new()
for i = 1, 300000 do c:add(i % 3) end
print(c:value())
