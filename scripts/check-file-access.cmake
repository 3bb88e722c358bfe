# The file rule of src/, checked by the test suite (ctest "file_access"):
#   cmake -DSOURCE_DIR=<checkout>/src -P scripts/check-file-access.cmake
# Outside src/platform/, nothing opens, creates, copies, renames or links a file, or makes a
# folder, by name: such calls follow a link, wait on a FIFO or write through a hard link left
# at a name the program made. platform/FileAccess and platform/AtomicFile hold the one rule
# (OpenForReading, CreateNewFile, OpenForWritingInPlace, MakeFolder, RenameFile,
# CopyFileAtomically, TAtomicFile) and TextReader, TextWriter and IniFile go through it. Lists
# every call that bypasses it, and fails when there is any.

# What bypasses the rule, as "what|regular expression" (no comment lines are read). A
# QTemporaryFile is not among them: it makes a new name of its own, exclusively, following no
# link.
set(bypasses
    "QFile::copy or QFile::rename or QFile::link|QFile::(copy|rename|link|symLink)[ \t]*\\("
    "a file copied, renamed or linked through an object|[.](copy|rename|link)[ \t]*\\([^)]"
    "a QFile given a name|(^|[^A-Za-z_0-9])QFile[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*[({][^)}]"
    "a QFile given a name|(^|[^A-Za-z_0-9<])QFile[ \t]*[({][^)}]"
    "a QFile given a name|make_unique<QFile>[ \t]*\\([^)]"
    "a QFile given a name|[.>]setFileName[ \t]*\\("
    "QSaveFile|QSaveFile"
    "a folder made by name|(mkpath|mkdir|create_directory|create_directories)[ \t]*\\("
    "std::fstream|(^|[^A-Za-z_0-9])[io]?fstream"
    "fopen|(^|[^A-Za-z_0-9])f?re?open[ \t]*\\("
    "::open|(^|[^A-Za-z_0-9])::(open|openat|creat)[ \t]*\\("
    "a rename or copy by name|(std::|filesystem::|(^|[^A-Za-z_0-9.>:]))(rename|renameat2?|copy_file)[ \t]*\\("
    "a rename or copy by name|filesystem::copy"
    "a link made by name|(^|[^A-Za-z_0-9])(::)?(link|symlink|linkat|symlinkat)[ \t]*\\(")

# The sites allowed, as "source|regular expression of the line|why". Only a name the program
# did not make may be here: a resource, a system path, a file the user chose.
set(allowed
    "conversion/Data.cpp|QFile f[(]QStringLiteral[(]\":/|a resource compiled into the program")

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout>/src -P check-file-access.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(faults "")
set(used_allowed "")
foreach(source IN LISTS sources)
  if(source MATCHES "^platform/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*//" OR line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    # What a line says after // is a comment, and what is in quotes is text.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${code}")
    foreach(bypass IN LISTS bypasses)
      string(REPLACE "|" ";" parts "${bypass}")
      list(GET parts 0 what)
      list(SUBLIST parts 1 -1 rest)
      list(JOIN rest "|" pattern)
      if(code MATCHES "${pattern}")
        set(allowed_here FALSE)
        foreach(entry IN LISTS allowed)
          string(REPLACE "|" ";" aparts "${entry}")
          list(GET aparts 0 asource)
          list(GET aparts 1 aline)
          if(source STREQUAL asource AND line MATCHES "${aline}")
            set(allowed_here TRUE)
            list(APPEND used_allowed "${entry}")
          endif()
        endforeach()
        if(NOT allowed_here)
          string(STRIP "${line}" shown)
          string(REGEX REPLACE "[\\]?;" "," shown "${shown}")
          list(APPEND faults "${source}:${number}: ${what}: ${shown}")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

# An allowance no line uses any more is taken out, so that the list stays the list of sites.
foreach(entry IN LISTS allowed)
  if(NOT entry IN_LIST used_allowed)
    list(APPEND faults "allowed site no longer found: ${entry}")
  endif()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " listing "${faults}")
  message(FATAL_ERROR "${count} file calls bypass platform/FileAccess:\n  ${listing}")
endif()
message(STATUS "every file call outside src/platform goes through platform/FileAccess")
