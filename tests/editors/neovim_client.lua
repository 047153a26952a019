-- The checks of the Neovim session: waits for zopl-lsp's diagnostics, then asks for a hover and a definition.
-- Loaded after the setup of docs/editors.md; writes what it saw to $ZOPL_NVIM_OUT.
local out = assert(io.open(os.getenv("ZOPL_NVIM_OUT"), "w"))
local function say(text)
  out:write(text, "\n")
  out:flush()
end
local function finish(status)
  out:close()
  vim.cmd(status == 0 and "qall!" or "cquit!")
end

local buffer = vim.api.nvim_get_current_buf()
say("filetype " .. vim.bo[buffer].filetype)
if not vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20) then
  say("no diagnostics in 10 s")
  finish(1)
  return
end
local severities = { "error", "warning", "info", "hint" }
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  say(string.format("%d:%d-%d:%d %s %s: %s", d.lnum + 1, d.col + 1, d.end_lnum + 1, d.end_col + 1,
    severities[d.severity], d.source or "?", d.message))
end

-- Asks the server about the word at a line and column (from 1).
local function ask(method, line, column)
  vim.api.nvim_win_set_cursor(0, { line, column - 1 })
  local answers = vim.lsp.buf_request_sync(buffer, method, vim.lsp.util.make_position_params(), 10000)
  for _, answer in pairs(answers or {}) do
    if answer.result then return answer.result end
  end
end

local hover = ask("textDocument/hover", 11, 14)
for _, line in ipairs(vim.split(hover and hover.contents.value or "no hover", "\n")) do
  say("hover: " .. line)
end
local definition = ask("textDocument/definition", 11, 8)
for _, location in ipairs(definition or {}) do
  say(string.format("definition: line %d, column %d", location.range.start.line + 1,
    location.range.start.character + 1))
end
finish(0)
