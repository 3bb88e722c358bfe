# The file rule of src/, checked by the test suite (ctest "file_access"):
#   cmake -DSOURCE_DIR=<checkout>/src -P scripts/check-file-access.cmake
# Outside src/platform/, nothing opens, creates, copies, renames or links a file, or makes a
# folder, by name: such calls follow a link, wait on a FIFO or write through a hard link left
# at a name the program made. platform/FileAccess and platform/AtomicFile hold the one rule
# (OpenForReading, CreateNewFile, OpenForWritingInPlace, MakeFolder, RenameFile,
# CopyFileAtomically, TAtomicFile) and TextReader, TextWriter and IniFile go through it. Lists
# every call that bypasses it, and fails when there is any.
#
# The check reads code, not types: a call is told by its name and the shape of its arguments,
# on one line, outside comments and quoted text. ctest "file_access_catches" runs it on
# tests/data/file-access, one line of every kind below, so that a pattern that stops matching
# fails too.

cmake_minimum_required(VERSION 3.25)

# What bypasses the rule: bypass(<what> <regular expression of the code> [<unless this one
# matches too>]). Each pattern is an argument of its own, never an element of a list: a list
# would split it at a ";" or glue two at an unmatched "[". A QTemporaryFile is not among them:
# it makes a new name of its own, exclusively, following no link.
set(bypass_count 0)
function(bypass what pattern)
  set(bypass_what_${bypass_count} "${what}" PARENT_SCOPE)
  set(bypass_pattern_${bypass_count} "${pattern}" PARENT_SCOPE)
  set(bypass_unless_${bypass_count} "${ARGV2}" PARENT_SCOPE)
  math(EXPR next "${bypass_count} + 1")
  set(bypass_count ${next} PARENT_SCOPE)
endfunction()

# Not part of a longer name; a call with something in its parentheses (or on the next line).
set(start "(^|[^A-Za-z_0-9])")
set(argument "[ \t]*[({][ \t]*([^)} \t]|$)")
# A free function, plain or through its namespace (std::filesystem::, fs::, ::).
set(free "(^|[^A-Za-z_0-9.>:])(::)?([A-Za-z_][A-Za-z_0-9]*::)*")

bypass("QFile::copy, ::rename, ::link or ::resize by name"
       "QFile::(copy|rename|link|symLink|moveToTrash|resize)[ \t]*\\(")
bypass("a file copied, renamed or linked through an object"
       "[.>](copy|rename|link|symLink|moveToTrash)${argument}")
bypass("a QFile given a name" "${start}QFile[ \t]+[A-Za-z_][A-Za-z_0-9]*${argument}")
bypass("a QFile given a name" "(^|[^A-Za-z_0-9<])QFile${argument}")
bypass("a QFile given a name" "make_(unique|shared)<QFile>${argument}")
bypass("a file given a name" "[.>]setFileName[ \t]*\\(")
bypass("a printer or PDF writer writing a file by name" "[.>]setOutputFileName[ \t]*\\(")
bypass("a printer or PDF writer writing a file by name" "${start}QPdfWriter")
bypass("QSaveFile" "${start}QSaveFile")
bypass("a copy of a file made by QTemporaryFile" "createNativeFile[ \t]*\\(")
bypass("a picture read or written by name" "[.>](save|load)${argument}")
# A picture made from one argument is read from a file of that name, unless the "argument" is
# a parameter's declaration: a function returning a picture.
bypass("a picture read or written by name"
       "${start}(QImage|QPixmap|QBitmap|QIcon|QMovie)[ \t]*([A-Za-z_][A-Za-z_0-9]*)?[ \t]*[({][^,(){}]+[)}]"
       "[(][ \t]*(const[ \t]+)?[A-Za-z_][A-Za-z_0-9:<>]*[ \t&*]+[A-Za-z_][A-Za-z_0-9]*[ \t]*(=[^)]*)?[)]")
bypass("a file read or written by name"
       "${start}(QImageReader|QImageWriter|QTextDocumentWriter|QLockFile|QSettings)[ \t]*([A-Za-z_][A-Za-z_0-9]*)?[ \t]*[({][ \t]*([^&)} \t]|$)")
bypass("a file read or written by name" "${start}make_(unique|shared)<(QImageReader|QImageWriter|QLockFile|QSettings)>")
bypass("a process's input or output file by name" "setStandard(Input|Output|Error)File[ \t]*\\(")
bypass("a zip archive opened by name" "${start}zip_open[ \t]*\\(")
bypass("a folder made by name" "${start}(mkpath|mkdir|mkdirat|create_directory|create_directories)[ \t]*\\(")
bypass("std::fstream" "${start}(basic_)?([io]?fstream|filebuf)")
bypass("fopen" "${start}(fopen|fopen64|freopen)[ \t]*\\(")
bypass("::open" "${start}::(open|open64|openat|creat)[ \t]*\\(")
# Unqualified: a descriptor taken (an assignment, a condition, an argument, a return).
bypass("::open" "([=(,!&|?][ \t]*|return[ \t]+)(open|open64|openat|creat)[ \t]*\\(")
bypass("a rename or copy by name"
       "${free}(rename|renameat|renameat2|copy_file|copy_symlink|truncate|resize_file)[ \t]*\\(")
bypass("a rename or copy by name" "(filesystem|fs)::copy[ \t]*\\(")
bypass("a link made by name"
       "${free}(link|linkat|symlink|symlinkat|create_hard_link|create_symlink|create_directory_symlink)[ \t]*\\(")
bypass("a FIFO or device made by name" "${free}(mkfifo|mkfifoat|mknod|mknodat)[ \t]*\\(")

# Words one of the patterns above needs: a line with none of them is not looked at further.
set(keywords
    "copy|rename|link|symLink|moveToTrash|resize|QFile|FileName|QPdfWriter|QSaveFile|createNativeFile|save|load|QImage|QPixmap|QBitmap|QIcon|QMovie|QTextDocumentWriter|QLockFile|QSettings|setStandard|zip_open|mkpath|mkdir|create_director|fstream|filebuf|fopen|open|creat|truncate|resize_file|mkfifo|mknod")

# The sites allowed: allow(<source> <regular expression of the line> <why>). Only a name the
# program did not make may be here: a resource, a system path, a file the user chose.
set(allowed_count 0)
function(allow source line why)
  set(allowed_source_${allowed_count} "${source}" PARENT_SCOPE)
  set(allowed_line_${allowed_count} "${line}" PARENT_SCOPE)
  set(allowed_why_${allowed_count} "${why}" PARENT_SCOPE)
  math(EXPR next "${allowed_count} + 1")
  set(allowed_count ${next} PARENT_SCOPE)
endfunction()

allow("conversion/Data.cpp" "QFile f[(]QStringLiteral[(]\":/" "a resource compiled into the program")
allow("views/ui/ReportProject.cpp" "printer[.]setOutputFileName[(]out->FileName[)]"
      "the PDF file the user chose in the save dialog (AskOutput)")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout>/src -P check-file-access.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)

# A line is taken whole whatever it holds.
include(${CMAKE_CURRENT_LIST_DIR}/source-lines.cmake)

set(faults "")
set(fault_count 0)
math(EXPR last_bypass "${bypass_count} - 1")
math(EXPR last_allowed "${allowed_count} - 1")
foreach(source IN LISTS sources)
  if(source MATCHES "^platform/")
    continue()
  endif()
  source_lines(${SOURCE_DIR}/${source} lines)
  if(NOT "${lines}" MATCHES "${keywords}")
    continue()
  endif()
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "${keywords}")
      continue()
    endif()
    source_line("${line}" line)
    string(REPLACE "\r" "" line "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    # What is in quotes is text (a character in single quotes first, so that '"' opens none),
    # and what follows // is a comment.
    string(REGEX REPLACE "'([^'\\\\]|\\\\.[^']*)'" "' '" code "${line}")
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${code}")
    string(REGEX REPLACE "//.*$" "" code "${code}")
    # An atomic's load(std::memory_order_...) reads no file.
    string(REGEX REPLACE "load[ \t]*\\([ \t]*(std::)?memory_order_[a-z_]+[ \t]*\\)" "load()" code "${code}")
    foreach(b RANGE ${last_bypass})
      if(NOT code MATCHES "${bypass_pattern_${b}}")
        continue()
      endif()
      if(NOT bypass_unless_${b} STREQUAL "" AND code MATCHES "${bypass_unless_${b}}")
        continue()
      endif()
      set(allowed_here FALSE)
      if(allowed_count GREATER 0)
        foreach(a RANGE ${last_allowed})
          if(source STREQUAL allowed_source_${a} AND line MATCHES "${allowed_line_${a}}")
            set(allowed_here TRUE)
            set(allowed_used_${a} TRUE)
          endif()
        endforeach()
      endif()
      if(NOT allowed_here)
        string(STRIP "${line}" shown)
        string(APPEND faults "\n  ${source}:${number}: ${bypass_what_${b}}: ${shown}")
        math(EXPR fault_count "${fault_count} + 1")
      endif()
      break()
    endforeach()
  endforeach()
endforeach()

# An allowance no line uses any more is taken out, so that the list stays the list of sites.
if(allowed_count GREATER 0)
  foreach(a RANGE ${last_allowed})
    if(NOT allowed_used_${a})
      string(APPEND faults "\n  allowed site no longer found: ${allowed_source_${a}}: ${allowed_line_${a}}")
      math(EXPR fault_count "${fault_count} + 1")
    endif()
  endforeach()
endif()

if(fault_count GREATER 0)
  message(FATAL_ERROR "${fault_count} file calls bypass platform/FileAccess:${faults}")
endif()
message(STATUS "every file call outside src/platform goes through platform/FileAccess")
