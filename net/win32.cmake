# The network over Winsock and Schannel: TCP, TLS and its certificate checks, the HTTP client,
# the DNS client and the address prober; and their tests under Wine.

add_library(hostwick_net_win STATIC
  internet_error_numbers_win.cpp
  socket_wait_win.cpp
  winsock_win.cpp
  tcp_stream_win.cpp
  tls_stream_win.cpp
  certificate_verification_win.cpp
  certificate_checks_win.cpp
  winsock_http_client_win.cpp
  system_proxy_win.cpp
  win32_dns_client_win.cpp
  schannel_address_prober_win.cpp)
target_link_libraries(hostwick_net_win PUBLIC hostwick_net hostwick_win winhttp secur32 crypt32
                                              ws2_32 iphlpapi)
hostwick_warnings(hostwick_net_win)
# Waits on the network, not on the processor: built for size, which keeps Hostwick.exe within
# its limit.
set_source_files_properties(tcp_stream_win.cpp tls_stream_win.cpp
                            certificate_verification_win.cpp certificate_checks_win.cpp
                            system_proxy_win.cpp winsock_http_client_win.cpp
                            win32_dns_client_win.cpp winsock_win.cpp
                            socket_wait_win.cpp schannel_address_prober_win.cpp PROPERTIES
                            COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)

if(NOT HOSTWICK_BUILD_TESTS)
  return()
endif()

# hostwick_add_world_test(<name>): the test program <name>.cpp run by world_win_test.sh in
# the small internet of testing/sandbox/world.py that <name>.world.json describes.
function(hostwick_add_world_test name)
  hostwick_add_sandboxed_test_program(${name} hostwick_net_win)
  target_link_libraries(${name} PRIVATE hostwick_testing)
  hostwick_add_sandboxed_test(${name}_world world_win_test.sh 240
    $<TARGET_FILE:${name}> ${HOSTWICK_SANDBOX_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${name}.work
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}.world.json)
endfunction()

# The address probe's Win32 side against the small internet of testing/sandbox/world.py.
hostwick_add_world_test(win32_dns_client_win_test)
# The program's own certificate checks on the sandbox's certificates, without a server.
hostwick_add_world_test(certificate_checks_win_test)
hostwick_add_world_test(schannel_address_prober_win_test)
# TCP and TLS against a server of each kind of certificate, and the HTTP client against HTTP and
# HTTPS servers and hosts that hold their clients, on ports of the loopback address.
hostwick_add_world_test(byte_stream_win_test)
hostwick_add_world_test(winsock_http_client_win_test)

