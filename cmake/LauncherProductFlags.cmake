# Compile flags of the product: its libraries (lib_FOLDER) and the shipped
# executables. Tests, tools and benchmarks keep the defaults; the tests link
# the same libraries as the executables.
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
#   -fno-declone-ctor-dtor     (GCC, Release) -Os otherwise builds each
#                              constructor and destructor of an inline class
#                              (std::string, Error) as one local function per
#                              object file, which the linker cannot fold: 22
#                              copies of std::string's copy constructor
#   -fno-ipa-sra               (GCC, Release) likewise: the copies of inline
#                              library functions whose parameters it rewrites
#                              are local to each object file
#   -fno-asynchronous-unwind-tables -fno-unwind-tables
#                              (Windows, Release) no unwind data (.pdata,
#                              .xdata: about 13 KiB of the launcher). Nothing
#                              in the product unwinds: it has no exceptions,
#                              no structured exception handler and no
#                              longjmp, and a fault ends the process either
#                              way; only a debugger's stack walk through the
#                              product's frames loses its guide

set(LAUNCHER_OPTIMIZE "-Os" CACHE STRING
    "Optimisation flag of the launcher's own code in Release builds")

set(LAUNCHER_SIZE_FLAGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(LAUNCHER_SIZE_FLAGS -fno-declone-ctor-dtor -fno-ipa-sra)
endif()
if(WIN32)
  list(APPEND LAUNCHER_SIZE_FLAGS -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()

function(launcher_product_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fno-threadsafe-statics
                         $<$<CONFIG:Release>:${LAUNCHER_OPTIMIZE}>
                         $<$<CONFIG:Release>:${LAUNCHER_SIZE_FLAGS}>)
endfunction()
