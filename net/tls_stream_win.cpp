// TLS over any byte stream through Schannel: the handshake, then the record layer. The server
// is verified after the handshake (certificate_verification_win.h), so that its chain's own
// status counts too.

#include <windows.h>

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/certificate_checks_win.h"
#include "net/certificate_verification_win.h"
#include "net/scoped_security_win.h"
#include "net/byte_stream.h"

namespace hostwick {
namespace {

class TlsStream final : public ByteStream {
 public:
  TlsStream(std::unique_ptr<ByteStream> lower, const Text& host)
      : lower_(std::move(lower)), host_(host) {}

  // Runs the handshake; returns when it is complete, before the certificate is looked at.
  void Handshake(const ConnectionLimits& limits) {
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // The certificate is checked here, after the handshake, with the chain's own status too.
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    wchar_t package[] = UNISP_NAME_W;
    const SECURITY_STATUS acquired = ::AcquireCredentialsHandleW(
        nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr, nullptr,
        credentials_.Receive(), nullptr);
    if (acquired != SEC_E_OK) {
      credentials_.Take();  // nothing was acquired, whatever the call left there
      throw ChannelFailure("The secure channel could not start.");
    }

    Text target = host_;
    bool first = true;
    int asked_for_certificate = 0;
    for (;;) {
      SecBuffer in[2] = {};
      in[0].BufferType = SECBUFFER_TOKEN;
      in[0].pvBuffer = incoming_.data();
      in[0].cbBuffer = static_cast<unsigned long>(incoming_.size());
      in[1].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
      SecBuffer out[1] = {};
      out[0].BufferType = SECBUFFER_TOKEN;
      SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
      unsigned long attributes = 0;
      const SECURITY_STATUS status = ::InitializeSecurityContextW(
          credentials_.Address(), first ? nullptr : context_.Address(), target.data(), kRequest,
          0, 0, first ? nullptr : &in_desc, 0, first ? context_.Receive() : nullptr, &out_desc,
          &attributes, nullptr);
      // A first call that fails makes no context, whatever it left in the handle.
      if (first && status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) context_.Take();
      const ScopedContextBuffer token(out[0].pvBuffer);
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        ReadMore(limits);
        continue;
      }
      if (status == SEC_I_INCOMPLETE_CREDENTIALS && !first && ++asked_for_certificate < 3) {
        // The server asks for a certificate of the client's, which has none to give: the same
        // input again goes on without one.
        continue;
      }
      if (out[0].cbBuffer > 0 && out[0].pvBuffer) {
        lower_->Send(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer, limits);
      }
      if (!first) {
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
          incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
        } else {
          incoming_.clear();
        }
      }
      first = false;
      if (status == SEC_E_OK) break;
      if (status == SEC_I_CONTINUE_NEEDED) {
        if (incoming_.empty()) ReadMore(limits);
        continue;
      }
      throw ChannelFailure("The secure channel failed.");
    }
    if (::QueryContextAttributesW(context_.Address(), SECPKG_ATTR_STREAM_SIZES, &sizes_) !=
        SEC_E_OK) {
      throw ChannelFailure("The secure channel has no sizes.");
    }
    handshaken_ = true;
  }

  void Verify() {
    ScopedCertificate certificate;
    const SECURITY_STATUS status = ::QueryContextAttributesW(
        context_.Address(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, certificate.Receive());
    if (status != SEC_E_OK || !certificate.IsValid()) {
      throw ConnectionFailure(NetFault::kUntrusted, "The server showed no certificate.");
    }
    CheckProtocolVersion(context_.Address());
    VerifyServerCertificate(certificate.Get(), host_);
  }

  void Send(const char* data, size_t size, const ConnectionLimits& limits) override {
    std::string record;
    while (size > 0) {
      const size_t piece = std::min<size_t>(size, sizes_.cbMaximumMessage);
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
      const SECURITY_STATUS status = ::EncryptMessage(context_.Address(), 0, &desc, 0);
      if (status != SEC_E_OK) throw ChannelFailure("The secure channel could not encrypt.");
      lower_->Send(record.data(),
                   buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer, limits);
      data += piece;
      size -= piece;
    }
  }

  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) override {
    for (;;) {
      if (plain_offset_ < plain_.size()) {
        const size_t given = std::min(capacity, plain_.size() - plain_offset_);
        std::memcpy(buffer, plain_.data() + plain_offset_, given);
        plain_offset_ += given;
        return given;
      }
      if (ended_) return 0;
      if (incoming_.empty()) {
        if (!ReadMore(limits)) return 0;
        continue;
      }
      SecBuffer buffers[4] = {};
      buffers[0] = {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA,
                    incoming_.data()};
      for (int i = 1; i < 4; ++i) buffers[i].BufferType = SECBUFFER_EMPTY;
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = ::DecryptMessage(context_.Address(), &desc, 0, nullptr);
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        if (!ReadMore(limits)) {
          throw ConnectionFailure(NetFault::kAborted,
                                  "The peer closed the connection inside a record.");
        }
        continue;
      }
      if (status == SEC_I_CONTEXT_EXPIRED) {
        ended_ = true;
        return 0;
      }
      if (status != SEC_E_OK) throw ChannelFailure("The secure channel could not decrypt.");
      plain_.clear();
      plain_offset_ = 0;
      std::string extra;
      for (const SecBuffer& b : buffers) {
        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
          plain_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
        } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
          extra.assign(incoming_.data() + incoming_.size() - b.cbBuffer, b.cbBuffer);
        }
      }
      incoming_ = std::move(extra);
    }
  }

 private:
  static constexpr unsigned long kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                            ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                            ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;

  static ConnectionFailure ChannelFailure(const char* note) {
    return ConnectionFailure(NetFault::kChannel, note);
  }

  // Appends what the socket has to `incoming_`; false when the peer closed the connection.
  // During the handshake a close is a reset: the server broke it off.
  bool ReadMore(const ConnectionLimits& limits) {
    char buffer[16 * 1024];
    const size_t got = lower_->Receive(buffer, sizeof(buffer), limits);
    if (got == 0) {
      if (!handshaken_) {
        throw ConnectionFailure(NetFault::kReset,
                                "The peer closed the connection.");
      }
      return false;
    }
    incoming_.append(buffer, got);
    return true;
  }

  std::unique_ptr<ByteStream> lower_;
  Text host_;
  ScopedCredentials credentials_;
  ScopedSecurityContext context_;  // freed before the credentials it was made with
  SecPkgContext_StreamSizes sizes_{};
  std::string incoming_;
  std::string plain_;
  size_t plain_offset_ = 0;
  bool ended_ = false;
  bool handshaken_ = false;
};

}  // namespace

std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits,
                                     std::chrono::steady_clock::time_point* handshake_end) {
  auto tls = std::make_unique<TlsStream>(std::move(plain), host);
  tls->Handshake(limits);
  if (handshake_end) *handshake_end = std::chrono::steady_clock::now();
  tls->Verify();
  return tls;
}

}  // namespace hostwick
