# GoogleTest is built from the sources Debian's googletest package installs, so that the native
# and the cross build use the same framework built with the same compiler as the code.
# Where no source tree is found (an MSYS2 shell, say), an installed GoogleTest is used instead.
set(HOSTWICK_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(TARGET gtest)
  # Already added by an enclosing project.
elseif(EXISTS "${HOSTWICK_GTEST_SOURCE}/CMakeLists.txt")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${HOSTWICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
  add_library(gtest ALIAS GTest::gtest)
  add_library(gtest_main ALIAS GTest::gtest_main)
  add_library(gmock ALIAS GTest::gmock)
endif()

# Tests under Wine run in the prefix that the test preset names in the build folder, never in
# the person's own ~/.wine; one test makes it before any other needs it.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix COMMAND bash ${PROJECT_SOURCE_DIR}/testing/make_wine_prefix.sh)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
endif()

# hostwick_needs_wine(<test>...)
# Lets each test run only once the prefix is there.
function(hostwick_needs_wine)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# hostwick_run_under_wine(<target>...)
# Runs each program, when a test starts it in the cross build, through testing/run_under_wine.sh:
# it starts the program once more when wine died before it ran, and keeps the test's output
# pipe away from the Wine processes a first program of a prefix starts, which would otherwise
# hold CTest waiting until the test's timeout.
function(hostwick_run_under_wine)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(${ARGN} PROPERTIES CROSSCOMPILING_EMULATOR
      "bash;${PROJECT_SOURCE_DIR}/testing/run_under_wine.sh;${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
endfunction()

# hostwick_add_test(<name> SOURCES <file>... [LIBS <target>...] [LABELS <label>...]
#                   [TIMEOUT <seconds>] [PROPERTIES <prop> <value>...])
# Builds one GoogleTest program and registers it with CTest. In the cross build CTest runs it
# under CMAKE_CROSSCOMPILING_EMULATOR (Wine), through testing/run_under_wine.sh.
function(hostwick_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
  hostwick_warnings(${name})
  hostwick_run_under_wine(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  hostwick_needs_wine(${name})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()
