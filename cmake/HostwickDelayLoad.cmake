# hostwick_delay_load(<target> <library>...)
# Links <target> against the Windows DLLs <library>.dll so that each is loaded at the first call
# into it rather than at start-up. MinGW's ld has no /DELAYLOAD, so a delay-import library is
# made from the regular import library's exports with dlltool, at configure time.
function(hostwick_delay_load target)
  # dlltool stands beside the toolchain's nm, with the same prefix.
  get_filename_component(tools ${CMAKE_NM} DIRECTORY)
  get_filename_component(nm ${CMAKE_NM} NAME_WE)
  get_filename_component(extension ${CMAKE_NM} EXT)
  string(REGEX REPLACE "nm$" "dlltool" dlltool "${nm}")
  set(dlltool ${tools}/${dlltool}${extension})
  if(NOT EXISTS "${dlltool}")
    message(FATAL_ERROR "No dlltool beside ${CMAKE_NM}")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/delay_load)
  file(MAKE_DIRECTORY ${folder})
  foreach(library IN LISTS ARGN)
    find_library(HOSTWICK_IMPORT_${library} NAMES ${library} REQUIRED)
    set(import_lib ${HOSTWICK_IMPORT_${library}})
    set(delay_lib ${folder}/lib${library}_delay.a)
    execute_process(COMMAND ${CMAKE_NM} -g ${import_lib} OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?]+" imports "${symbols}")
    list(REMOVE_DUPLICATES imports)
    set(def "LIBRARY ${library}.dll\nEXPORTS\n")
    foreach(import IN LISTS imports)
      string(REPLACE " I __imp_" "" name "${import}")
      string(APPEND def "${name}\n")
    endforeach()
    file(WRITE ${folder}/${library}.def "${def}")
    execute_process(COMMAND ${dlltool} --input-def ${folder}/${library}.def
                            --dllname ${library}.dll --output-delaylib ${delay_lib}
                    COMMAND_ERROR_IS_FATAL ANY)
    # Ahead of the libraries' own import libraries, so their functions resolve to the delayed
    # imports.
    target_link_libraries(${target} PRIVATE ${delay_lib})
  endforeach()
  target_link_libraries(${target} PRIVATE delayimp)
endfunction()
