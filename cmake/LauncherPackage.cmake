# The release package: `cmake --build --preset windows --target package`
# writes NAME-VERSION-win64.zip in the build folder, holding one folder of the
# same name with the shipped executables, the example configuration
# (NAME.example.yaml), README.md and LICENSE. Its bytes depend only on the
# inputs (tools/make_zip.py). A build with the failure dialog is
# NAME-VERSION-win64-dialog.zip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(LAUNCHER_PACKAGE_STEM "${LAUNCHER_NAME}-${LAUNCHER_VERSION_TEXT}-win64")
if(LAUNCHER_FAILURE_DIALOG)
  string(APPEND LAUNCHER_PACKAGE_STEM "-dialog")
endif()
set(LAUNCHER_PACKAGE_FILE "${CMAKE_BINARY_DIR}/${LAUNCHER_PACKAGE_STEM}.zip")

get_property(_shipped GLOBAL PROPERTY LAUNCHER_SHIPPED_TARGETS)
set(_contents "")
foreach(target ${_shipped})
  list(APPEND _contents "$<TARGET_FILE_NAME:${target}>" "$<TARGET_FILE:${target}>")
endforeach()
set(_documents
  "${CMAKE_SOURCE_DIR}/packaging/launcher.example.yaml"
  "${CMAKE_SOURCE_DIR}/README.md"
  "${CMAKE_SOURCE_DIR}/LICENSE")
list(APPEND _contents
  "${LAUNCHER_NAME}.example.yaml" "${CMAKE_SOURCE_DIR}/packaging/launcher.example.yaml"
  "README.md" "${CMAKE_SOURCE_DIR}/README.md"
  "LICENSE" "${CMAKE_SOURCE_DIR}/LICENSE")

add_custom_command(
  OUTPUT "${LAUNCHER_PACKAGE_FILE}"
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_zip.py
          "${LAUNCHER_PACKAGE_FILE}" "${LAUNCHER_PACKAGE_STEM}" ${_contents}
  DEPENDS ${_shipped} ${_documents} ${CMAKE_SOURCE_DIR}/tools/make_zip.py
  COMMENT "Packing ${LAUNCHER_PACKAGE_STEM}.zip"
  VERBATIM)
add_custom_target(package DEPENDS "${LAUNCHER_PACKAGE_FILE}")
unset(_shipped)
unset(_contents)
unset(_documents)
