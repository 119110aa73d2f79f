# Branding of the shipped executables. A vendor sets these cache variables at
# configure time (all optional):
#
#   LAUNCHER_NAME         base name of the executables: NAME.exe, NAME-console.exe,
#                         NAME-check.exe
#   LAUNCHER_ICON         the .ico file of all three
#   LAUNCHER_COMPANY      CompanyName of the version resource
#   LAUNCHER_PRODUCT      ProductName
#   LAUNCHER_DESCRIPTION  FileDescription (the console and the check variants add
#                         " (console)" and " (configuration check)")
#   LAUNCHER_COPYRIGHT    LegalCopyright
#   LAUNCHER_VERSION      a.b.c.d, each 0..65535: FILEVERSION, PRODUCTVERSION and
#                         the FileVersion and ProductVersion texts
#
# Texts are UTF-8 and may hold any character; they reach the resource as the
# same UTF-16 text. OriginalFilename is the executable's file name,
# InternalName the same without ".exe"; the manifest's assemblyIdentity takes
# that name and the version. A value that cannot work stops the configure step.

set(LAUNCHER_NAME "launcher" CACHE STRING "Base name of the shipped executables")
set(LAUNCHER_ICON "${CMAKE_SOURCE_DIR}/assets/launcher.ico" CACHE FILEPATH
    "Icon (.ico) of the shipped executables")
set(LAUNCHER_COMPANY "The launcher authors" CACHE STRING "CompanyName of the version resource")
set(LAUNCHER_PRODUCT "Launcher" CACHE STRING "ProductName of the version resource")
set(LAUNCHER_DESCRIPTION "Java application launcher" CACHE STRING
    "FileDescription of the version resource")
set(LAUNCHER_COPYRIGHT "Copyright (c) the launcher authors" CACHE STRING
    "LegalCopyright of the version resource")
set(LAUNCHER_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0" CACHE STRING
    "Version a.b.c.d of the shipped executables")

# Hex pairs of one UTF-8 encoded character (shortest form, no surrogates, at
# most U+10FFFF), for matching against string(HEX) output.
set(_cont "[89ab][0-9a-f]")
string(CONCAT _launcher_utf8_char
  "[0-7][0-9a-f]"
  "|c[2-9a-f]${_cont}|d[0-9a-f]${_cont}"
  "|e0[ab][0-9a-f]${_cont}|e[1-9abcef]${_cont}${_cont}|ed[89][0-9a-f]${_cont}"
  "|f0[9ab][0-9a-f]${_cont}${_cont}|f[123]${_cont}${_cont}${_cont}|f48[0-9a-f]${_cont}${_cont}")
unset(_cont)

function(_launcher_branding_error variable why)
  message(FATAL_ERROR "${variable} (\"${${variable}}\") ${why}")
endfunction()

function(_launcher_require_utf8 variable)
  string(HEX "${${variable}}" hex)
  if(NOT hex MATCHES "^(${_launcher_utf8_char})*$")
    _launcher_branding_error(${variable} "is not valid UTF-8 text")
  endif()
endfunction()

# A file name that Windows can create for NAME.exe and its two companions.
function(_launcher_require_file_name variable)
  set(name "${${variable}}")
  string(HEX "${name}" hex)
  if(name STREQUAL "")
    _launcher_branding_error(${variable} "is empty: the executables need a name")
  elseif(name MATCHES "[<>:\"/\\|?*]")
    _launcher_branding_error(${variable}
      "holds a character that Windows file names cannot hold (< > : \" / \\ | ? *)")
  elseif(name MATCHES ";")
    _launcher_branding_error(${variable} "holds a semicolon, which CMake reads as a list separator")
  elseif(hex MATCHES "^(..)*([01][0-9a-f]|7f)")
    _launcher_branding_error(${variable} "holds a control character")
  elseif(name MATCHES "[ .]$")
    _launcher_branding_error(${variable} "ends in a blank or a dot, which Windows drops")
  endif()
  string(TOUPPER "${name}" upper)
  if(upper MATCHES "^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$")
    _launcher_branding_error(${variable} "is a reserved device name on Windows")
  endif()
endfunction()

# Sets LAUNCHER_VERSION_TEXT ("a.b.c.d", leading zeros dropped) and
# LAUNCHER_VERSION_COMMAS ("a,b,c,d") in the caller's scope.
function(_launcher_parse_version)
  set(why "is not a version of four numbers a.b.c.d, each from 0 to 65535")
  if(NOT LAUNCHER_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    _launcher_branding_error(LAUNCHER_VERSION "${why}")
  endif()
  set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  set(parts "")
  foreach(number ${numbers})
    string(REGEX REPLACE "^0+([0-9])" "\\1" n "${number}")
    string(LENGTH "${n}" digits)
    if(digits GREATER 5 OR n GREATER 65535)
      _launcher_branding_error(LAUNCHER_VERSION "${why}")
    endif()
    list(APPEND parts ${n})
  endforeach()
  list(JOIN parts "." text)
  list(JOIN parts "," commas)
  set(LAUNCHER_VERSION_TEXT "${text}" PARENT_SCOPE)
  set(LAUNCHER_VERSION_COMMAS "${commas}" PARENT_SCOPE)
endfunction()

function(_launcher_require_icon)
  if(LAUNCHER_ICON STREQUAL "" OR NOT EXISTS "${LAUNCHER_ICON}" OR IS_DIRECTORY "${LAUNCHER_ICON}")
    _launcher_branding_error(LAUNCHER_ICON "names no icon file")
  endif()
  # ICONDIR: reserved 0, type 1 (icon), then at least one image.
  file(READ "${LAUNCHER_ICON}" head LIMIT 6 HEX)
  if(NOT head MATCHES "^00000100" OR head STREQUAL "000001000000")
    _launcher_branding_error(LAUNCHER_ICON "is not a Windows icon (.ico) file")
  endif()
endfunction()

# The text as the inside of an .rc string: backslashes and double quotes
# escaped, control characters as octal escapes; UTF-8 stays as it is
# (the resource file is read with code page 65001).
function(_launcher_rc_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\"\"" value "${value}")
  foreach(code RANGE 1 31)
    string(ASCII ${code} char)
    math(EXPR high "${code} / 8")
    math(EXPR low "${code} % 8")
    string(REPLACE "${char}" "\\0${high}${low}" value "${value}")
  endforeach()
  string(ASCII 127 char)
  string(REPLACE "${char}" "\\177" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The text as an XML attribute value.
function(_launcher_xml_text out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  string(REPLACE "\"" "&quot;" value "${value}")
  string(REPLACE "'" "&apos;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(variable LAUNCHER_NAME LAUNCHER_COMPANY LAUNCHER_PRODUCT LAUNCHER_DESCRIPTION
                 LAUNCHER_COPYRIGHT)
  _launcher_require_utf8(${variable})
endforeach()
_launcher_require_file_name(LAUNCHER_NAME)
_launcher_parse_version()
_launcher_require_icon()

set(LAUNCHER_BRANDING_DIR ${CMAKE_BINARY_DIR}/branding)
# The icon is copied into the build tree, so the resource file names it by a
# path of ours, and a changed icon is copied again at the next build.
configure_file("${LAUNCHER_ICON}" ${LAUNCHER_BRANDING_DIR}/launcher.ico COPYONLY)

# launcher_add_executable(TARGET [WIN32] [SUFFIX S] [DESCRIPTION D] LIBRARY L SOURCES ...):
# a shipped executable named LAUNCHER_NAME followed by S, with its own
# manifest and version resource (FileDescription LAUNCHER_DESCRIPTION followed
# by D), built with the product's flags (cmake/LauncherProductFlags.cmake),
# linked with the library L of the program's folder, stripped. WIN32 makes it a
# program of the graphical subsystem, else it is a console program. The
# targets are collected in the global property LAUNCHER_SHIPPED_TARGETS.
function(launcher_add_executable target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIN32" "SUFFIX;DESCRIPTION;LIBRARY" "SOURCES")
  set(base "${LAUNCHER_NAME}${arg_SUFFIX}")
  set(LAUNCHER_RC_MANIFEST ${LAUNCHER_BRANDING_DIR}/${target}.manifest)
  set(LAUNCHER_RC_ICON ${LAUNCHER_BRANDING_DIR}/launcher.ico)
  _launcher_xml_text(LAUNCHER_MANIFEST_NAME "${base}")
  _launcher_rc_text(LAUNCHER_RC_FILENAME "${base}.exe")
  _launcher_rc_text(LAUNCHER_RC_INTERNALNAME "${base}")
  _launcher_rc_text(LAUNCHER_RC_COMPANY "${LAUNCHER_COMPANY}")
  _launcher_rc_text(LAUNCHER_RC_PRODUCT "${LAUNCHER_PRODUCT}")
  _launcher_rc_text(LAUNCHER_RC_DESCRIPTION "${LAUNCHER_DESCRIPTION}${arg_DESCRIPTION}")
  _launcher_rc_text(LAUNCHER_RC_COPYRIGHT "${LAUNCHER_COPYRIGHT}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/launcher.manifest.in ${LAUNCHER_RC_MANIFEST} @ONLY)
  set(rc ${LAUNCHER_BRANDING_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/launcher.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${LAUNCHER_RC_MANIFEST};${LAUNCHER_RC_ICON}")

  if(arg_WIN32)
    add_executable(${target} WIN32 ${arg_SOURCES} ${rc})
  else()
    add_executable(${target} ${arg_SOURCES} ${rc})
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${base}")
  target_link_libraries(${target} PRIVATE ${arg_LIBRARY})
  launcher_product_flags(${target})
  # The shipped programs carry no symbols and no unused sections.
  target_link_options(${target} PRIVATE -s -Wl,--gc-sections)
  set_property(GLOBAL APPEND PROPERTY LAUNCHER_SHIPPED_TARGETS ${target})
endfunction()
