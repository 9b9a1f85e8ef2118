# Writes the guide's HTML pages into one folder that needs nothing else:
# each Markdown page of docs/guide as a page of its own, the pictures, the
# style sheet, and a page for each library's header, whose first block is its
# manual (the guide links to it for the fine print).
#   cmake -DPANDOC=... -DGUIDE=docs/guide -DHEADERS="a.h;b.h" -DOUT=DIR -P render-guide.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(render source page)
  execute_process(
    COMMAND "${PANDOC}" --from=gfm --to=html5 --standalone
            --template=${GUIDE}/render/template.html --lua-filter=${GUIDE}/render/links.lua
            --highlight-style=pygments --output=${OUT}/${page} ${source}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(GLOB pages "${GUIDE}/*.md")
foreach(source ${pages})
  get_filename_component(name "${source}" NAME_WE)
  render("${source}" "${name}.html")
endforeach()

# A header's page: the header as it stands, under a heading.
foreach(header ${HEADERS})
  get_filename_component(name "${header}" NAME)
  file(READ "${header}" text)
  set(markdown "${OUT}/${name}.md")
  file(WRITE "${markdown}"
       "# ${name}\n\nThe library's header: its first block is the library's manual. "
       "Back to [the guide](index.md).\n\n~~~~~~~~ c\n${text}~~~~~~~~\n")
  render("${markdown}" "${name}.html")
  file(REMOVE "${markdown}")
endforeach()

file(COPY "${GUIDE}/images" "${GUIDE}/render/style.css" DESTINATION "${OUT}")
