# A source file cut into lines for a CMake list. Three characters act on a list (";"
# separates, "[" ... "]" groups, "\" escapes) and would glue or split lines: they stand in for
# themselves while the file is cut, and source_line() gives each line back as it was.
string(ASCII 1 _source_lines_backslash)
string(ASCII 2 _source_lines_semicolon)
string(ASCII 3 _source_lines_open)
string(ASCII 4 _source_lines_close)

# OUT: the lines of FILE, one list item each, the three characters standing in.
function(source_lines file out)
  file(READ "${file}" text)
  string(REPLACE "\\" "${_source_lines_backslash}" text "${text}")
  string(REPLACE ";" "${_source_lines_semicolon}" text "${text}")
  string(REPLACE "[" "${_source_lines_open}" text "${text}")
  string(REPLACE "]" "${_source_lines_close}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# OUT: LINE, an item of source_lines, as the file has it.
function(source_line line out)
  string(REPLACE "${_source_lines_backslash}" "\\" line "${line}")
  string(REPLACE "${_source_lines_semicolon}" ";" line "${line}")
  string(REPLACE "${_source_lines_open}" "[" line "${line}")
  string(REPLACE "${_source_lines_close}" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()
