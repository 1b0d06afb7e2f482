/*
 * Opens a TCP connection, runs a Schannel client handshake over it and checks the server's
 * certificate before a caller gets the encrypted stream. ConnectTcp makes the TcpStream; Handshake
 * wraps it in a TlsStream, whose Verify must succeed before StartTls or ProbeTls hands the stream
 * out. From then on Send encrypts records onto the TcpStream and Receive decrypts what it
 * delivers. Faults travel as ConnectionFailure, which ProbeTls turns into a result. Apart from
 * Winsock, the streams share one thing: a process-wide mutex around certificate chain building.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "net/certificate_checks_win.h"
#include "net/internet_error_numbers.h"
#include "net/scoped_socket_win.h"
#include "net/socket_wait_win.h"
#include "net/tls_connection.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct CertificateTraits {
  using Handle = PCCERT_CONTEXT;
  static bool IsValid(PCCERT_CONTEXT certificate) { return certificate != nullptr; }
  static void Close(PCCERT_CONTEXT certificate) { ::CertFreeCertificateContext(certificate); }
};
using ScopedCertificate = ScopedGeneric<CertificateTraits>;

struct ChainTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static bool IsValid(PCCERT_CHAIN_CONTEXT chain) { return chain != nullptr; }
  static void Close(PCCERT_CHAIN_CONTEXT chain) { ::CertFreeCertificateChain(chain); }
};
using ScopedChain = ScopedGeneric<ChainTraits>;

struct StoreTraits {
  using Handle = HCERTSTORE;
  static bool IsValid(HCERTSTORE store) { return store != nullptr; }
  // With flag 0 a certificate context still held from the store keeps its memory until that
  // context is freed too.
  static void Close(HCERTSTORE store) { ::CertCloseStore(store, 0); }
};
using ScopedStore = ScopedGeneric<StoreTraits>;

// Owns a credentials or a context handle of the security package, and memory it allocated.
class ScopedCredentials {
 public:
  ScopedCredentials() = default;
  // Not copyable, since two owners of one handle would free it twice.
  ScopedCredentials(const ScopedCredentials&) = delete;
  ScopedCredentials& operator=(const ScopedCredentials&) = delete;
  ~ScopedCredentials() {
    if (held_) ::FreeCredentialsHandle(&handle_);
  }
  CredHandle* Receive() { return &handle_; }
  // To be called only after the acquiring call has succeeded: the destructor frees the handle from
  // then on, and a handle that was not filled in must not reach FreeCredentialsHandle.
  void Held() { held_ = true; }
  CredHandle* Get() { return &handle_; }

 private:
  CredHandle handle_{};
  bool held_ = false;
};

// The same two steps as ScopedCredentials, for the security context: Receive gives the place to
// fill, Held takes ownership.
class ScopedContext {
 public:
  ScopedContext() = default;
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
  ~ScopedContext() {
    if (held_) ::DeleteSecurityContext(&handle_);
  }
  // Null until Held is called, so a context that was not created cannot be passed on as an
  // existing one.
  CtxtHandle* Get() { return held_ ? &handle_ : nullptr; }
  CtxtHandle* Receive() { return &handle_; }
  void Held() { held_ = true; }

 private:
  CtxtHandle handle_{};
  bool held_ = false;
};

// Frees an output token that the security package allocated itself because the request flags
// include ISC_REQ_ALLOCATE_MEMORY. A null buffer is allowed: a handshake step may produce no
// token.
class ScopedContextBuffer {
 public:
  explicit ScopedContextBuffer(void* buffer) : buffer_(buffer) {}
  ScopedContextBuffer(const ScopedContextBuffer&) = delete;
  ScopedContextBuffer& operator=(const ScopedContextBuffer&) = delete;
  ~ScopedContextBuffer() {
    if (buffer_) ::FreeContextBuffer(buffer_);
  }

 private:
  void* buffer_;
};

// Winsock is started once and left started: the process's network calls all need it.
void StartWinsock() {
  // Turned into a ConnectionFailure because that is the one type ProbeTls catches; a plain Failure
  // would pass through it.
  try {
    EnsureWinsock();
  } catch (const Failure&) {
    throw ConnectionFailure(ConnectionOutcome::kOther, kInternetCannotConnect,
                            L"The network functions of Windows (ws2_32.dll) could not start.");
  }
}

// Names the peer in error messages. An IPv6 address goes in brackets, as its own colons would
// otherwise run into the one before the port.
Text AddressText(const IpAddress& address, unsigned short port) {
  wchar_t text[INET6_ADDRSTRLEN] = {};
  ::InetNtopW(address.family == IpAddress::Family::kV6 ? AF_INET6 : AF_INET, address.bytes.data(), text, INET6_ADDRSTRLEN);
  return address.family == IpAddress::Family::kV6 ? L"[" + Text(text) + L"]:" + DecimalText(port)
                    : Text(text) + L":" + DecimalText(port);
}

ConnectionFailure Cancelled() {
  return ConnectionFailure(ConnectionOutcome::kStopped, kInternetOperationCancelled,
                           L"The connection was stopped because it is no longer needed.");
}

// `doing` completes the sentence after "while", so it has to be a phrase such as "sending" or
// "connecting".
ConnectionFailure TimedOut(const Text& peer, TextView doing) {
  return ConnectionFailure(ConnectionOutcome::kTimedOut, kNoAnswerInTime,
                           peer + L" gave no answer in time while " + Text(doing) + L".");
}

// A failure of a socket call that reported `error` while `doing`.
ConnectionFailure SocketFailure(int error, const Text& peer, TextView doing) {
  switch (error) {
    case WSAECONNREFUSED:
      return ConnectionFailure(ConnectionOutcome::kRefused, kInternetCannotConnect,
                               peer + L" refused the connection: nothing listens there.");
    // These share the kind and number of a real refusal; only the words and the Winsock code in
    // them tell the two apart.
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEADDRNOTAVAIL:
    case WSAEAFNOSUPPORT:
      return ConnectionFailure(ConnectionOutcome::kRefused, kInternetCannotConnect,
                               peer + L" cannot be reached from this network (error " +
                                   DecimalText(error) + L").");
    // The system's own time limit can run out before the caller's deadline; both are reported
    // alike.
    case WSAETIMEDOUT:
      return TimedOut(peer, doing);
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case WSAESHUTDOWN:
      return ConnectionFailure(ConnectionOutcome::kReset, kInternetConnectionReset,
                               L"The connection with " + peer + L" was reset while " +
                                   Text(doing) + L".");
    default:
      return ConnectionFailure(ConnectionOutcome::kOther, kInternetConnectionAborted,
                               L"The connection with " + peer + L" failed while " + Text(doing) +
                                   L" (Winsock error " + DecimalText(error) + L").");
  }
}

// Waits until `socket` can be read (or written, with `write`), the stop or the deadline.
// `event` is the one its network events set. What the socket can do now decides, so an event
// recorded and reset earlier is never waited for; the event only says when to look again, and
// one set between the look and the wait is not missed.
void WaitFor(SOCKET socket, WSAEVENT event, bool write, const ConnectionLimits& limits,
             const Text& peer, TextView doing) {
  for (;;) {
    if (limits.stop.StopRequested()) throw Cancelled();
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    // A zero timeout makes select a mere look at the socket; the waiting is done by
    // WaitForSocketEvent, which also wakes on the stop.
    timeval now{0, 0};
    // Winsock ignores the first argument. The failed set matters for connecting: a non-blocking
    // connect that fails shows up there and not as writable, so without it the failure would go
    // unseen until the deadline.
    const int count =
        ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &now);
    if (count == SOCKET_ERROR) throw SocketFailure(::WSAGetLastError(), peer, doing);
    // Also returns for a socket in the failed set; the caller learns the error from its next call
    // on the socket.
    if (count > 0) return;
    switch (WaitForSocketEvent(event, limits.deadline, limits.stop)) {
      case WaitEnd::kStopped:
        throw Cancelled();
      case WaitEnd::kTimeUp:
        throw TimedOut(peer, doing);
      case WaitEnd::kReady: {
        // The event stays set until it is reset, so without this call the loop would spin. It may
        // also have been set for the other direction, such as FD_READ during a wait to write,
        // which is why the loop looks again and does not return here.
        WSANETWORKEVENTS events;
        ::WSAEnumNetworkEvents(socket, event, &events);  // resets the event
        break;
      }
    }
  }
}

// Send and Receive try the socket first and wait only when it answers WSAEWOULDBLOCK, so a call
// that can go ahead costs no wait.
class TcpStream final : public ByteStream {
 public:
  TcpStream(ScopedWsaEvent event, ScopedSocket socket, Text peer)
      : event_(std::move(event)), socket_(std::move(socket)), peer_(std::move(peer)) {}

  void Send(const char* data, size_t size, const ConnectionLimits& limits) override {
    while (size > 0) {
      if (limits.stop.StopRequested()) throw Cancelled();
      if (SteadyClock::now() >= limits.deadline) throw TimedOut(peer_, L"sending");
      // send takes an int, which a large size_t would overflow. The cap of 1 MiB also brings the
      // stop and deadline checks round again: 2.5 MiB needs at least three calls.
      const int piece = static_cast<int>(std::min<size_t>(size, 1 << 20));
      const int sent = ::send(socket_.Get(), data, piece, 0);
      if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) throw SocketFailure(error, peer_, L"sending");
        WaitFor(socket_.Get(), event_.Get(), true, limits, peer_, L"sending");
        continue;
      }
      // A non-blocking send may take fewer bytes than offered, so the loop moves on by what was
      // taken, not by `piece`.
      data += sent;
      size -= static_cast<size_t>(sent);
    }
  }

  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) override {
    for (;;) {
      // Looked at before every call too, not only while waiting: a peer that always has more
      // to send would otherwise never let either end the stream.
      if (limits.stop.StopRequested()) throw Cancelled();
      if (SteadyClock::now() >= limits.deadline) throw TimedOut(peer_, L"receiving");
      const int piece = static_cast<int>(std::min<size_t>(capacity, 1 << 20));
      const int got = ::recv(socket_.Get(), buffer, piece, 0);
      // Zero is the peer's orderly close and is passed on as the end of the stream, so callers
      // should ask for at least one byte.
      if (got >= 0) return static_cast<size_t>(got);
      const int error = ::WSAGetLastError();
      if (error != WSAEWOULDBLOCK) throw SocketFailure(error, peer_, L"receiving");
      WaitFor(socket_.Get(), event_.Get(), false, limits, peer_, L"waiting for its answer");
    }
  }

  // Used by TlsStream to name the peer in its own failures, which is one reason it holds a
  // TcpStream and not just a ByteStream.
  const Text& peer() const { return peer_; }

 private:
  ScopedWsaEvent event_;  // outlives the socket, whose network events set it
  ScopedSocket socket_;
  Text peer_;
};

// Serialises certificate chain building: parallel builds from cold were slow under Wine and once
// crashed inside GnuTLS, and one at a time costs a few milliseconds each once the roots are in.
std::mutex& VerificationMutex() {
  // A local static is made on first use, and the language guarantees that threads arriving
  // together get one mutex.
  static std::mutex mutex;
  return mutex;
}

// "0x" and eight hexadecimal digits, as security status codes are written.
Text Hex(unsigned long value) {
  Text hex = L"0x00000000";
  // Fills in the digits from the right: for 0x800B0109 the low digit 9 goes to index 9, and the
  // last one, 8, to index 2, just after "0x".
  for (int i = 9; i >= 2; --i, value >>= 4) hex[i] = L"0123456789ABCDEF"[value & 15];
  return hex;
}

// Puts the chain's error bits into words. Several bits give a list: an untrusted root and a bad
// date become "its root is not trusted, it has expired or is not yet valid". When none of the
// named bits is set, the raw status is shown, so the message is not left without a reason.
Text TrustErrors(DWORD status) {
  struct Named {
    DWORD flag;
    const wchar_t* words;
  };
  static constexpr Named kNames[] = {
      {CERT_TRUST_IS_PARTIAL_CHAIN, L"its chain does not reach a trusted root"},
      {CERT_TRUST_IS_UNTRUSTED_ROOT, L"its root is not trusted"},
      {CERT_TRUST_IS_NOT_TIME_VALID, L"it has expired or is not yet valid"},
      {CERT_TRUST_IS_REVOKED, L"it has been revoked"},
      {CERT_TRUST_IS_NOT_SIGNATURE_VALID, L"a signature in its chain is not valid"},
      {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, L"it is not meant for servers"},
      {CERT_TRUST_IS_CYCLIC, L"its chain is a cycle"},
  };
  Text words;
  for (const Named& name : kNames) {
    if (!(status & name.flag)) continue;
    if (!words.empty()) words += L", ";
    words += name.words;
  }
  if (words.empty()) words = L"its chain has faults (" + Hex(status) + L")";
  return words;
}

// Accepts `certificate` only if its chain verifies in the system's store for `host` under the
// SSL policy, the chain itself reports no fault (Wine's SSL policy passes a leaf from an
// unknown authority when the server sent the leaf alone, and only the chain's status shows
// it), and the program's own checks pass (certificate_checks_win.h). Revocation is not
// checked: the chain is built with no revocation flags, so a revoked certificate that is
// otherwise sound is accepted; fetching revocation lists would put a download of unbounded time
// into every probe.
void VerifyServerCertificate(PCCERT_CONTEXT certificate, const Text& host, const Text& peer) {
  // Held to the end of the function, so the policy check and the program's own checks are
  // serialised along with the chain building.
  const std::lock_guard lock(VerificationMutex());
  // The API wants pointers to writable characters, hence an array and not the literal itself. The
  // chain is asked to be good for server authentication.
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  ScopedChain chain;
  // The certificate's own store is passed as an extra source because Schannel puts the
  // intermediates sent by the server there; without it a chain that needs them might not reach its
  // root. The null time means now.
  if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore,
                                 &chain_para, 0, nullptr, chain.Receive())) {
    throw ConnectionFailure(ConnectionOutcome::kUntrusted, kInternetUntrustedAuthority,
                            L"The certificate of " + peer +
                                L" could not be checked (error " +
                                DecimalText(::GetLastError()) + L").");
  }
  // The policy structure takes a non-const pointer, so it gets a copy, which must live until the
  // policy call below has returned.
  Text name = host;
  HTTPSPolicyCallbackData ssl{};
  ssl.cbStruct = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  // False means that the policy could not be evaluated at all, not that the chain failed it. An
  // error is set by hand so that this case ends in the default branch below as untrusted and
  // cannot pass as S_OK.
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.Get(), &policy,
                                          &status)) {
    status.dwError = static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  }
  const Text whose = L"The certificate of " + peer + L" for " + host;
  // The status is an HRESULT kept in a DWORD; the cast makes it comparable with the signed
  // constants.
  switch (static_cast<HRESULT>(status.dwError)) {
    case S_OK:
      break;
    case CERT_E_CN_NO_MATCH:
      throw ConnectionFailure(ConnectionOutcome::kWrongName, kInternetCertificateWrongName,
                              whose + L" was issued for another name.");
    case CERT_E_EXPIRED:
      throw ConnectionFailure(ConnectionOutcome::kUntrusted, kInternetCertificateExpired,
                              whose + L" has expired or is not yet valid.");
    default:
      throw ConnectionFailure(ConnectionOutcome::kUntrusted, kInternetUntrustedAuthority,
                              whose + L" is not trusted (policy error " +
                                  Hex(status.dwError) + L").");
  }
  const DWORD trust = chain.Get()->TrustStatus.dwErrorStatus;
  if (trust != CERT_TRUST_NO_ERROR) {
    // The expired number is used only when the chain does reach a trusted root. A bad date alone
    // gives kInternetCertificateExpired; a bad date together with an untrusted root gives
    // kInternetUntrustedAuthority, since a correct date would not help there.
    const bool expired = (trust & CERT_TRUST_IS_NOT_TIME_VALID) &&
                         !(trust & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT));
    throw ConnectionFailure(ConnectionOutcome::kUntrusted,
                            expired ? kInternetCertificateExpired : kInternetUntrustedAuthority,
                            whose + L" is not trusted: " + TrustErrors(trust) + L".");
  }
  // Both checks reject by throwing, as nothing they return is looked at. They come last, once the
  // system has accepted the chain.
  CheckChainUsages(chain.Get(), whose);
  CheckCertificateNames(certificate, host, whose);
}


// Handshake comes first, then Verify, and only then Send and Receive: Send needs the record sizes
// that Handshake fetches, and until Verify returns nothing has proved who the peer is.
class TlsStream final : public ByteStream {
 public:
  TlsStream(std::unique_ptr<TcpStream> tcp, const Text& host)
      : tcp_(std::move(tcp)), host_(host) {}

  // Runs the handshake; returns when it is complete, before the certificate is looked at.
  void Handshake(const ConnectionLimits& limits) {
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    // TLS 1.2 is the only version offered.
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // The certificate is checked here, after the handshake, with the chain's own status too.
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    wchar_t package[] = UNISP_NAME_W;
    const SECURITY_STATUS acquired = ::AcquireCredentialsHandleW(
        nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr, nullptr,
        credentials_.Receive(), nullptr);
    if (acquired != SEC_E_OK) throw ChannelFailure(acquired, L"could not start");
    credentials_.Held();

    // Sent to the server as the name wanted. A copy, because the call takes a non-const pointer.
    Text target = host_;
    bool first = true;
    // Bounds the repeats below: the first and second request go round again, while the third falls
    // through to the failure at the loop's end, so a server that keeps asking cannot hold the
    // loop.
    int asked_for_certificate = 0;
    for (;;) {
      SecBuffer in[2] = {};
      in[0].BufferType = SECBUFFER_TOKEN;
      in[0].pvBuffer = incoming_.data();
      in[0].cbBuffer = static_cast<unsigned long>(incoming_.size());
      // Left empty for Schannel, which marks it SECBUFFER_EXTRA when it did not use all of the
      // input.
      in[1].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
      SecBuffer out[1] = {};
      out[0].BufferType = SECBUFFER_TOKEN;
      SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
      unsigned long attributes = 0;
      // The first call has no context and no input and creates the context; later calls pass that
      // context with the server's bytes.
      const SECURITY_STATUS status = ::InitializeSecurityContextW(
          credentials_.Get(), first ? nullptr : context_.Get(), target.data(), kRequest, 0, 0,
          first ? nullptr : &in_desc, 0, first ? context_.Receive() : nullptr, &out_desc,
          &attributes, nullptr);
      // Taken over before anything below can throw, so the context is deleted on those paths too.
      if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) context_.Held();
      const ScopedContextBuffer token(out[0].pvBuffer);
      // The server's message is only partly here. `incoming_` is kept whole and the same call is
      // repeated once more bytes have been added.
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        ReadMore(limits, L"in the secure handshake");
        continue;
      }
      if (status == SEC_I_INCOMPLETE_CREDENTIALS && !first && ++asked_for_certificate < 3) {
        // The server asks for a certificate of the client's, which has none to give: the same
        // input again goes on without one.
        continue;
      }
      // Done before the status is judged: with ISC_REQ_EXTENDED_ERROR a failed step can also yield
      // a token, the alert that tells the server why.
      if (out[0].cbBuffer > 0 && out[0].pvBuffer) {
        tcp_->Send(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer, limits);
      }
      if (!first) {
        // Unused bytes are at the end of the input: with 1000 bytes in and 200 extra, the first
        // 800 go and the last 200 stay. After the final step such a rest is the start of
        // application data, which Receive will find in `incoming_`.
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
          incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
        } else {
          incoming_.clear();
        }
      }
      first = false;
      if (status == SEC_E_OK) break;
      if (status == SEC_I_CONTINUE_NEEDED) {
        // Reads only when nothing is left over. The rest may already hold the server's next
        // message, and waiting for more could then last until the deadline.
        if (incoming_.empty()) ReadMore(limits, L"in the secure handshake");
        continue;
      }
      throw ChannelFailure(status, L"failed");
    }
    if (::QueryContextAttributesW(context_.Get(), SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      throw ChannelFailure(SEC_E_INTERNAL_ERROR, L"has no sizes");
    }
    // From here on ReadMore reports a close by returning false instead of throwing.
    handshaken_ = true;
  }

  // Kept apart from Handshake so that ProbeTls can time the handshake alone. Throws when the
  // server is rejected.
  void Verify() {
    ScopedCertificate certificate;
    const SECURITY_STATUS status = ::QueryContextAttributesW(
        context_.Get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, certificate.Receive());
    if (status != SEC_E_OK || !certificate.IsValid()) {
      throw ConnectionFailure(ConnectionOutcome::kUntrusted, kInternetUntrustedAuthority,
                              tcp_->peer() + L" showed no certificate.");
    }
    CheckProtocolVersion(context_.Get(), tcp_->peer(), host_);
    VerifyServerCertificate(certificate.Get(), host_, tcp_->peer());
  }

  void Send(const char* data, size_t size, const ConnectionLimits& limits) override {
    std::string record;
    while (size > 0) {
      // One record per turn: if cbMaximumMessage is 16384, 40000 bytes go out as records of 16384,
      // 16384 and 7232.
      const size_t piece = std::min<size_t>(size, sizes_.cbMaximumMessage);
      // Header, data and trailer lie end to end because EncryptMessage works in place and the
      // result goes out as one block. The copy also leaves the caller's const data untouched.
      record.assign(sizes_.cbHeader + piece + sizes_.cbTrailer, '\0');
      std::memcpy(record.data() + sizes_.cbHeader, data, piece);
      SecBuffer buffers[4] = {};
      buffers[0] = {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()};
      buffers[1] = {static_cast<unsigned long>(piece), SECBUFFER_DATA,
                    record.data() + sizes_.cbHeader};
      buffers[2] = {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER,
                    record.data() + sizes_.cbHeader + piece};
      buffers[3].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = ::EncryptMessage(context_.Get(), 0, &desc, 0);
      if (status != SEC_E_OK) throw ChannelFailure(status, L"could not encrypt");
      // The lengths are read back from the buffers, since encryption may use less than the full
      // trailer.
      tcp_->Send(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer,
                 limits);
      data += piece;
      size -= piece;
    }
  }

  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) override {
    for (;;) {
      // Plaintext left from an earlier record goes out first, without touching the socket: 10000
      // bytes read with a capacity of 4096 come out as 4096, 4096 and 1808.
      if (plain_offset_ < plain_.size()) {
        const size_t given = std::min(capacity, plain_.size() - plain_offset_);
        std::memcpy(buffer, plain_.data() + plain_offset_, given);
        plain_offset_ += given;
        return given;
      }
      if (ended_) return 0;
      if (incoming_.empty()) {
        if (!ReadMore(limits, L"waiting for its answer")) return 0;
        continue;
      }
      SecBuffer buffers[4] = {};
      // Decryption happens in place, so the plaintext found afterwards lies inside `incoming_`,
      // which must not change until it has been copied out.
      buffers[0] = {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA,
                    incoming_.data()};
      for (int i = 1; i < 4; ++i) buffers[i].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = ::DecryptMessage(context_.Get(), &desc, 0, nullptr);
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        if (!ReadMore(limits, L"waiting for its answer")) {
          throw ConnectionFailure(ConnectionOutcome::kReset, kInternetConnectionAborted,
                                  tcp_->peer() + L" closed the connection inside a record.");
        }
        continue;
      }
      // The peer has announced the end of its data. `ended_` makes later calls return 0 at once
      // instead of reading again.
      if (status == SEC_I_CONTEXT_EXPIRED) {
        ended_ = true;
        return 0;
      }
      // Includes SEC_I_RENEGOTIATE: a server that asks for a new handshake ends the stream with a
      // failure.
      if (status != SEC_E_OK) throw ChannelFailure(status, L"could not decrypt");
      plain_.clear();
      plain_offset_ = 0;
      std::string extra;
      for (const SecBuffer& b : buffers) {
        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
          plain_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
        } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
          // The bytes after this record are the tail of the input: of 5000 bytes with 1500 extra,
          // the last 1500 are kept as the start of the next record.
          extra.assign(incoming_.data() + incoming_.size() - b.cbBuffer, b.cbBuffer);
        }
      }
      // Replaced only now, after the plaintext has been copied out of it. A record without data
      // leaves `plain_` empty, so the loop goes on and does not return a 0 that would read as the
      // end.
      incoming_ = std::move(extra);
    }
  }

 private:
  // Two flags are relied on elsewhere: ISC_REQ_ALLOCATE_MEMORY by ScopedContextBuffer, and
  // ISC_REQ_EXTENDED_ERROR by the handshake's sending of alerts.
  static constexpr unsigned long kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                            ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                            ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;

  ConnectionFailure ChannelFailure(SECURITY_STATUS status, TextView what) const {
    return ConnectionFailure(ConnectionOutcome::kOther, kInternetChannelError,
                             L"The secure connection with " + tcp_->peer() + L" for " + host_ +
                                 L" " + Text(what) + L" (security status " + Hex(static_cast<unsigned long>(status)) +
                                 L").");
  }

  // Appends what the socket has to `incoming_`; false when the peer closed the connection.
  // During the handshake a close is a reset: the server broke it off.
  bool ReadMore(const ConnectionLimits& limits, TextView doing) {
    // One read may bring part of a record or several; the callers sort that out from `incoming_`.
    char buffer[16 * 1024];
    const size_t got = tcp_->Receive(buffer, sizeof(buffer), limits);
    if (got == 0) {
      if (!handshaken_) {
        throw ConnectionFailure(ConnectionOutcome::kReset, kInternetConnectionReset,
                                tcp_->peer() + L" closed the connection " + Text(doing) + L".");
      }
      return false;
    }
    incoming_.append(buffer, got);
    return true;
  }

  // Members are destroyed from the last to the first, so the context goes before the credentials
  // it was made with, and the connection goes last.
  std::unique_ptr<TcpStream> tcp_;
  Text host_;
  ScopedCredentials credentials_;
  ScopedContext context_;
  SecPkgContext_StreamSizes sizes_{};
  // Encrypted bytes received but not yet consumed, beginning at the start of a record.
  std::string incoming_;
  std::string plain_;
  // How much of `plain_` has already been handed out.
  size_t plain_offset_ = 0;
  bool ended_ = false;
  bool handshaken_ = false;
};

std::unique_ptr<TlsStream> Handshake(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits) {
  // Checked before ownership moves, so on a wrong type `plain` still owns its stream and destroys
  // it.
  auto* tcp = dynamic_cast<TcpStream*>(plain.get());
  if (!tcp) {
    throw ConnectionFailure(ConnectionOutcome::kOther, kInternetChannelError,
                            L"A secure connection needs a plain TCP connection underneath.");
  }
  // The next line takes ownership through `tcp`. If the handshake then throws, `tls` is destroyed
  // and closes the connection.
  plain.release();
  auto tls = std::make_unique<TlsStream>(std::unique_ptr<TcpStream>(tcp), host);
  tls->Handshake(limits);
  return tls;
}

}  // namespace


std::unique_ptr<ByteStream> ConnectTcp(const IpAddress& address, unsigned short port,
                                       const ConnectionLimits& limits) {
  StartWinsock();
  const Text peer = AddressText(address, port);
  if (limits.stop.StopRequested()) throw Cancelled();
  // Zeroed, so the fields not set below, such as the IPv6 scope and flow label, are 0.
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
      ::WSASocketW(storage.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!socket.IsValid()) throw SocketFailure(::WSAGetLastError(), peer, L"connecting");
  // Without this connect, send and recv could block inside Winsock, where neither the deadline nor
  // the stop would end them.
  u_long non_blocking = 1;
  if (::ioctlsocket(socket.Get(), FIONBIO, &non_blocking) != 0) {
    throw SocketFailure(::WSAGetLastError(), peer, L"connecting");
  }
  // Every wait on the socket wakes on this event (and on the stop): no ticks.
  ScopedWsaEvent event(::WSACreateEvent());
  if (!event.IsValid() || ::WSAEventSelect(socket.Get(), event.Get(),
                                           FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    throw SocketFailure(::WSAGetLastError(), peer, L"connecting");
  }
  // Keeps small writes from being held back until earlier ones are acknowledged. The result is
  // ignored, as a failure costs only speed.
  BOOL no_delay = TRUE;
  ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
               sizeof(no_delay));
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    const int error = ::WSAGetLastError();
    // WSAEWOULDBLOCK is the normal answer here: the connect has begun and goes on in the
    // background.
    if (error != WSAEWOULDBLOCK) throw SocketFailure(error, peer, L"connecting");
    WaitFor(socket.Get(), event.Get(), true, limits, peer, L"connecting");
    // The wait ends on success and on failure alike; SO_ERROR tells which. A refused connect
    // leaves WSAECONNREFUSED here, which becomes kRefused.
    int result = 0;
    int size = sizeof(result);
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result),
                     &size) != 0) {
      result = ::WSAGetLastError();
    }
    if (result != 0) throw SocketFailure(result, peer, L"connecting");
  }
  return std::make_unique<TcpStream>(std::move(event), std::move(socket), peer);
}

std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits) {
  std::unique_ptr<TlsStream> tls = Handshake(std::move(plain), host, limits);
  // If this throws, `tls` is destroyed and the caller gets no stream to an unproven server.
  tls->Verify();
  return tls;
}

TlsProbe ProbeTls(const IpAddress& address, unsigned short port, const Text& host,
                  const ConnectionLimits& limits) {
  TlsProbe probe;
  const auto begun = SteadyClock::now();
  // Only a ConnectionFailure becomes a result; other exceptions, such as running out of memory,
  // still reach the caller.
  try {
    std::unique_ptr<TlsStream> tls = Handshake(ConnectTcp(address, port, limits), host, limits);
    probe.handshake = SteadyClock::now() - begun;
    tls->Verify();
    probe.outcome = ConnectionOutcome::kConnected;
    // Handed over only after Verify, so a probe whose certificate is rejected has a null stream
    // even though its handshake time is set.
    probe.stream = std::move(tls);
  } catch (const ConnectionFailure& failure) {
    probe.outcome = failure.outcome();
    probe.number = failure.number();
    probe.description = failure.description();
  }
  return probe;
}

// Does what it can and reports nothing: a missing store or an empty one just leaves the first real
// verification slow. It holds the same mutex, so a verification that starts meanwhile waits for
// the roots to be loaded.
void WarmUpCertificateVerification() {
  const std::lock_guard lock(VerificationMutex());
  // Building a chain for any trusted root loads the whole root store, which is what makes the
  // first verification slow.
  ScopedStore roots(::CertOpenSystemStoreW(0, L"ROOT"));
  if (!roots.IsValid()) return;
  // The first certificate of the store will do. It is declared after the store and so is freed
  // before the store is closed.
  ScopedCertificate root(::CertEnumCertificatesInStore(roots.Get(), nullptr));
  if (!root.IsValid()) return;
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  ScopedChain chain;
  ::CertGetCertificateChain(nullptr, root.Get(), nullptr, nullptr, &chain_para, 0, nullptr,
                            chain.Receive());
}

}  // namespace hostwick
