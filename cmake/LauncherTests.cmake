# launcher_add_test(NAME COMMAND...): a test with a time limit; in the Windows
# build it runs under Wine (ctest prepends the emulator, cmake/wine-run.sh, to
# target commands) inside the Wine server fixture, with the prefix in the
# build tree.
set(LAUNCHER_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(LAUNCHER_WINE_ENV
    "WINEPREFIX=${LAUNCHER_WINEPREFIX}"
    "WINEDEBUG=-all"
    "LANG=C.UTF-8"
    "WINEDLLOVERRIDES=mscoree,mshtml=")

function(launcher_add_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES
      FIXTURES_REQUIRED wine
      ENVIRONMENT "${LAUNCHER_WINE_ENV}")
  endif()
endfunction()

if(CMAKE_CROSSCOMPILING)
  add_test(NAME wine_start COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-start.sh)
  add_test(NAME wine_stop COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-stop.sh)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 400
                       ENVIRONMENT "${LAUNCHER_WINE_ENV}")
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60
                       ENVIRONMENT "${LAUNCHER_WINE_ENV}")
endif()
