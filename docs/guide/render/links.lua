-- The guide's Markdown pages as HTML pages in one folder: links between pages
-- lead to the rendered pages, links to the libraries' headers to the headers'
-- pages beside them; the marks the guide's checks read are left out; each
-- page takes its title from its first heading.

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

function Pandoc(doc)
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 then
      doc.meta.pagetitle = pandoc.utils.stringify(block.content)
      break
    end
  end
  return doc
end
