-- The guide's Markdown pages as HTML pages in one folder: links between pages
-- lead to the rendered pages, links to the libraries' headers to the headers'
-- pages beside them; the marks the guide's checks read are left out; each
-- line of a code block that pandoc does not highlight is a span of its own,
-- as pandoc makes those it highlights, so that a long line that wraps goes on
-- indented, and so is each of its words, so that it wraps only between words,
-- never after the hyphen of an option (style.css); each page takes its title
-- from its first heading.

local function rendered(target)
  local page, rest = target:match("^([%w_%-]+)%.md(.*)$")
  if page then
    return page .. ".html" .. rest
  end
  local header = target:match("^%.%./%.%./include/([%w_]+%.h)$")
  if header then
    return header .. ".html"
  end
  return target
end

function Link(link)
  link.target = rendered(link.target)
  return link
end

function RawBlock(raw)
  if raw.format == "html" and raw.text:match("^<!%-%-") then
    return {}
  end
end

local function escaped(text)
  return (text:gsub("&", "&amp;"):gsub("<", "&lt;"):gsub(">", "&gt;"))
end

-- Blocks pandoc does not highlight: commands, declarations, a program's output.
function CodeBlock(block)
  local class = block.classes[1]
  if class and class ~= "console" then
    return nil
  end
  local lines = {}
  for line in (block.text .. "\n"):gmatch("(.-)\n") do
    local words = escaped(line):gsub("%S+", '<span class="word">%0</span>')
    lines[#lines + 1] = '<span class="line">' .. words .. "</span>"
  end
  local pre = class and '<pre class="' .. class .. '">' or "<pre>"
  return pandoc.RawBlock("html", pre .. "<code>" .. table.concat(lines, "\n") .. "</code></pre>")
end

function Pandoc(doc)
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      doc.meta.pagetitle = pandoc.utils.stringify(block.content)
      break
    end
  end
  return doc
end
