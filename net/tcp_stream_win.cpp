// The bottom layer of the network's streams: a non-blocking TCP socket whose waits end on its
// network events, the deadline or the stop.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/scoped_socket_win.h"
#include "net/socket_wait_win.h"
#include "net/byte_stream.h"
#include "net/tcp_connect_win.h"

namespace hostwick {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Winsock is started once and left started: the process's network calls all need it.
void StartWinsock() {
  try {
    EnsureWinsock();
  } catch (const Failure&) {
    throw ConnectionFailure(NetFault::kNoNetwork,
                            "The network functions of Windows (ws2_32.dll) could not start.");
  }
}

ConnectionFailure Cancelled() {
  return ConnectionFailure(NetFault::kStopped,
                           "The connection was stopped because it is no longer needed.");
}

ConnectionFailure TimedOut() {
  return ConnectionFailure(NetFault::kTimedOut,
                           "The peer gave no answer in time.");
}

}  // namespace

ConnectionFailure SocketFailure(int error) {
  switch (error) {
    case WSAECONNREFUSED:
      return ConnectionFailure(NetFault::kRefused,
                               "The peer refused the connection: nothing listens there.");
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEADDRNOTAVAIL:
    case WSAEAFNOSUPPORT:
      return ConnectionFailure(NetFault::kRefused,
                               "The peer cannot be reached from this network.");
    case WSAETIMEDOUT:
      return TimedOut();
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAESHUTDOWN:
      return ConnectionFailure(NetFault::kReset, "The connection was reset.");
    default:
      return ConnectionFailure(NetFault::kAborted,
                               "The connection failed.");
  }
}

namespace {

// Waits until `socket` can be read (or written, with `write`), the stop or the deadline.
// `event` is the one its network events set. What the socket can do now decides, so an event
// recorded and reset earlier is never waited for; the event only says when to look again, and
// one set between the look and the wait is not missed.
void WaitFor(SOCKET socket, WSAEVENT event, bool write, const ConnectionLimits& limits) {
  for (;;) {
    if (limits.stop.StopRequested()) throw Cancelled();
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval now{0, 0};
    const int count =
        ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &now);
    if (count == SOCKET_ERROR) throw SocketFailure(::WSAGetLastError());
    if (count > 0) return;
    switch (WaitForSocketEvent(event, limits.deadline, limits.stop)) {
      case WaitEnd::kStopped:
        throw Cancelled();
      case WaitEnd::kTimeUp:
        throw TimedOut();
      case WaitEnd::kReady: {
        WSANETWORKEVENTS events;
        ::WSAEnumNetworkEvents(socket, event, &events);  // resets the event
        break;
      }
    }
  }
}

class TcpStream final : public ByteStream {
 public:
  TcpStream(ScopedWsaEvent event, ScopedSocket socket)
      : event_(std::move(event)), socket_(std::move(socket)) {}

  void Send(const char* data, size_t size, const ConnectionLimits& limits) override {
    while (size > 0) {
      if (limits.stop.StopRequested()) throw Cancelled();
      if (SteadyClock::now() >= limits.deadline) throw TimedOut();
      const int piece = static_cast<int>(std::min<size_t>(size, 1 << 20));
      const int sent = ::send(socket_.Get(), data, piece, 0);
      if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) throw SocketFailure(error);
        WaitFor(socket_.Get(), event_.Get(), true, limits);
        continue;
      }
      data += sent;
      size -= static_cast<size_t>(sent);
    }
  }

  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) override {
    for (;;) {
      // Looked at before every call too, not only while waiting: a peer that always has more
      // to send would otherwise never let either end the stream.
      if (limits.stop.StopRequested()) throw Cancelled();
      if (SteadyClock::now() >= limits.deadline) throw TimedOut();
      const int piece = static_cast<int>(std::min<size_t>(capacity, 1 << 20));
      const int got = ::recv(socket_.Get(), buffer, piece, 0);
      if (got >= 0) return static_cast<size_t>(got);
      const int error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) throw SocketFailure(error);
      WaitFor(socket_.Get(), event_.Get(), false, limits);
    }
  }

 private:
  ScopedWsaEvent event_;  // outlives the socket, whose network events set it
  ScopedSocket socket_;
};

}  // namespace

ScopedSocket BeginTcpConnect(const IpAddress& address, unsigned short port, WSAEVENT event) {
  StartWinsock();
  sockaddr_storage storage{};
  int length = 0;
  if (address.family == IpAddress::Family::kV6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = ::htons(port);
    std::memcpy(&v6->sin6_addr, address.bytes.data(), 16);
    length = sizeof(*v6);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = ::htons(port);
    std::memcpy(&v4->sin_addr, address.bytes.data(), 4);
    length = sizeof(*v4);
  }
  ScopedSocket socket(
      ::WSASocketW(storage.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                   WSA_FLAG_NO_HANDLE_INHERIT));
  if (!socket.IsValid()) throw SocketFailure(::WSAGetLastError());
  // Every wait on the socket wakes on this event (and on the stop): no ticks. It also makes
  // the socket non-blocking; each call saved counts, since under Wine each is a round trip to
  // the wineserver.
  if (::WSAEventSelect(socket.Get(), event, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    throw SocketFailure(::WSAGetLastError());
  }
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    const int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) throw SocketFailure(error);
  }
  return socket;
}

void ConnectResult(SOCKET socket) {
  int result = 0;
  int size = sizeof(result);
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size) != 0) {
    result = ::WSAGetLastError();
  }
  if (result != 0) throw SocketFailure(result);
}

std::unique_ptr<ByteStream> ConnectTcp(const IpAddress& address, unsigned short port,
                                       const ConnectionLimits& limits) {
  StartWinsock();
  if (limits.stop.StopRequested()) throw Cancelled();
  ScopedWsaEvent event(::WSACreateEvent());
  if (!event.IsValid()) throw SocketFailure(::WSAGetLastError());
  ScopedSocket socket = BeginTcpConnect(address, port, event.Get());
  // A request follows the handshake at once; the handshake's own flights are one send each.
  BOOL no_delay = TRUE;
  ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
               sizeof(no_delay));
  // A connect that completed at once leaves the socket writable, so the wait returns at once.
  WaitFor(socket.Get(), event.Get(), true, limits);
  ConnectResult(socket.Get());
  return std::make_unique<TcpStream>(std::move(event), std::move(socket));
}

}  // namespace hostwick
