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
# the person's own ~/.wine; one test makes it before any other needs it, and starts the prefix's
# wineserver and services with their output away from CTest (testing/make_wine_prefix.sh), and
# one ends them after the last.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix COMMAND bash ${PROJECT_SOURCE_DIR}/testing/make_wine_prefix.sh)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
  add_test(NAME wine_session_end COMMAND bash -c "wineserver -k 2>/dev/null; exit 0")
  set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)
endif()

# _hostwick_wine_environment(<test> <needs display>)
# A test under Wine runs without DISPLAY unless it needs one: a session started without it
# cannot hang on a display that stops answering. Its programs are bounded a little inside its
# CTest timeout by testing/run_under_wine.sh, so that what a hung one printed is still shown.
function(_hostwick_wine_environment test needs_display)
  set(environment "")
  if(needs_display)
    list(APPEND environment "HOSTWICK_TEST_NEEDS_DISPLAY=set:1")
  else()
    list(APPEND environment "DISPLAY=unset:")
  endif()
  get_test_property(${test} TIMEOUT timeout)
  if(timeout)
    math(EXPR limit "${timeout} - 15")
    list(APPEND environment "HOSTWICK_TEST_LIMIT=set:${limit}")
  endif()
  set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
endfunction()

# hostwick_needs_wine(<test>...)
# Lets each test run only once the prefix is there, without a display; call it after the
# test's TIMEOUT is set.
function(hostwick_needs_wine)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    foreach(test IN LISTS ARGN)
      _hostwick_wine_environment(${test} FALSE)
    endforeach()
  endif()
endfunction()

# hostwick_needs_display(<test>...)
# Gives each Wine test the display (scripts/test's Xvfb), checked to answer before it runs.
function(hostwick_needs_display)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    foreach(test IN LISTS ARGN)
      _hostwick_wine_environment(${test} TRUE)
    endforeach()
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
# (A test labelled window gets the display.)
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
    if("window" IN_LIST ARG_LABELS)
      hostwick_needs_display(${name})
    endif()
  endif()
  if(ARG_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# Tests that need a private namespace: their scripts set it up with testing/sandbox/enter.sh,
# run the test program under Wine and exit with 77, a skip, where this system does not allow
# namespaces. Each namespace has a wineserver of its own for the shared prefix, so these tests
# take turns (RESOURCE_LOCK wine_sandbox).
set(HOSTWICK_SANDBOX_DIR ${PROJECT_SOURCE_DIR}/testing/sandbox)

# hostwick_add_sandboxed_test_program(<name> <library>...)
# The test program <name> of <name>.cpp, linking the libraries it tests.
function(hostwick_add_sandboxed_test_program name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} gmock gtest_main)
  hostwick_warnings(${name})
endfunction()

# hostwick_add_sandboxed_test(<name> <script> <timeout> <script argument>...)
function(hostwick_add_sandboxed_test name script timeout)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS win TIMEOUT ${timeout} SKIP_RETURN_CODE 77
                                          RESOURCE_LOCK wine_sandbox)
  hostwick_needs_wine(${name})
endfunction()
