#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/dns_client.h"
#include "net/dns_message.h"
#include "net/ip_address.h"
#include "net/net_win.h"
#include "net/scoped_socket_win.h"
#include "net/socket_wait_win.h"
#include "platform/failure.h"
#include "platform/stop.h"
#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

constexpr u_short kDnsPort = 53;
// Above the 512 bytes of plain DNS over UDP, so that a longer datagram is read whole and
// then judged, rather than cut.
constexpr int kMaxDatagram = 4096;

// `server` as a socket address with port 53, its zone as the scope of a link-local one.
SOCKADDR_STORAGE ServerAddress(const IpAddress& server) {
  SOCKADDR_STORAGE address{};
  if (server.family == IpAddress::Family::kV4) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(kDnsPort);
    std::memcpy(&v4.sin_addr, server.bytes.data(), 4);
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(kDnsPort);
    std::memcpy(&v6.sin6_addr, server.bytes.data(), 16);
    v6.sin6_scope_id = server.zone;
  }
  return address;
}

// Whether `from` is the server's own address and port: a datagram from anywhere else is not
// its answer, whatever it says. (The connected socket's system drops those already; this does
// not depend on it.)
bool SameEndpoint(const SOCKADDR_STORAGE& from, const SOCKADDR_STORAGE& server) {
  if (from.ss_family != server.ss_family) return false;
  if (from.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(from);
    const auto& b = reinterpret_cast<const sockaddr_in&>(server);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
  const auto& b = reinterpret_cast<const sockaddr_in6&>(server);
  return a.sin6_port == b.sin6_port &&
         std::equal(std::begin(a.sin6_addr.s6_addr), std::end(a.sin6_addr.s6_addr),
                    std::begin(b.sin6_addr.s6_addr));
}

// A DNS server's address as the system lists it, with its zone where it has one, as a
// link-local server needs; nullopt for any other kind of address.
std::optional<IpAddress> ServerOf(const SOCKET_ADDRESS& address) {
  const auto length = static_cast<std::size_t>(address.iSockaddrLength);
  IpAddress ip;
  if (address.lpSockaddr->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto& v4 = *reinterpret_cast<const sockaddr_in*>(address.lpSockaddr);
    std::memcpy(ip.bytes.data(), &v4.sin_addr, 4);
    return ip;
  }
  if (address.lpSockaddr->sa_family != AF_INET6 || length < sizeof(sockaddr_in6)) return std::nullopt;
  const auto& v6 = *reinterpret_cast<const sockaddr_in6*>(address.lpSockaddr);
  ip.family = IpAddress::Family::kV6;
  std::memcpy(ip.bytes.data(), &v6.sin6_addr, 16);
  ip.zone = v6.sin6_scope_id;
  return ip;
}

// fec0:0:0:ffff::1 to ::3, which Windows lists for an adapter with no IPv6 DNS server: site-local
// placeholders of a withdrawn standard, where nobody answers.
bool IsPlaceholder(const SOCKET_ADDRESS& address) {
  if (address.lpSockaddr->sa_family != AF_INET6) return false;
  const auto& bytes = reinterpret_cast<const sockaddr_in6*>(address.lpSockaddr)->sin6_addr.s6_addr;
  static constexpr unsigned char kPrefix[] = {0xfe, 0xc0, 0, 0, 0, 0, 0xff, 0xff};
  return std::equal(std::begin(kPrefix), std::end(kPrefix), bytes) &&
         std::all_of(bytes + 8, bytes + 15, [](unsigned char b) { return b == 0; }) &&
         bytes[15] >= 1 && bytes[15] <= 3;
}

class Win32DnsClient final : public DnsClient {
 public:
  std::vector<IpAddress> SystemServers() override {
    try {
      EnsureWinsock();
    } catch (const Failure&) {
      return {};
    }
    constexpr ULONG kFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST |
                             GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list can grow between the call that sizes it and the one that fills it.
    ULONG size = 16 * 1024;
    std::unique_ptr<char[]> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
      buffer = std::make_unique<char[]>(size);
      result = ::GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    std::vector<IpAddress> servers;
    if (result != ERROR_SUCCESS) return servers;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter;
         adapter = adapter->Next) {
      if (adapter->OperStatus != IfOperStatusUp) continue;
      for (auto* server = adapter->FirstDnsServerAddress; server; server = server->Next) {
        if (IsPlaceholder(server->Address)) continue;
        const std::optional<IpAddress> address = ServerOf(server->Address);
        if (address && std::find(servers.begin(), servers.end(), *address) == servers.end()) {
          servers.push_back(*address);
        }
      }
    }
    return servers;
  }

  std::vector<DnsResponse> Exchange(const IpAddress& server, std::span<const DnsQuery> queries,
                                    std::chrono::milliseconds limit, StopToken stop) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    EnsureWinsock();
    const SOCKADDR_STORAGE server_address = ServerAddress(server);
    const SOCKADDR_STORAGE* const to = &server_address;
    ScopedSocket socket(::WSASocketW(to->ss_family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (!socket.IsValid()) throw ErrorFailure(::WSAGetLastError(), "No UDP socket was made.");
    // Every wait below ends on the first of: a datagram, the deadline, a stop.
    ScopedWsaEvent readable(::WSACreateEvent());
    if (!readable.IsValid() || ::WSAEventSelect(socket.Get(), readable.Get(), FD_READ) != 0) {
      throw ErrorFailure(::WSAGetLastError(), "The UDP socket cannot be waited on.");
    }

    // Connected, so that the system drops datagrams from elsewhere and reports a server where
    // nobody listens (an ICMP "port unreachable") instead of leaving the wait to the deadline.
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*to), sizeof *to) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK) {
      throw ErrorFailure(::WSAGetLastError(), "No DNS query can be sent to the server.");
    }
    int sent = 0;
    DWORD send_error = 0;
    for (const DnsQuery& query : queries) {
      if (::send(socket.Get(), query.message.data(), static_cast<int>(query.message.size()), 0) ==
          SOCKET_ERROR) {
        send_error = ::WSAGetLastError();
      } else {
        ++sent;
      }
    }
    if (sent == 0 && !queries.empty()) {
      throw ErrorFailure(send_error, "No DNS query could be sent to the server.");
    }

    std::vector<DnsResponse> answers;
    std::vector<bool> answered(queries.size(), false);
    std::size_t open = queries.size();
    char datagram[kMaxDatagram];
    while (open > 0 && !stop.StopRequested()) {
      SOCKADDR_STORAGE from{};
      int from_size = sizeof from;
      const int got = ::recvfrom(socket.Get(), datagram, sizeof datagram, 0,
                                 reinterpret_cast<sockaddr*>(&from), &from_size);
      if (got == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error == WSAEMSGSIZE) continue;  // too long to be an answer; it is gone
        // WSAECONNRESET or WSAECONNREFUSED: the server's "port unreachable".
        if (error != WSAEWOULDBLOCK) break;
        // A datagram that came after that recvfrom has set the event again, so nothing is
        // missed between the two calls; WSAEnumNetworkEvents resets it once woken.
        // A wait that cannot be made ends the exchange with what has come: the queries went
        // out, so this is no failure to send.
        try {
          if (WaitForSocketEvent(readable.Get(), deadline, stop) != WaitEnd::kReady) break;
        } catch (const Failure&) {
          break;
        }
        WSANETWORKEVENTS events;
        ::WSAEnumNetworkEvents(socket.Get(), readable.Get(), &events);
        continue;
      }
      if (!SameEndpoint(from, *to)) continue;
      // Read once, here; a stray or forged datagram never takes the place of the answer still
      // to come.
      const std::optional<DnsResponse> response =
          DnsResponse::Read(BytesView(datagram, static_cast<std::size_t>(got)));
      if (!response) continue;
      for (std::size_t i = 0; i < queries.size(); ++i) {
        if (!answered[i] && response->Answers(queries[i].id, queries[i].name, queries[i].type)) {
          answered[i] = true;
          --open;
          answers.push_back(*response);
          break;
        }
      }
    }
    return answers;
  }
};

}  // namespace

std::unique_ptr<DnsClient> MakeWin32DnsClient() { return std::make_unique<Win32DnsClient>(); }

}  // namespace hostwick
