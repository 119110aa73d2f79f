# Compile flags of the product: the library launcher_core and the shipped
# executables. Tests, tools and benchmarks keep the defaults; the tests link
# the same library as the executables.
#
#   -fno-exceptions -fno-rtti  errors are values and no code asks for a type
#                              at run time; src/platform/cxx_runtime_win.cc
#                              supplies what the standard library still calls
#                              where it would throw
#   -fno-threadsafe-statics    the launcher runs on one thread; the guards of
#                              function-local statics would bring the threads
#                              library
#   LAUNCHER_OPTIMIZE          in Release builds, after the build type's own
#                              level: -Os unless set otherwise (the launcher
#                              ships inside every installation)

set(LAUNCHER_OPTIMIZE "-Os" CACHE STRING
    "Optimisation flag of the launcher's own code in Release builds")

function(launcher_product_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fno-threadsafe-statics
                         $<$<CONFIG:Release>:${LAUNCHER_OPTIMIZE}>)
endfunction()
