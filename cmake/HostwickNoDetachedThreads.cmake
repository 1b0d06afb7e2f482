# Fails the build when the project's own code detaches a thread. With MinGW's winpthreads a
# detached thread's end can leave a condition-variable wait elsewhere hung for good, so threads
# belong to an owner that joins them (platform/background_work.h). Run on every build by the
# target no_detached_threads, as: cmake -DSOURCE_DIR=<tree> -P HostwickNoDetachedThreads.cmake
#
# The one file let through is the stress check that shows the fault: it detaches on purpose,
# in the mode that must hang.
cmake_minimum_required(VERSION 3.25)
set(allowed "testing/stress/thread_end_stress.cpp")

# Every folder of the tree but the build folders (with their Wine prefixes) and git's.
file(GLOB folders RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES true ${SOURCE_DIR}/*)
set(sources "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR folder MATCHES "^(build.*|dist|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE found_here RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc)
  list(APPEND sources ${found_here})
endforeach()
set(found "")
foreach(source IN LISTS sources)
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "\\.detach[ \t]*\\(|pthread_detach")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "A thread is detached (own it with BackgroundWork instead):${found}")
endif()
