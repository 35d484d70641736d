local n = 300000
local series = {}
local stack = {}
local seed, total, deepest, popped = 7, 0, 0, 0
for pass = 1, 2 do
  for k = 0, 15 do series[k] = {} end
  for i = 1, n do
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    local k = seed % 16
    local v = (seed // 16) % 1000
    local s = series[k]
    s[#s + 1] = v
    local top = #stack
    if v < 500 then
      stack[top + 1] = v
      if top + 1 > deepest then deepest = top + 1 end
    elseif top > 0 then
      popped = popped + stack[top]
      stack[top] = nil
    end
  end
end
for k = 0, 15 do total = total + #series[k] * 1000 + series[k][#series[k]] end
print(string.format("%d %d %d %d", total, deepest, popped, #stack))
