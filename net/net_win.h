#pragma once

// Factories for the Win32 implementations of the network's interfaces. The implementations live
// in the *_win.cpp files beside this header; nothing here needs <windows.h>.

#include <memory>

#include "net/address_prober.h"
#include "net/dns_client.h"
#include "net/http_client.h"
#include "net/proxy_routes.h"
#include "platform/background_work.h"

namespace hostwick {

// An HTTP/1.1 client over Winsock and Schannel that uses the system's proxy settings, checks
// certificates, bounds the answer's headers to 64 KB and ends within a moment of its stop. Its
// name lookups, which cannot be cancelled, run on `work`, which must outlive the client.
std::unique_ptr<HttpClient> MakeWinsockHttpClient(BackgroundWork& work);

// DNS over UDP through Winsock; the system's servers from GetAdaptersAddresses.
std::unique_ptr<DnsClient> MakeWin32DnsClient();

// Probes addresses with TLS over Winsock and Schannel (net/byte_stream.h): port 443, the name as
// SNI, the chain verified in the system's store for the name; a batch runs as one event loop on
// the calling thread, its handshake steps and verifications on two workers of the batch's own.
std::unique_ptr<AddressProber> MakeSchannelAddressProber();

// The system's proxy settings, read as the HTTP client reads them for its requests.
std::unique_ptr<ProxyRoutes> MakeSystemProxyRoutes();

}  // namespace hostwick
