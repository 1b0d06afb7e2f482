# The Win32 implementations of the platform interfaces, and their tests under Wine.

add_library(hostwick_win STATIC
  atomic_file_win.cpp
  win32_error_win.cpp
  win32_text_decoder_win.cpp
  win32_code_page_encoder_win.cpp
  win32_hosts_file_store_win.cpp
  hosts_folder_win.cpp
  win32_process_launcher_win.cpp
  win32_program_installer_win.cpp
  win32_task_scheduler_win.cpp
  win32_user_session_win.cpp
  win32_record_store_win.cpp
  win32_network_name_win.cpp)
target_link_libraries(hostwick_win PUBLIC hostwick_platform ole32 oleaut32 shell32 advapi32 bcrypt
                                          taskschd uuid)
hostwick_warnings(hostwick_win)
# Runs once a click, and waits on the Task Scheduler's service, the disk or a new process: built
# for size too.
set_source_files_properties(win32_process_launcher_win.cpp win32_program_installer_win.cpp
                            win32_task_scheduler_win.cpp win32_user_session_win.cpp
                            win32_record_store_win.cpp win32_network_name_win.cpp PROPERTIES
                            COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)
# Runs once a failure, and the failure ends the action: built for size too.
set_source_files_properties(win32_error_win.cpp PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)

if(NOT HOSTWICK_BUILD_TESTS)
  return()
endif()

# Stands in for cmd.exe and rundll32.exe in launch tests; see testing/record_launch.cpp.
add_executable(record_launch ${PROJECT_SOURCE_DIR}/testing/record_launch.cpp)
hostwick_windows_program(record_launch)

# Stands in for winhttp.dll in the end-to-end tests of the DLL search; see testing/record_load.cpp.
add_library(record_load_winhttp SHARED ${PROJECT_SOURCE_DIR}/testing/record_load.cpp)
# In a folder of its own: beside the test programs here, Wine would load it in place of its own.
set_target_properties(record_load_winhttp PROPERTIES OUTPUT_NAME winhttp PREFIX ""
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/record_load
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/record_load)
target_link_options(record_load_winhttp PRIVATE -static)
hostwick_warnings(record_load_winhttp)

# Runs under Wine through the cross-compiling emulator; needs nothing but a temporary folder.
hostwick_add_test(platform_win_test
                  SOURCES win32_error_win_test.cpp win32_text_decoder_win_test.cpp
                          win32_code_page_encoder_win_test.cpp
                          win32_hosts_file_store_win_test.cpp scoped_handle_win_test.cpp
                          win32_record_store_win_test.cpp
                  LIBS hostwick_win hostwick_testing LABELS win TIMEOUT 300)
# Wine takes the ANSI code page from the locale: 1252 here, 936 (GBK) in the run below. The
# full-disk case needs the tiny disk its script mounts.
set_tests_properties(platform_win_test PROPERTIES
  ENVIRONMENT "GTEST_FILTER=-*Encode*/Chinese*:StoreFullDiskTest.*;LC_ALL=C.UTF-8")
add_test(NAME platform_win_test_gbk COMMAND platform_win_test)
hostwick_needs_wine(platform_win_test_gbk)
set_tests_properties(platform_win_test_gbk PROPERTIES
  LABELS win TIMEOUT 120
  ENVIRONMENT "GTEST_FILTER=*Encode*/Chinese*:*Encode*/Ascii:*Encode*/Empty:*RoundTrip*;LC_ALL=zh_CN.UTF-8")

hostwick_add_sandboxed_test_program(win32_process_launcher_win_test hostwick_win)
hostwick_add_sandboxed_test(win32_process_launcher_win_test_recorded
  win32_process_launcher_win_test.sh 240
  $<TARGET_FILE:win32_process_launcher_win_test> $<TARGET_FILE:record_launch>
  ${HOSTWICK_SANDBOX_DIR} ${CMAKE_CURRENT_BINARY_DIR}/win32_process_launcher_win_test.work)

hostwick_add_sandboxed_test(platform_win_test_full_disk
  win32_hosts_file_store_win_test.sh 150
  $<TARGET_FILE:platform_win_test> ${HOSTWICK_SANDBOX_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/platform_win_test_full_disk.work)

hostwick_add_sandboxed_test(platform_win_test_flush_before_move
  win32_hosts_file_store_flush_test.sh 150
  $<TARGET_FILE:platform_win_test> ${HOSTWICK_SANDBOX_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/platform_win_test_flush_before_move.work)

# The Task Scheduler of the prefix the tests run in, and the installer in temporary folders.
hostwick_add_test(win32_task_scheduler_win_test
                  SOURCES win32_task_scheduler_win_test.cpp
                          win32_task_scheduler_fake_com_win_test.cpp
                  LIBS hostwick_win hostwick_daily hostwick_testing LABELS win TIMEOUT 180)
add_executable(win32_program_installer_win_test win32_program_installer_win_test.cpp)
hostwick_warnings(win32_program_installer_win_test)
target_link_libraries(win32_program_installer_win_test PRIVATE hostwick_win hostwick_testing gmock
                                                               gtest_main)
add_test(NAME win32_program_installer_win_test
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32_program_installer_win_test.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:win32_program_installer_win_test>
                 ${CMAKE_CURRENT_BINARY_DIR}/win32_program_installer_win_test.work)
set_tests_properties(win32_program_installer_win_test PROPERTIES LABELS win TIMEOUT 180)
hostwick_needs_wine(win32_program_installer_win_test)
