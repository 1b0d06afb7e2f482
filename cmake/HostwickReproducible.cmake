# With HOSTWICK_REPRODUCIBLE, the same sources give the same program, byte for byte, whatever
# the folders and the time of the build, so that anyone can rebuild a release and compare its
# SHA-256 (scripts/release, checked by scripts/test.d/10-reproducible-release.sh). The build
# must also be given SOURCE_DATE_EPOCH, which the compiler uses for __DATE__ and __TIME__ (and
# ld for a PE time stamp, were one written); the scripts set it to the commit's time.
option(HOSTWICK_REPRODUCIBLE "Leave out time stamps and build folders, for releases" OFF)

if(HOSTWICK_REPRODUCIBLE)
  # Where the compiler records a file name (__FILE__, debug information), the folders are
  # written as relative names. The build folder may lie inside the source folder; the later
  # option wins, so it comes second.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/>")
  if(WIN32)
    # The PE header's time stamp, and with it the checksum computed over the file. windres
    # writes 0 for the resource directory's own time stamp already.
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()
