-- Runs a benchmark case's Lua text again and again in one process, as
-- bench_script --seconds runs a script, until the runs have taken SECONDS of
-- processor time; prints what the first run printed (every run must print
-- the same), "runs: N" and the time of one run (the total over N).
-- Usage: lua5.4 repeat.lua CASE.lua SECONDS
local file, seconds = arg[1], tonumber(arg[2] or "0")
local chunk = assert(loadfile(file))
local realPrint = print
local first, runs, spent = nil, 0, 0.0
repeat
  local lines = {}
  print = function(...)
    local parts = table.pack(...)
    for i = 1, parts.n do parts[i] = tostring(parts[i]) end
    lines[#lines + 1] = table.concat(parts, "\t")
  end
  local started = os.clock()
  chunk()
  spent = spent + (os.clock() - started)
  print = realPrint
  runs = runs + 1
  local text = table.concat(lines, "\n")
  if first == nil then
    first = text
  elseif text ~= first then
    realPrint(string.format("run %d printed another result:\n%s", runs, text))
    os.exit(1)
  end
until spent >= seconds
realPrint(first)
realPrint(string.format("runs: %d", runs))
realPrint(string.format("seconds: %.6f", spent / runs))
