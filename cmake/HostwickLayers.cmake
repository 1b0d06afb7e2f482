# The portable code is layered, from the bottom up: platform/ (the operating system), net/ (the
# network), download/ (the list's download) and hosts/ (the hosts file as text), proof/ (proving
# addresses), daily/ (the daily task), update/ (the commands on the hosts file) and app/ (the
# window, the command line and the services they are handed). Each of these folders is one
# library, and each library sees only its own folder's headers and those of the libraries it
# links, so an include that runs the wrong way (platform/ including update/, say) fails to build
# instead of quietly tying the layers together.
#
# Headers are included by their folder ("hosts/hosts_file.h"), so each library gets an include
# root of its own holding just a link to its folder. Where links cannot be made (a Windows
# account without the right to make them), the roots fall back to the source tree: the program
# still builds, only without the check; the Linux builds always check.

# hostwick_layer_headers(<target> <folder>)
# Lets <target> and whatever links it include the headers of <folder> as "<folder>/<name>.h".
function(hostwick_layer_headers target folder)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} RESULT result SYMBOLIC)
  if(NOT result EQUAL 0)
    message(STATUS "No link for ${folder}/ (${result}): its headers come from the source tree")
    set(root ${PROJECT_SOURCE_DIR})
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# hostwick_layer(<target> <folder> [<library below>...])
# Makes the static library <target> of <folder>, linking only the libraries named after it.
function(hostwick_layer target folder)
  add_library(${target} STATIC)
  hostwick_layer_headers(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${ARGN})
  hostwick_warnings(${target})
endfunction()
