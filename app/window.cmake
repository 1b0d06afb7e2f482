# Form1 and the shipped program, Hostwick.exe, with their tests under Wine.

# The window without the entry point, so that its tests can drive it in-process with fakes.
add_library(hostwick_window STATIC background_action_win.cpp base_window_win.cpp
                                   daily_update_item_win.cpp dpi_win.cpp failure_report_win.cpp
                                   feature_row_win.cpp main_window_win.cpp parent_console_win.cpp
                                   result_table_win.cpp system_menu_win.cpp text_extent_win.cpp
                                   window_actions_win.cpp)
target_link_libraries(hostwick_window PUBLIC hostwick_app hostwick_resources user32 gdi32 comctl32)
target_compile_definitions(hostwick_window PUBLIC UNICODE _UNICODE)
hostwick_warnings(hostwick_window)
# Start-up, the window and the console line wait on the person, on their threads and on the
# disk, not on the processor: built for size, which keeps Hostwick.exe within its limit
# (bench/check_size.sh).
set_source_files_properties(background_action_win.cpp base_window_win.cpp
                            daily_update_item_win.cpp failure_report_win.cpp feature_row_win.cpp
                            main_win.cpp main_window_win.cpp parent_console_win.cpp
                            result_table_win.cpp system_menu_win.cpp window_actions_win.cpp
                            PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)

if(TARGET hostwick_win)
  add_executable(hostwick WIN32 main_win.cpp dll_search_win.cpp load_config_win.cpp
                 single_instance_win.cpp)
  set_target_properties(hostwick PROPERTIES OUTPUT_NAME Hostwick)
  hostwick_windows_program(hostwick WINDOW)
  # Symbols are stripped from the release build. --gc-sections drops what the static libraries
  # bring in but nothing calls (about 45 KB); --undefined keeps the load configuration, which
  # nothing refers to.
  target_link_options(hostwick PRIVATE -Wl,--gc-sections -Wl,--undefined=_load_config_used
                                       $<$<CONFIG:Release>:-s>)
  # hostwick_win is named here although hostwick_window brings it: each library that calls into
  # the delay-loaded DLLs below must stand before their delay-import libraries on the link line,
  # or its calls bind to the regular import libraries that come after it, and the DLLs load at
  # start (ole32, oleaut32, shell32 and bcrypt did, from the task scheduler, the launcher and
  # the random numbers of platform/).
  target_link_libraries(hostwick PRIVATE hostwick_window hostwick_net_win hostwick_win
                                         hostwick_resource_script comctl32)
  # Showing the window needs none of these; loading them up front added about 25 ms (over a
  # tenth) to start-up under Wine. Each now loads at the first call into it.
  include(${PROJECT_SOURCE_DIR}/cmake/HostwickDelayLoad.cmake)
  # iphlpapi: the DNS servers the proof asks, read once an update.
  set(hostwick_delayed_dlls winhttp ws2_32 secur32 crypt32 ole32 oleaut32 shell32 bcrypt iphlpapi)
  hostwick_delay_load(hostwick ${hostwick_delayed_dlls})
  # The load-configuration directory (see load_config_win.cpp), which this toolchain's linker
  # does not write; the tool runs on the build machine, so a cross build makes it with the
  # machine's own compiler.
  set(set_load_config_source ${PROJECT_SOURCE_DIR}/cmake/set_load_config_directory.cpp)
  if(CMAKE_CROSSCOMPILING)
    find_program(HOSTWICK_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(set_load_config ${CMAKE_CURRENT_BINARY_DIR}/set_load_config_directory.host)
    add_custom_command(OUTPUT ${set_load_config}
                       COMMAND ${HOSTWICK_HOST_CXX} -std=c++17 -O2 -o ${set_load_config}
                               ${set_load_config_source}
                       DEPENDS ${set_load_config_source} VERBATIM)
    add_custom_target(hostwick_load_config_tool DEPENDS ${set_load_config})
  else()
    add_executable(hostwick_load_config_tool ${set_load_config_source})
    set(set_load_config $<TARGET_FILE:hostwick_load_config_tool>)
  endif()
  add_dependencies(hostwick hostwick_load_config_tool)
  add_custom_command(TARGET hostwick POST_BUILD
                     COMMAND ${set_load_config} $<TARGET_FILE:hostwick> .lcfg VERBATIM)
endif()

if(HOSTWICK_BUILD_TESTS)
  hostwick_add_test(window_test
                    SOURCES dpi_aware_tests_win.cpp main_window_test.cpp failure_report_test.cpp
                            daily_update_menu_test.cpp feature_row_test.cpp
                    LIBS hostwick_window hostwick_testing LABELS window
                    PROPERTIES RUN_SERIAL TRUE)

  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine each run gets a prefix of its own, set to the DPI it checks, through the same
    # wrapper as the other Windows tests, which bounds the test, checks the display first and
    # starts it once more when the start never reached the program.
    set(private_prefix_emulator bash ${PROJECT_SOURCE_DIR}/testing/run_under_wine.sh
        bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_private_prefix.sh)
    set_target_properties(window_test PROPERTIES CROSSCOMPILING_EMULATOR
                          "${private_prefix_emulator}")
    add_test(NAME window_test_144dpi COMMAND window_test)
    set_tests_properties(window_test_144dpi PROPERTIES TIMEOUT 180 LABELS window RUN_SERIAL TRUE
                         ENVIRONMENT HOSTWICK_EXPECT_DPI=144)
    hostwick_needs_wine(window_test_144dpi)
    hostwick_needs_display(window_test_144dpi)
  endif()

  if(TARGET hostwick)
    # Reads the icon, version record and manifest out of the built Hostwick.exe beside it.
    hostwick_add_test(resources_test SOURCES resources_test.cpp LIBS hostwick_resources version
                      LABELS window)
    target_compile_definitions(resources_test PRIVATE UNICODE _UNICODE)
    add_dependencies(resources_test hostwick)

    # Where the DLL search finds a winhttp.dll planted beside the program, in each of its modes.
    if(TARGET record_load_winhttp)
      add_executable(dll_search_win_test dll_search_win_test.cpp dll_search_win.cpp)
      hostwick_windows_program(dll_search_win_test)
      target_link_libraries(dll_search_win_test PRIVATE hostwick_app hostwick_net_win)
      hostwick_delay_load(dll_search_win_test winhttp)
      add_test(NAME dll_search_win_test_planted
               COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dll_search_win_test.sh
                       $<TARGET_FILE:dll_search_win_test> $<TARGET_FILE:record_load_winhttp>
                       ${CMAKE_CURRENT_BINARY_DIR}/dll_search_win_test.work)
      set_tests_properties(dll_search_win_test_planted PROPERTIES TIMEOUT 300 LABELS window)
      hostwick_needs_wine(dll_search_win_test_planted)
    endif()

    if(CMAKE_OBJDUMP)
      add_test(NAME exe_imports_test
               COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:hostwick>
                       -DSTRIPPED=$<CONFIG:Release> "-DDELAYED=${hostwick_delayed_dlls}"
                       -P ${CMAKE_CURRENT_SOURCE_DIR}/check_exe.cmake)
      set_tests_properties(exe_imports_test PROPERTIES TIMEOUT 60 LABELS window)
    endif()
  endif()
endif()
