# Writes a library's manual page (section 3) from the comment block at the top
# of its header, which is the library's manual; the page has no text of its
# own beyond how to include and link the library.
#
#   cmake -DHEADER=include/x.h -DPAGE=x.3 -DLIB=x -DVERSION=1.0
#         [-DSEE_ALSO=other(3),pkg-config(1)] -P manpage-from-header.cmake
#
# The block's first paragraph, "name — summary", is the NAME line. In the
# rest, a paragraph is a run of lines between blank ones; lines indented by
# four spaces or more are code, kept as they stand; "  - " starts a list item,
# continued by the lines indented further.
cmake_minimum_required(VERSION 3.21)
foreach(var HEADER PAGE LIB VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage-from-header.cmake needs -D${var}=...")
  endif()
endforeach()

# CMake lists split on ";" and group within brackets: such characters of the
# text travel as control characters until the page is written.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)

function(fail why)
  message(FATAL_ERROR "${HEADER}: ${why}")
endfunction()

# The block's lines, without the comment's own "/*", " * " and " */".
function(read_block out)
  file(READ "${HEADER}" text)
  string(REGEX MATCH "^[ \t\r\n]*/\\*[^\n]*\n" opening "${text}")
  string(FIND "${text}" "*/" end)
  if(NOT opening OR end EQUAL -1)
    fail("no comment block at the top")
  endif()
  string(LENGTH "${opening}" start)
  math(EXPR length "${end} - ${start}")
  string(SUBSTRING "${text}" ${start} ${length} block)
  string(REPLACE ";" "${semicolon}" block "${block}")
  string(REPLACE "[" "${open_bracket}" block "${block}")
  string(REPLACE "]" "${close_bracket}" block "${block}")
  string(REPLACE "\n" ";" lines "${block}")
  set(result "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*\\*( |$)" "" line "${line}")
    string(REGEX REPLACE "[ \t]+$" "" line "${line}")
    list(APPEND result "${line}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Text made safe for roff: backslashes, the characters outside ASCII that the
# headers use, and a leading dot or quote, which would make a request.
function(escape out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "—" "\\(em" text "${text}")
  string(REPLACE "–" "\\(en" text "${text}")
  string(REPLACE "×" "\\(mu" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Code keeps its minus signs as minus signs, for copying.
function(escape_code out text)
  escape(text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_block(lines)

# ---- NAME: the first paragraph ---------------------------------------------
set(title "")
set(body "")
set(in_title TRUE)
foreach(line IN LISTS lines)
  if(in_title AND line STREQUAL "" AND NOT title STREQUAL "")
    set(in_title FALSE)
  elseif(in_title)
    string(STRIP "${title} ${line}" title)
  else()
    list(APPEND body "${line}")
  endif()
endforeach()
if(NOT title MATCHES "^${LIB} — (.+)$")
  fail("the block does not begin with \"${LIB} — summary\"")
endif()
string(REGEX REPLACE "\\.$" "" summary "${CMAKE_MATCH_1}")
escape(summary "${summary}")

# ---- DESCRIPTION: the rest ---------------------------------------------------
set(page "")
set(state start) # start, none, text, code or list
set(list_indent 0)

function(emit text)
  set(page "${page}${text}\n" PARENT_SCOPE)
endfunction()
macro(end_code)
  if(state STREQUAL "code")
    emit(".fi\n.RE")
  endif()
endmacro()

foreach(line IN LISTS body)
  string(REGEX MATCH "^ +" indent "${line}")
  string(LENGTH "${indent}" indent)
  if(line STREQUAL "")
    end_code()
    set(state none)
  elseif(indent LESS 4 AND line MATCHES "^ *- (.*)$")
    end_code()
    set(list_indent ${indent})
    set(state list)
    escape(text "${CMAKE_MATCH_1}")
    emit(".IP \\(bu 2\n${text}")
  elseif(state STREQUAL "list" AND indent GREATER list_indent)
    string(STRIP "${line}" text)
    escape(text "${text}")
    emit("${text}")
  elseif(indent GREATER_EQUAL 4)
    if(NOT state STREQUAL "code")
      emit(".PP\n.RS 4\n.nf")
      set(state code)
    endif()
    string(SUBSTRING "${line}" 4 -1 text)
    escape_code(text "${text}")
    emit("${text}")
  else()
    if(NOT state STREQUAL "text")
      end_code()
      if(NOT state STREQUAL "start")
        emit(".PP")
      endif()
      set(state text)
    endif()
    escape(text "${line}")
    emit("${text}")
  endif()
endforeach()
end_code()

# ---- The page ----------------------------------------------------------------
string(TOUPPER "${LIB}" upper)
string(REPLACE "-" "\\-" lib_escaped "${LIB}")
set(see_also "")
if(SEE_ALSO)
  string(REPLACE "," ";" refs "${SEE_ALSO}")
  set(items "")
  foreach(ref IN LISTS refs)
    if(NOT ref MATCHES "^([^()]+)\\(([0-9])\\)$")
      message(FATAL_ERROR "SEE_ALSO: not a page reference: ${ref}")
    endif()
    string(REPLACE "-" "\\-" name "${CMAKE_MATCH_1}")
    list(APPEND items ".BR ${name} (${CMAKE_MATCH_2})")
  endforeach()
  list(JOIN items ",\n" items)
  set(see_also ".SH SEE ALSO\n${items}\n")
endif()

set(text ".TH ${upper} 3 \"\" \"bastiona ${VERSION}\" \"Library Functions Manual\"
.SH NAME
${lib_escaped} \\- ${summary}
.SH SYNOPSIS
.nf
.B #include <${LIB}.h>
.fi
.PP
Compile and link with
.BR pkg\\-config (1):
.PP
.RS 4
.nf
g++ \\-std=c++17 program.cpp $(pkg\\-config \\-\\-cflags \\-\\-libs ${LIB})
.fi
.RE
.PP
or, in CMake:
.PP
.RS 4
.nf
find_package(${LIB} REQUIRED)
target_link_libraries(program PRIVATE ${LIB}::${LIB})
.fi
.RE
.SH DESCRIPTION
${page}${see_also}")
string(REPLACE "${semicolon}" ";" text "${text}")
string(REPLACE "${open_bracket}" "[" text "${text}")
string(REPLACE "${close_bracket}" "]" text "${text}")
file(WRITE "${PAGE}" "${text}")
