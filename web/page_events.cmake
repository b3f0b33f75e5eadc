# Writes the page's page_events.js from platform/web/page_events.h, so that the event numbers and
# the record's layout are defined once:  cmake -DHEADER=... -DOUTPUT=... -P page_events.cmake
# Fails when the header has no kinds or misses a part of the layout.
file(READ ${HEADER} text)
string(REGEX MATCH "enum class PageEventKind : int32_t {[^}]*}" kinds "${text}")
string(REGEX MATCHALL "\n    [A-Za-z]+ = [0-9]+," lines "${kinds}")
if(NOT lines)
  message(FATAL_ERROR "${HEADER}: no PageEventKind values")
endif()
set(kind_js "")
foreach(line ${lines})
  string(REGEX REPLACE "\n    ([A-Za-z]+) = ([0-9]+)," "\\1: \\2" entry "${line}")
  string(APPEND kind_js "    ${entry},\n")
endforeach()
set(layout_js "")
foreach(part Bytes KindOffset AOffset BOffset NameOffset NameBytes)
  if(NOT text MATCHES "constexpr int32_t kPageEvent${part} = ([0-9]+);")
    message(FATAL_ERROR "${HEADER}: no kPageEvent${part}")
  endif()
  set(value ${CMAKE_MATCH_1})
  # kindOffset, nameBytes, ...: the constant's name after kPageEvent, its first letter lowered.
  string(SUBSTRING ${part} 0 1 first)
  string(SUBSTRING ${part} 1 -1 rest)
  string(TOLOWER ${first} first)
  string(APPEND layout_js "    ${first}${rest}: ${value},\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Written by the build from platform/web/page_events.h: the kinds of the program's input events
// and the layout of the record takeEvent writes (byte offsets). page.js uses these names only.
'use strict';

var CsgPageEvents = Object.freeze({
  kind: Object.freeze({
${kind_js}  }),
  layout: Object.freeze({
${layout_js}  }),
});
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
