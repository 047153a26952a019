-- A data-driven interpreter of the zopl statements dim, print and end, as a
-- user could write it in Lua. Variables live in one table, so the newest
-- declaration of a name wins. Line ends are CR LF.
local vars = {}
local out = io.stdout
out:setvbuf("full", 65536)

local function tokenize(line)
  local toks, n, p, len = {}, 0, 1, #line
  while true do
    p = line:find("[^ ]", p)
    if not p or line:sub(p, p) == "'" then break end
    local start = p
    while p <= len do
      local c = line:sub(p, p)
      if c == " " or c == "'" then break end
      if c == '"' then
        local close = line:find('"', p + 1, true)
        while close and line:sub(close + 1, close + 1) == '"' do
          close = line:find('"', close + 2, true)
        end
        p = close and close + 1 or len + 1
      else
        p = (line:find("[ \"']", p) or len + 1)
      end
    end
    n = n + 1
    toks[n] = line:sub(start, p - 1)
  end
  return toks
end

local function value(t)
  if t:find("^%d") then return tonumber(t:match("^[%d.]+[eE][-+]?%d+") or t:match("^[%d.]+")) or 0 end
  return vars[t:lower()] or 0
end

local function show(v)
  return string.format("%.16g", v)
end

local function dim(toks)
  local i = 2
  while true do
    local name, v = (toks[i] or ""):lower(), 0
    if toks[i + 1] == "=" then i = i + 2; v = value(toks[i] or "") end
    vars[name] = v
    i = i + 1
    local c = toks[i]
    if not c or c == "" or (c:sub(-1) == "," and toks[i + 1] ~= ",") then return end
  end
end

local function print_items(toks)
  local i = 2
  if not toks[2] then out:write("\r\n") return end
  while toks[i] do
    local t = toks[i]
    local more = t:sub(-1) == ";"
    local text
    if t:sub(1, 1) == '"' then
      local count = #t - (more and 3 or 2)
      text = count < 0 and t:sub(2) or t:sub(2, 1 + count)
    else
      text = show(value(more and t:sub(1, -2) or t))
    end
    if not more then out:write(text, "\r\n") return end
    out:write(text)
    i = i + 1
  end
end

for line in io.lines(arg[1]) do
  line = line:gsub("\r$", "")
  local toks = tokenize(line)
  local word = (toks[1] or ""):lower()
  if word == "print" then print_items(toks)
  elseif word == "dim" then dim(toks)
  elseif word == "end" then break end
end
out:flush()
