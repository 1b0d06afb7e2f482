# cmake -DOBJDUMP=<objdump> -DEXE=<Hostwick.exe> -DSTRIPPED=<0|1> [-DDELAYED=<dll;...>]
#       -P check_exe.cmake
# Checks that the program needs no DLL beyond those Windows ships, that none of the DLLs it
# delay-loads (DELAYED, names without ".dll") is among the imports Windows loads at start, that
# its load configuration
# has Windows resolve those imports from the system folder only (DependentLoadFlags =
# LOAD_LIBRARY_SEARCH_SYSTEM32) and, with STRIPPED, that it carries no symbols.

cmake_minimum_required(VERSION 3.25)

set(windows_dlls advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll
    iphlpapi.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll secur32.dll shell32.dll shlwapi.dll user32.dll
    userenv.dll version.dll winhttp.dll ws2_32.dll)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST windows_dlls)
    message(FATAL_ERROR "${EXE} needs ${dll}, which Windows does not ship")
  endif()
  string(REGEX REPLACE "\\.dll$" "" name "${dll}")
  if(name IN_LIST DELAYED)
    message(FATAL_ERROR "${EXE} imports ${dll} at start, which it should load at the first "
                        "call into it: a library that calls it stands after the delay-import "
                        "libraries on the link line (see app/window.cmake)")
  endif()
endforeach()

# The load-configuration directory: its structure's address and size, the image base, and the
# section that holds it, to find the structure in the file.
if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no image base in the headers of ${EXE}")
endif()
math(EXPR image_base "0x${CMAKE_MATCH_1}")
if(NOT headers MATCHES "Entry a ([0-9a-fA-F]+) ([0-9a-fA-F]+) Load Configuration Directory")
  message(FATAL_ERROR "no load-configuration entry in the headers of ${EXE}")
endif()
math(EXPR config_address "${image_base} + 0x${CMAKE_MATCH_1}")
math(EXPR config_size "0x${CMAKE_MATCH_2}")
if(config_address EQUAL image_base OR config_size LESS 80)
  message(FATAL_ERROR "${EXE} has no load-configuration directory (size ${config_size})")
endif()
execute_process(COMMAND ${OBJDUMP} -h ${EXE} OUTPUT_VARIABLE section_table)
string(REGEX MATCHALL "\n +[0-9]+ [^ ]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+" rows
       "${section_table}")
set(config_offset "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "[0-9]+ [^ ]+ +([0-9a-f]+) +([0-9a-f]+) +[0-9a-f]+ +([0-9a-f]+)" _ "${row}")
  math(EXPR start "0x${CMAKE_MATCH_2}")
  math(EXPR end "0x${CMAKE_MATCH_2} + 0x${CMAKE_MATCH_1}")
  if(config_address GREATER_EQUAL start AND config_address LESS end)
    math(EXPR config_offset "0x${CMAKE_MATCH_3} + ${config_address} - ${start}")
  endif()
endforeach()
if(config_offset STREQUAL "")
  message(FATAL_ERROR "the load configuration of ${EXE} lies in no section")
endif()
# DependentLoadFlags is the 16-bit field at 0x4E; the structure's own size leads it.
file(READ ${EXE} size_bytes OFFSET ${config_offset} LIMIT 4 HEX)
math(EXPR flags_offset "${config_offset} + 0x4E")
file(READ ${EXE} flags_bytes OFFSET ${flags_offset} LIMIT 2 HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" size_bytes "${size_bytes}")
string(REGEX REPLACE "(..)(..)" "\\2\\1" flags_bytes "${flags_bytes}")
math(EXPR structure_size "0x${size_bytes}")
math(EXPR flags "0x${flags_bytes}")
if(NOT structure_size EQUAL config_size)
  message(FATAL_ERROR "the load configuration of ${EXE} says it has ${structure_size} bytes, "
                      "its directory ${config_size}")
endif()
if(NOT flags EQUAL 2048)  # LOAD_LIBRARY_SEARCH_SYSTEM32
  message(FATAL_ERROR "the DependentLoadFlags of ${EXE} are ${flags}, not "
                      "LOAD_LIBRARY_SEARCH_SYSTEM32 (2048)")
endif()

if(NOT STRIPPED)
  return()
endif()
execute_process(COMMAND ${OBJDUMP} -h -t ${EXE} OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.debug_")
  message(FATAL_ERROR "${EXE} carries debug information")
endif()
if(NOT sections MATCHES "no symbols")
  message(FATAL_ERROR "${EXE} carries a symbol table")
endif()
