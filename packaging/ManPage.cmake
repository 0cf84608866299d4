# cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=x.y.z -DSEE_ALSO="a;b" -DOUTPUT=file
#       -P ManPage.cmake
# Writes a manual page (section 1) from the program's own --help text, so the two never drift:
# the "usage:" line becomes the synopsis, the rest the description, kept as laid out.
foreach(var PROGRAM NAME SUMMARY VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          ${PROGRAM} --help
  OUTPUT_VARIABLE help
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "ManPage.cmake: '${NAME} --help' gave no help (status ${status})")
endif()

# roff: a backslash is written \e, a minus \-, and a line must not start with a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")

set(synopsis "")
if(help MATCHES "^usage: ([^\n]*)\n*(.*)$")
  set(synopsis "${CMAKE_MATCH_1}")
  set(help "${CMAKE_MATCH_2}")
endif()

string(TOUPPER "${NAME}" title)
set(page ".TH ${title} 1 \"\" \"zanto ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
if(synopsis)
  string(APPEND page ".SH SYNOPSIS\n.nf\n${synopsis}\n.fi\n")
endif()
if(NOT help STREQUAL "")
  string(APPEND page ".SH DESCRIPTION\n.nf\n${help}\n.fi\n")
endif()
if(SEE_ALSO)
  set(refs "")
  foreach(other ${SEE_ALSO})
    list(APPEND refs ".BR ${other} (1)")
  endforeach()
  list(JOIN refs ",\n" refs)
  string(APPEND page ".SH SEE ALSO\n${refs}\n")
endif()
file(WRITE "${OUTPUT}" "${page}")
