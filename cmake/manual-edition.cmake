# Makes one system's edition of the manual from its source, in which the
# passages that hold on one system only stand between marker lines:
#
#   @linux            what follows is the Linux edition's only
#   @windows          what follows is the Windows edition's only
#   @end              back to what both editions share
#
# Everything else is copied as it stands. The source's lines end in CR LF and
# so do the editions' (CMake reads text without its carriage returns; they
# are put back on the way out).
#   cmake -DSOURCE=docs/QUIPLET.DOC -DEDITION=windows -DOUTPUT=QUIPLET.DOC -P manual-edition.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EDITION MATCHES "^(linux|windows)$")
  message(FATAL_ERROR "EDITION must be linux or windows, not '${EDITION}'")
endif()
file(READ "${SOURCE}" rest)
set(edition "")
# The system of the passage being read; empty where both editions share it.
set(passage "")
set(line_number 1)
while(TRUE)
  # A marker is a whole line starting with @. What is left always starts a
  # line, so the search sees a line end before it.
  string(FIND "\n${rest}" "\n@" at)
  if(at EQUAL -1)
    if(passage)
      message(FATAL_ERROR "${SOURCE}: the @${passage} passage is never closed with @end")
    endif()
    string(APPEND edition "${rest}")
    break()
  endif()
  set(cut ${at})
  string(SUBSTRING "${rest}" 0 ${cut} piece)
  if(passage STREQUAL "" OR passage STREQUAL EDITION)
    string(APPEND edition "${piece}")
  endif()
  string(REGEX MATCHALL "\n" piece_lines "${piece}")
  list(LENGTH piece_lines count)
  math(EXPR line_number "${line_number} + ${count}")
  string(SUBSTRING "${rest}" ${cut} -1 rest)
  string(FIND "${rest}" "\n" end_of_marker)
  if(end_of_marker EQUAL -1)
    set(marker "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${end_of_marker} marker)
    math(EXPR next "${end_of_marker} + 1")
    string(SUBSTRING "${rest}" ${next} -1 rest)
  endif()
  string(STRIP "${marker}" marker)
  if(marker STREQUAL "@linux" OR marker STREQUAL "@windows")
    # One system's passage may follow the other's directly.
    string(SUBSTRING "${marker}" 1 -1 passage)
  elseif(marker STREQUAL "@end")
    if(NOT passage)
      message(FATAL_ERROR "${SOURCE}:${line_number}: @end outside a passage")
    endif()
    set(passage "")
  else()
    message(FATAL_ERROR "${SOURCE}:${line_number}: unknown marker '${marker}'")
  endif()
  math(EXPR line_number "${line_number} + 1")
endwhile()
string(REPLACE "\n" "\r\n" edition "${edition}")
file(WRITE "${OUTPUT}.new" "${edition}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
