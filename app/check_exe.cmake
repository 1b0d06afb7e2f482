# cmake -DOBJDUMP=<objdump> -DEXE=<Hostwick.exe> -DSTRIPPED=<0|1> -P check_exe.cmake
# Checks that the program needs no DLL beyond those Windows ships and, with STRIPPED, that it
# carries no symbols.

cmake_minimum_required(VERSION 3.25)

set(windows_dlls advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
    ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll userenv.dll version.dll
    wininet.dll ws2_32.dll)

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
endforeach()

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
