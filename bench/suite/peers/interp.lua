-- An interpreter of the zopl statements dim, print and end in Lua, written as
-- a Lua programmer writes one for scripts like these: the common line shapes
-- are read straight from the line with an anchored pattern each (picked by
-- the line's first byte), and any other line goes through the general
-- tokenizer. Variables live in one table, so the newest declaration of a name
-- wins. Output lines end in CR LF, and numbers are shown as zopl shows them.
local vars = {}
local out = io.stdout
out:setvbuf("full", 65536)
local write, format, match, lower, byte, sub, find =
  out.write, string.format, string.match, string.lower, string.byte, string.sub, string.find

-- A number as zopl shows it: 16 significant digits, fixed from 0.1 up to
-- 10^16, otherwise a mantissa without its trailing zeros and a three-digit
-- exponent.
local function show(v)
  local a = v < 0 and -v or v
  if a >= 0.1 and a < 1e16 then return format("%.16g", v) end
  if v == 0 then return "0" end
  local m, sign, e = match(format("%.15e", v), "^(.-)0*e([-+])(%d+)$")
  return format("%se%s%03d", m, sign, tonumber(e))
end

-- The number at the start of a token that starts with a digit: digits with
-- at most one point, then an exponent of e or d; nothing else counts.
local function number(t)
  local n = match(t, "^%d*%.?%d*")
  local e = match(t, "^[eEdD][-+]?%d+", #n + 1)
  if e then n = n .. "e" .. sub(e, 2) end
  return tonumber(n) or 0
end

local function value(t)
  if find(t, "^%d") then return number(t) end
  return vars[lower(t)] or 0
end

-- The tokens of a line: blanks part them except inside quotes, and an
-- apostrophe outside quotes ends the line.
local function tokenize(line)
  local toks, n, p, len = {}, 0, 1, #line
  while true do
    p = find(line, "[^ ]", p)
    if not p or byte(line, p) == 39 then break end
    local start = p
    while p <= len do
      local c = byte(line, p)
      if c == 32 or c == 39 then break end
      if c == 34 then
        local close = find(line, '"', p + 1, true)
        while close and byte(line, close + 1) == 34 do
          close = find(line, '"', close + 2, true)
        end
        p = close and close + 1 or len + 1
      else
        p = find(line, "[ \"']", p) or len + 1
      end
    end
    n = n + 1
    toks[n] = sub(line, start, p - 1)
  end
  return toks
end

local function dim(toks)
  local i = 2
  while true do
    local name, v = lower(toks[i] or ""), 0
    if toks[i + 1] == "=" then i = i + 2; v = value(toks[i] or "") end
    vars[name] = v
    i = i + 1
    local c = toks[i]
    if not c or (sub(c, -1) == "," and toks[i + 1] ~= ",") then return end
  end
end

-- A print's items: a quoted text or a variable's value each, a final one
-- (not ending in ";") with a line end after it.
local function printItems(toks)
  local i = 2
  if not toks[2] then write(out, "\r\n") return end
  while toks[i] do
    local t = toks[i]
    local more = sub(t, -1) == ";"
    local text
    if byte(t) == 34 then
      local count = #t - (more and 3 or 2)
      text = count < 0 and sub(t, 2) or sub(t, 2, 1 + count)
    else
      text = show(vars[lower(more and sub(t, 1, -2) or t)] or 0)
    end
    if not more then write(out, text, "\r\n") return end
    write(out, text)
    i = i + 1
  end
end

local function general(line)
  line = line:gsub("\r$", "")
  local toks = tokenize(line)
  local word = lower(toks[1] or "")
  if word == "print" then printItems(toks)
  elseif word == "dim" then dim(toks)
  elseif word == "end" then return true end
end

for line in io.lines(arg[1]) do
  local first = byte(line)
  if first == 112 then -- p
    local text = match(line, '^print "([^"]*)"$')
    if text then
      write(out, text, "\r\n")
    else
      local name = match(line, "^print ([^ \"';\r]+)$")
      if name then
        write(out, show(vars[lower(name)] or 0), "\r\n")
      else
        local name2
        text, name2 = match(line, "^print \"([^\"]*)\"; ([^ \"';\r]+)$")
        if text then
          write(out, text, show(vars[lower(name2)] or 0), "\r\n")
        elseif general(line) then
          break
        end
      end
    end
  elseif first == 100 then -- d
    -- dim name = number, where the number is one tonumber reads as zopl does
    local name, number = match(line, "^dim ([^ \"']+) = (%d[%d.eE+-]*)$")
    local v = name and tonumber(number)
    if v then
      vars[lower(name)] = v
    elseif general(line) then
      break
    end
  elseif first == 39 or not first then -- a comment or a blank line
  elseif line == "end" or general(line) then
    break
  end
end
out:flush()
