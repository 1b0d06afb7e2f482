# The Win32 implementations of the platform interfaces, and their tests under Wine.

add_library(hostwick_win STATIC
  win32_error_win.cpp
  wininet_http_client_win.cpp
  win32_text_decoder_win.cpp
  win32_hosts_file_store_win.cpp
  win32_process_launcher_win.cpp)
target_link_libraries(hostwick_win PUBLIC hostwick_core wininet ole32 oleaut32 shell32 advapi32
                                          uuid)
hostwick_warnings(hostwick_win)

if(HOSTWICK_BUILD_TESTS)
  # Stands in for cmd.exe and rundll32.exe in launch tests; see testing/record_launch.cpp.
  add_executable(record_launch ${PROJECT_SOURCE_DIR}/testing/record_launch.cpp)
  target_link_options(record_launch PRIVATE -municode)
  hostwick_warnings(record_launch)
endif()

if(HOSTWICK_BUILD_TESTS)
  # Runs under Wine through the cross-compiling emulator; needs nothing but a temporary folder.
  hostwick_add_test(platform_win_test
                    SOURCES win32_error_win_test.cpp win32_text_decoder_win_test.cpp
                            win32_hosts_file_store_win_test.cpp
                    LIBS hostwick_win LABELS win TIMEOUT 300)
  # Wine takes the ANSI code page from the locale: 1252 here, 936 (GBK) in the run below. The
  # full-disk case needs the tiny disk its script mounts.
  set_tests_properties(platform_win_test PROPERTIES
    ENVIRONMENT "GTEST_FILTER=-*Encode*/Chinese*:StoreFullDiskTest.*;LC_ALL=C.UTF-8")
  add_test(NAME platform_win_test_gbk COMMAND platform_win_test)
  set_tests_properties(platform_win_test_gbk PROPERTIES
    LABELS win TIMEOUT 120
    ENVIRONMENT "GTEST_FILTER=*Encode*/Chinese*:*Encode*/Ascii:*Encode*/Empty:*RoundTrip*;LC_ALL=zh_CN.UTF-8")
endif()
