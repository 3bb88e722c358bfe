# Runs the file rule's check (SCRIPT, scripts/check-file-access.cmake) on FIXTURE
# (tests/data/file-access) and passes only when the check fails listing every line marked
# "// caught: <what>" there, by its number and with that kind, and no other line: a pattern
# that stopped matching, a line a list glued to the next, a near miss taken for a call or a
# call inside platform/ all fail it.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${SCRIPT}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed the fixture of forbidden calls:\n${all}")
endif()

# The marked lines, read as the check reads them.
get_filename_component(scripts "${SCRIPT}" DIRECTORY)
include(${scripts}/source-lines.cmake)
file(GLOB_RECURSE fixtures RELATIVE ${FIXTURE} ${FIXTURE}/*.cpp ${FIXTURE}/*.h)
set(expected 0)
foreach(fixture IN LISTS fixtures)
  source_lines(${FIXTURE}/${fixture} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "// caught: (.*)$")
      set(entry "${fixture}:${number}: ${CMAKE_MATCH_1}: ")
      string(FIND "${all}" "${entry}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "the check does not list \"${entry}\":\n${all}")
      endif()
      math(EXPR expected "${expected} + 1")
    endif()
  endforeach()
endforeach()
if(expected LESS 50)
  message(FATAL_ERROR "only ${expected} marked lines found in ${FIXTURE}")
endif()

string(REGEX MATCHALL "\n[ ]+[A-Za-z0-9_/.-]+:[0-9]+: " listed "${all}")
list(LENGTH listed count)
if(NOT count EQUAL expected)
  message(FATAL_ERROR "the check lists ${count} lines, ${expected} are marked:\n${all}")
endif()
