# The file rule of src/, checked by the test suite (ctest "file_access"):
#   cmake -DSOURCE_DIR=<checkout>/src -P scripts/check-file-access.cmake
# Nothing opens, creates, copies, renames or links a file, sets its mode, empties a folder or
# makes one by name: such calls follow a link, wait on a FIFO or write through a hard link left
# at a name the program made. platform/FileAccess and platform/AtomicFile hold the one rule
# (OpenForReading, CreateNewFile, OpenForWritingInPlace, MakeFolder, RenameFile,
# CopyFileAtomically, TAtomicFile) and TextReader, TextWriter and IniFile go through it. Lists
# every call that bypasses it, and fails when there is any. src/platform implements the rule
# with such calls: each of its sites has an entry of its own below (platform_allow), and a new
# one without an entry is listed too.
#
# The check reads code, not types: a call is told by its name and the shape of its arguments,
# on one line, outside comments and quoted text. Two things a type would tell are collected
# from every source first: another name for QFile or a class reading a file by name (a "using"
# or "typedef" alias), and the members and variables declared of one of them in X.h or X.cpp,
# so that such a member given a name in a constructor's initialiser list there is caught as the
# class itself is.
# ctest "file_access_catches" runs it on tests/data/file-access, one line of every kind below,
# so that a pattern that stops matching fails too.
#
# Left out, since none writes through what is at the name: removing a name (the link itself
# goes, never what it names), listing a folder, and looking at a file (exists, stat, its mode
# read).

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout>/src -P check-file-access.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)

# A line is taken whole whatever it holds.
include(${CMAKE_CURRENT_LIST_DIR}/source-lines.cmake)

set(identifier "[A-Za-z_][A-Za-z_0-9]*")

# The classes told by the shape of their construction, and the names sources give them: QFile,
# and those that read or write a file whose name they are given (the others, QSaveFile,
# QPdfWriter, the fstreams, are caught wherever they are named). An alias of an alias is
# found by looking again until nothing new turns up.
set(file_class "QFile")
set(named_classes "QImageReader|QImageWriter|QTextDocumentWriter|QLockFile|QSettings")
set(index 0)
foreach(source IN LISTS sources)
  file(READ ${SOURCE_DIR}/${source} text_${index})
  math(EXPR index "${index} + 1")
endforeach()
math(EXPR last_source "${index} - 1")

function(collect_aliases classes out)
  set(found "")
  foreach(i RANGE ${last_source})
    if(NOT text_${i} MATCHES "(using|typedef)[ \t]")
      continue()
    endif()
    # A match ends at a ";", which ends the list item too: items without a name are dropped.
    string(REGEX MATCHALL "using[ \t]+${identifier}[ \t]*=[ \t]*(::)?(${classes})[ \t]*;" using "${text_${i}}")
    foreach(m IN LISTS using)
      if(m MATCHES "using[ \t]+(${identifier})")
        list(APPEND found ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(REGEX MATCHALL "typedef[ \t]+(::)?(${classes})[ \t]+${identifier}[ \t]*;" typedefs "${text_${i}}")
    foreach(m IN LISTS typedefs)
      if(m MATCHES "(${identifier})[ \t]*$")
        list(APPEND found ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(kind file_class named_classes)
  string(REPLACE "|" ";" classes "${${kind}}")
  while(TRUE)
    list(JOIN classes "|" alternation)
    collect_aliases("${alternation}" aliases)
    set(before ${classes})
    list(APPEND classes ${aliases})
    list(REMOVE_DUPLICATES classes)
    if(classes STREQUAL before)
      break()
    endif()
  endwhile()
  list(JOIN classes "|" ${kind})
endforeach()

# The members (and variables) of those classes declared without arguments, by the unit
# they are declared in (X.h and X.cpp, where a constructor gives a member its name), so that
# a member of another class with the same name elsewhere is not taken for one.
function(collect_declared classes kind)
  set(i 0)
  foreach(source IN LISTS sources)
    string(REGEX MATCHALL "(^|[^A-Za-z_0-9:<,])(${classes})[ \t]+${identifier}[ \t]*({[ \t]*}[ \t]*)?;"
           declared "${text_${i}}")
    math(EXPR i "${i} + 1")
    if(NOT declared)
      continue()
    endif()
    string(REGEX REPLACE "[.][^./]*$" "" unit "${source}")
    string(MAKE_C_IDENTIFIER "${unit}" unit)
    set(found ${${kind}_members_${unit}})
    foreach(m IN LISTS declared)
      if(m MATCHES "(${classes})[ \t]+(${identifier})")
        list(APPEND found ${CMAKE_MATCH_2})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${kind}_members_${unit} "${found}")
    set(${kind}_members_${unit} "${found}" PARENT_SCOPE)
  endforeach()
endfunction()
collect_declared("${file_class}" file)
collect_declared("${named_classes}" named)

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
# Not a member's nor a namespace's: a function of the system's called by its own name.
set(unqualified "(^|[^A-Za-z_0-9.>:])")
# A constructor's initialiser list: the entry after the ":" or after an earlier entry.
set(initialiser "((^|[^:]):|(^|[)}])[ \t]*,)[ \t]*")
# Made by a smart pointer's factory.
set(factory "${start}(make_(unique|shared)[ \t]*<|QSharedPointer[ \t]*<)[ \t]*(::)?")
set(factory_end "[ \t]*>([ \t]*::[ \t]*create)?")

bypass("QFile::copy, ::rename, ::link or ::resize by name"
       "QFile::(copy|rename|link|symLink|moveToTrash|resize)[ \t]*\\(")
bypass("a file copied, renamed or linked through an object"
       "[.>](copy|rename|link|symLink|moveToTrash)${argument}")
bypass("a QFile given a name" "${start}(${file_class})[ \t]+[A-Za-z_][A-Za-z_0-9]*${argument}")
bypass("a QFile given a name" "(^|[^A-Za-z_0-9<])(${file_class})${argument}")
bypass("a QFile given a name" "${factory}(${file_class})${factory_end}${argument}")
# The unit's own members, set for each source below.
set(file_members_bypass ${bypass_count})
bypass("a QFile given a name" "")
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
       "${start}(${named_classes})[ \t]*([A-Za-z_][A-Za-z_0-9]*)?[ \t]*[({][ \t]*([^&)} \t]|$)")
bypass("a file read or written by name" "${factory}(${named_classes})${factory_end}")
set(named_members_bypass ${bypass_count})
bypass("a file read or written by name" "")
bypass("a process's input or output file by name" "setStandard(Input|Output|Error)File[ \t]*\\(")
bypass("a zip archive opened by name" "${start}zip_open[ \t]*\\(")
bypass("a folder made by name" "${start}(mkpath|mkdir|mkdirat|create_directory|create_directories)[ \t]*\\(")
# QDir's removal goes into a link to a folder and empties the folder it names.
bypass("a folder emptied by name" "${start}removeRecursively[ \t]*\\(")
# The mode lands on whatever a link at the name leads to; an open file's own (QFile's member,
# fchmod) does not.
bypass("a mode set by name" "QFile::setPermissions[ \t]*\\(")
bypass("a mode set by name" "${free}(chmod|lchmod|fchmodat)[ \t]*\\(")
bypass("a mode set by name" "(filesystem|fs)::permissions[ \t]*\\(")
# Unqualified (std::filesystem's, brought in by "using"), unless it is a function's declaration.
bypass("a mode set by name" "${unqualified}permissions[ \t]*\\([^)]*,"
       "permissions[ \t]*[(][ \t]*(const[ \t]+)?[A-Za-z_][A-Za-z_0-9:<>]*[ \t&*]+[A-Za-z_][A-Za-z_0-9]*[ \t]*[,)=]")
bypass("std::fstream" "${start}(basic_)?([io]?fstream|filebuf)")
bypass("fopen" "${start}(fopen|fopen64|freopen)[ \t]*\\(")
bypass("::open" "${start}::(open|open64|openat|openat64|creat|creat64)[ \t]*\\(")
# Unqualified: a descriptor taken (an assignment, a condition, an argument, a return, a
# brace-initialised variable); openat and creat anywhere, open where its flags tell it.
bypass("::open" "([=(,!&|?][ \t]*|return[ \t]+)(open|open64|openat|creat)[ \t]*\\(")
bypass("::open" "[A-Za-z_0-9][ \t]*{[ \t]*(open|open64)[ \t]*\\(" "(else|do|try)[ \t]*{[ \t]*open")
bypass("::open" "${unqualified}(openat|openat64|creat|creat64)[ \t]*\\(")
bypass("::open" "${unqualified}(open|open64)[ \t]*\\(([^;]*[^A-Za-z_0-9])?O_[A-Z]")
bypass("a rename or copy by name"
       "${free}(rename|renameat|renameat2|copy_file|copy_symlink|truncate|resize_file)[ \t]*\\(")
bypass("a rename or copy by name" "(filesystem|fs)::copy[ \t]*\\(")
bypass("a link made by name"
       "${free}(link|linkat|symlink|symlinkat|create_hard_link|create_symlink|create_directory_symlink)[ \t]*\\(")
bypass("a FIFO or device made by name" "${free}(mkfifo|mkfifoat|mknod|mknodat)[ \t]*\\(")

# Words one of the patterns above needs: a line with none of them is not looked at further.
set(keywords
    "copy|rename|link|symLink|moveToTrash|resize|QFile|FileName|QPdfWriter|QSaveFile|createNativeFile|save|load|QImage|QPixmap|QBitmap|QIcon|QMovie|QTextDocumentWriter|QLockFile|QSettings|setStandard|zip_open|mkpath|mkdir|create_director|removeRecursively|ermissions|chmod|fstream|filebuf|fopen|open|creat|truncate|resize_file|mkfifo|mknod")
# The aliases collected.
string(APPEND keywords "|${file_class}|${named_classes}")

# The sites allowed: allow(<source> <regular expression of the line> <why>). Only a name the
# program did not make may be here: a resource, a system path, a file the user chose.
set(allowed_count 0)
function(allow source line why)
  if(source MATCHES "^platform/")
    message(FATAL_ERROR "src/platform has its own list, platform_allow: ${source}")
  endif()
  set(allowed_source_${allowed_count} "${source}" PARENT_SCOPE)
  set(allowed_line_${allowed_count} "${line}" PARENT_SCOPE)
  set(allowed_why_${allowed_count} "${why}" PARENT_SCOPE)
  math(EXPR next "${allowed_count} + 1")
  set(allowed_count ${next} PARENT_SCOPE)
endfunction()

allow("conversion/Data.cpp" "QFile f[(]QStringLiteral[(]\":/" "a resource compiled into the program")
allow("views/ui/ReportProject.cpp" "printer[.]setOutputFileName[(]out->FileName[)]"
      "the PDF file the user chose in the save dialog (AskOutput)")

# The platform layer's own sites, where it does what the rule is made of (a name looked at
# with lstat and then opened without following a link, a rename checked beforehand) or where a
# name is none the program made. platform_allow(<source> <regular expression of the line>
# <why>), one line each: a new call by name in src/platform needs its own entry.
function(platform_allow source line why)
  if(NOT source MATCHES "^platform/")
    message(FATAL_ERROR "platform_allow is for src/platform only, allow is for the rest: ${source}")
  endif()
  set(allowed_source_${allowed_count} "${source}" PARENT_SCOPE)
  set(allowed_line_${allowed_count} "${line}" PARENT_SCOPE)
  set(allowed_why_${allowed_count} "${why}" PARENT_SCOPE)
  math(EXPR next "${allowed_count} + 1")
  set(allowed_count ${next} PARENT_SCOPE)
endfunction()

platform_allow("platform/FileAccess.cpp" "File[.]setFileName[(]Path[)]"
               "adopt: the name of a descriptor opened already, given for messages; it opens nothing")
platform_allow("platform/FileAccess.cpp" "::mkdir[(]native[.]constData[(][)], 0777[)]"
               "MakeFolder: after lstat found nothing there; a link made meanwhile fails it with EEXIST")
platform_allow("platform/FileAccess.cpp" "if [(]::rename[(]from[.]constData[(][)], to[.]constData[(][)][)] != 0[)]"
               "RenameFile: From a regular file by lstat, To nothing or a regular file (WhyNotReplaceable)")
platform_allow("platform/FileAccess.cpp" "::renameat2[(]AT_FDCWD, from[.]constData[(][)], AT_FDCWD, to[.]constData[(][)], RENAME_NOREPLACE[)]"
               "RenameNeverReplacing: the system refuses anything at To, a link included")
platform_allow("platform/FileAccess.cpp" "return ::rename[(]from[.]constData[(][)], to[.]constData[(][)][)] == 0"
               "RenameNeverReplacing on a file system without RENAME_NOREPLACE: only when NothingAt(To)")
platform_allow("platform/FileAccess.cpp" "const int fd = ::open[(]native[.]constData[(][)], flags[)]"
               "OpenForReading: a regular file by lstat, O_NOFOLLOW|O_NONBLOCK, then fstat for the same file")
platform_allow("platform/FileAccess.cpp" "const int fd = ::open[(]native[.]constData[(][)], O_WRONLY [|] O_CREAT [|] O_EXCL [|] O_NOFOLLOW"
               "CreateNewFile: O_CREAT|O_EXCL|O_NOFOLLOW makes a new file or fails")
platform_allow("platform/FileAccess.cpp" "const int fd = ::open[(]native[.]constData[(][)], flags, 0666[)]"
               "OpenForWritingInPlace: O_NOFOLLOW|O_NONBLOCK, then fstat for a regular file of one name before emptying")
platform_allow("platform/AtomicFile.cpp" "File[.]setFileName[(]FreeSiblingName[(]Target, TemporaryTag[)][)]"
               "a fresh temporary, opened NewOnly (O_CREAT|O_EXCL: no link followed, nothing there taken)")
platform_allow("platform/AtomicFile.cpp" "return ::open[(]QFile::encodeName[(]Folder[)][.]constData[(][)], O_RDONLY [|] O_DIRECTORY"
               "a folder of temporaries opened read-only to be locked: O_DIRECTORY opens no file, nothing is written")
platform_allow("platform/AtomicFile.cpp" "fs::rename[(]fs::path[(]QFile::encodeName[(]temporary_[)]"
               "TAtomicFile's commit: its own temporary, held open, over a target WhyNotReplaceable passed")
platform_allow("platform/FileCommit.cpp" "const int fd = ::open[(]QFile::encodeName[(]folder[)][.]constData[(][)], O_RDONLY [|] O_DIRECTORY"
               "a folder opened read-only to sync it: O_DIRECTORY opens no file, and nothing is written")
platform_allow("platform/FileCommit.cpp" "fs::rename[(]nativePath[(]temporary[)], nativePath[(]path[)], ec[)]"
               "the commit record: its temporary, made by OpenForWritingInPlace, onto a name found free")
platform_allow("platform/FileCommit.cpp" "fs::rename[(]nativePath[(]from[)], nativePath[(]to[)], ec[)]"
               "a commit's move: every name it goes over was checked with WhyNotReplaceable before the first change")
platform_allow("platform/FileCommit.cpp" "fs::create_hard_link[(]nativePath[(]e[.]Target[)], nativePath[(]e[.]Backup[)], ec[)]"
               "a target's backup, a new name the commit chose; link() makes a name and follows no link at it")
platform_allow("platform/AppPaths.cpp" "QDir[(][)][.]mkpath[(]cachedRoot[)]"
               "the per-user data folder the system names (QStandardPaths), taken as it is, as the user's own")
platform_allow("platform/Registry.cpp" ": settings_[(]Registry::storageFile[(][)], QSettings::IniFormat[)]"
               "the per-user settings file in the system's configuration folder, no name in the program's folders")

set(faults "")
set(fault_count 0)
set(platform_faults "")
set(platform_fault_count 0)
math(EXPR last_bypass "${bypass_count} - 1")
math(EXPR last_allowed "${allowed_count} - 1")
foreach(source IN LISTS sources)
  # A member given its name in an initialiser list: its name is the word to look for, where it
  # stands as an entry of one.
  string(REGEX REPLACE "[.][^./]*$" "" unit "${source}")
  string(MAKE_C_IDENTIFIER "${unit}" unit)
  set(words "${keywords}")
  foreach(kind file named)
    set(members "${${kind}_members_${unit}}")
    if(members)
      list(JOIN members "|" members)
      set(entry "${initialiser}(${members})[ \t]*[({]")
      set(bypass_pattern_${${kind}_members_bypass} "${entry}[ \t]*([^&)} \t]|$)")
      string(APPEND words "|${entry}")
    else()
      set(bypass_pattern_${${kind}_members_bypass} "")
    endif()
  endforeach()
  source_lines(${SOURCE_DIR}/${source} lines)
  if(NOT "${lines}" MATCHES "${words}")
    continue()
  endif()
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "${words}")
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
      if(bypass_pattern_${b} STREQUAL "" OR NOT code MATCHES "${bypass_pattern_${b}}")
        continue()
      endif()
      if(NOT bypass_unless_${b} STREQUAL "" AND code MATCHES "${bypass_unless_${b}}")
        continue()
      endif()
      set(allowed_here FALSE)
      foreach(a RANGE ${last_allowed})
        if(source STREQUAL allowed_source_${a} AND line MATCHES "${allowed_line_${a}}")
          set(allowed_here TRUE)
          set(allowed_used_${a} TRUE)
        endif()
      endforeach()
      if(NOT allowed_here)
        string(STRIP "${line}" shown)
        if(source MATCHES "^platform/")
          string(APPEND platform_faults "\n  ${source}:${number}: ${bypass_what_${b}}: ${shown}")
          math(EXPR platform_fault_count "${platform_fault_count} + 1")
        else()
          string(APPEND faults "\n  ${source}:${number}: ${bypass_what_${b}}: ${shown}")
          math(EXPR fault_count "${fault_count} + 1")
        endif()
      endif()
      break()
    endforeach()
  endforeach()
endforeach()

# An allowance no line uses any more is taken out, so that the list stays the list of sites.
set(unused "")
foreach(a RANGE ${last_allowed})
  if(NOT allowed_used_${a})
    string(APPEND unused "\n  ${allowed_source_${a}}: ${allowed_line_${a}}")
  endif()
endforeach()

set(report "")
if(fault_count GREATER 0)
  string(APPEND report "\n${fault_count} file calls bypass platform/FileAccess:${faults}")
endif()
if(platform_fault_count GREATER 0)
  string(APPEND report
         "\n${platform_fault_count} file calls by name in src/platform have no entry in its own list of "
         "allowed sites (platform_allow in scripts/check-file-access.cmake). The platform layer is checked as "
         "the rest of src is, so that each such call there is one that implements the rule. Where a line "
         "below does (a name looked at with lstat and opened without following a link, a rename checked "
         "beforehand), give it platform_allow(\"<file>\" \"<regular expression of that line>\" \"<why it is "
         "safe there>\"); where it does not, it goes through FileAccess.h or AtomicFile.h:${platform_faults}")
endif()
if(NOT unused STREQUAL "")
  string(APPEND report "\nallowed sites no longer found (take their entries out):${unused}")
endif()
if(NOT report STREQUAL "")
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "every file call by name in src goes through platform/FileAccess or is an allowed site")
