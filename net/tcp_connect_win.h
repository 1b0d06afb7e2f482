#pragma once

// The start of a TCP connection, shared by the blocking stream (ConnectTcp) and the address
// prober's event loop: a non-blocking socket whose network events set a given event, its
// connect begun, and the socket's faults in the network's vocabulary.

#include <winsock2.h>

#include "net/ip_address.h"
#include "net/net_fault.h"
#include "net/scoped_socket_win.h"

namespace hostwick {

// The ConnectionFailure for a socket call that reported `error` (a WSA code).
ConnectionFailure SocketFailure(int error);

// Starts Winsock if need be, makes a non-blocking socket whose FD_CONNECT, FD_READ, FD_WRITE
// and FD_CLOSE set `event` (which several sockets may share), and begins its connect to
// `address`:`port`. The connect has succeeded once select finds the socket writable, and has
// failed when select puts it among the failed; ConnectResult tells which. Throws
// ConnectionFailure when the socket cannot be made or the connect fails at once.
ScopedSocket BeginTcpConnect(const IpAddress& address, unsigned short port, WSAEVENT event);

// Throws the connect's ConnectionFailure when the connect of `socket`, now writable or
// failed, did not succeed (SO_ERROR).
void ConnectResult(SOCKET socket);

}  // namespace hostwick
