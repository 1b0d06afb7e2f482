# hostwick_windows_program(<target> [WINDOW])
# Makes <target> one of this project's Windows programs: the Unicode Win32 API (UNICODE), a wide
# entry point (wmain, or wWinMain with WINDOW, which also means no console), and linked
# statically, so that the one file runs on any Windows with nothing but the system's own DLLs.
# (The cross toolchain links every program statically; this keeps the programs so where no
# toolchain file is used, as in an MSYS2 shell.)
function(hostwick_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WINDOW" "" "")
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
  target_link_options(${target} PRIVATE -municode -static)
  if(ARG_WINDOW)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
  hostwick_warnings(${target})
endfunction()
