# The layer rule of src/, checked by the test suite (ctest "layer_includes"):
#   cmake -DSOURCE_DIR=<checkout>/src -P scripts/check-layers.cmake
# Lists every #include "<folder>/..." that runs upward against the order below, reaches into a
# sibling, or brings a ui/ header into logic, and fails when there is any.

# Lowest first; the folders of one entry are siblings and include none of each other.
set(layer_order platform core link recorder conversion operations "sequence|views|live|services" app)

# Sibling includes the tree still has; each is to move down, and no other may join them.
set(known_sibling_includes
    "live/PtFumaro.cpp -> sequence/FumaroProgram.h"
    "live/ui/OnlVrisk2Frame.cpp -> views/ui/DataChart.h"
    "live/ui/TestPanelFrame.h -> views/ui/DataChart.h"
    "live/ui/TxControlerFrame.cpp -> sequence/ui/VriskTxPulseConfigFrame.h")

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout>/src -P check-layers.cmake")
endif()

set(rank 0)
foreach(entry IN LISTS layer_order)
  string(REPLACE "|" ";" folders "${entry}")
  foreach(folder IN LISTS folders)
    set(rank_of_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED rank_of_${folder})
    list(APPEND faults "${source}: folder '${folder}' has no place in the layer order")
    continue()
  endif()
  # main.cpp puts the program together from every widget library.
  if(source MATCHES "/ui/" OR source STREQUAL "app/main.cpp")
    set(widgets TRUE)
  else()
    set(widgets FALSE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" target "${included}")
    if(NOT DEFINED rank_of_${target})
      continue()
    endif()
    set(include "${source} -> ${included}")
    if(rank_of_${target} GREATER rank_of_${folder})
      list(APPEND faults "${include}  (upward: ${folder} is below ${target})")
    elseif(rank_of_${target} EQUAL rank_of_${folder} AND NOT target STREQUAL folder)
      if(NOT include IN_LIST known_sibling_includes)
        list(APPEND faults "${include}  (sibling: ${folder} and ${target} include none of each other)")
      endif()
    endif()
    if(included MATCHES "/ui/" AND NOT widgets)
      list(APPEND faults "${include}  (logic includes a widget header)")
    endif()
  endforeach()
endforeach()

list(LENGTH faults count)
if(count GREATER 0)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) against the layer order:\n  ${text}")
endif()
list(LENGTH sources checked)
message(STATUS "layer order kept by the ${checked} files under ${SOURCE_DIR}")
