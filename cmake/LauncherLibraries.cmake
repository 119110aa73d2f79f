# The product's libraries: one per folder of src, named lib_FOLDER, each
# linked with the libraries it may use. These links are the layering: a
# library's sources include headers only of their own folder and of the
# folders their library may use, directly or through another library it
# uses. The test include_layers (scripts/check_layers.py) holds every
# source of src to that rule, from the table this file writes at configure
# time (layers.txt in the build folder).
#
#   launcher_library(FOLDER [USES FOLDER...])
#
# Portable sources build everywhere; files ending in _win.cc only for
# Windows, files ending in _posix.cc only for the native build. Entry points
# (main_win.cc or main_posix.cc, or main_WORD_win.cc) are not part of the
# library. A folder without sources for the build is a header-only library.
# The libraries are collected in the global property LAUNCHER_LIBRARIES.

set(LAUNCHER_LAYERS_FILE ${CMAKE_BINARY_DIR}/layers.txt)
file(WRITE ${LAUNCHER_LAYERS_FILE}
     "# FOLDER: the folders it may use (written by cmake/LauncherLibraries.cmake)\n")

function(launcher_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cc)
  list(FILTER sources EXCLUDE REGEX "/main(_[a-z]+)?_(win|posix)\\.cc$")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cc$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cc$")
  endif()
  set(uses "")
  foreach(used ${arg_USES})
    list(APPEND uses lib_${used})
  endforeach()

  set(target lib_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${uses})
    launcher_product_flags(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${uses})
  endif()
  set_property(GLOBAL APPEND PROPERTY LAUNCHER_LIBRARIES ${target})
  string(REPLACE ";" " " used_text "${arg_USES}")
  file(APPEND ${LAUNCHER_LAYERS_FILE} "${folder}: ${used_text}\n")
endfunction()
