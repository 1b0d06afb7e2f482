// TLS over any byte stream through Schannel: the handshake's step function (tls_handshake_win.h),
// the blocking stream that drives it, then the record layer. The server is verified after the
// handshake (certificate_verification_win.h), so that its chain's own status counts too.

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
#include "net/tls_handshake_win.h"

namespace hostwick {

namespace {

constexpr unsigned long kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                   ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                   ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;

ConnectionFailure ChannelFailure(const char* note) {
  return ConnectionFailure(NetFault::kChannel, note);
}

}  // namespace

TlsCredentials::TlsCredentials() {
  SCHANNEL_CRED settings{};
  settings.dwVersion = SCHANNEL_CRED_VERSION;
  settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  // The certificate is checked after the handshake, with the chain's own status too.
  settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  wchar_t package[] = UNISP_NAME_W;
  const SECURITY_STATUS acquired = ::AcquireCredentialsHandleW(
      nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr, nullptr,
      credentials_.Receive(), nullptr);
  if (acquired != SEC_E_OK) {
    credentials_.Take();  // nothing was acquired, whatever the call left there
    throw ChannelFailure("The secure channel could not start.");
  }
}

TlsHandshake::TlsHandshake(TlsCredentials& credentials, const Text& host)
    : credentials_(credentials), target_(host) {}

std::string TlsHandshake::Step(const char* data, std::size_t size) {
  if (size > 0) incoming_.append(data, size);
  std::string output;
  int asked_for_certificate = 0;
  for (;;) {
    const bool first = !begun_;
    if (!first && incoming_.empty()) return output;  // the server's next bytes are needed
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
        credentials_.Get(), first ? nullptr : context_.Address(), target_.data(), kRequest, 0,
        0, first ? nullptr : &in_desc, 0, first ? context_.Receive() : nullptr, &out_desc,
        &attributes, nullptr);
    // A first call that fails makes no context, whatever it left in the handle.
    if (first && status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) context_.Take();
    const ScopedContextBuffer token(out[0].pvBuffer);
    if (status == SEC_E_INCOMPLETE_MESSAGE && !first) return output;  // a record is partial
    if (status == SEC_I_INCOMPLETE_CREDENTIALS && !first && ++asked_for_certificate < 3) {
      // The server asks for a certificate of the client's, which has none to give: the same
      // input again goes on without one.
      continue;
    }
    if (out[0].cbBuffer > 0 && out[0].pvBuffer) {
      output.append(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer);
    }
    if (!first) {
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
      } else {
        incoming_.clear();
      }
    }
    begun_ = true;
    if (status == SEC_E_OK) {
      done_ = true;
      return output;
    }
    if (status != SEC_I_CONTINUE_NEEDED) throw ChannelFailure("The secure channel failed.");
  }
}

ScopedCertificate TlsHandshake::ServerCertificate() {
  ScopedCertificate certificate;
  const SECURITY_STATUS status = ::QueryContextAttributesW(
      context_.Address(), SECPKG_ATTR_REMOTE_CERT_CONTEXT, certificate.Receive());
  if (status != SEC_E_OK || !certificate.IsValid()) {
    throw ConnectionFailure(NetFault::kUntrusted, "The server showed no certificate.");
  }
  CheckProtocolVersion(context_.Address());
  return certificate;
}

namespace {

class TlsStream final : public ByteStream {
 public:
  TlsStream(std::unique_ptr<ByteStream> lower, const Text& host)
      : lower_(std::move(lower)), host_(host), handshake_(credentials_, host) {}

  // Runs the handshake over the lower stream; returns when it is complete, before the
  // certificate is looked at.
  void Handshake(const ConnectionLimits& limits) {
    std::string output = handshake_.Step(nullptr, 0);
    for (;;) {
      if (!output.empty()) lower_->Send(output.data(), output.size(), limits);
      if (handshake_.done()) break;
      char buffer[16 * 1024];
      const size_t got = lower_->Receive(buffer, sizeof(buffer), limits);
      // During the handshake a close is a reset: the server broke it off.
      if (got == 0) throw ConnectionFailure(NetFault::kReset, "The peer closed the connection.");
      output = handshake_.Step(buffer, got);
    }
    incoming_ = handshake_.TakeExtra();
    if (::QueryContextAttributesW(handshake_.context(), SECPKG_ATTR_STREAM_SIZES, &sizes_) !=
        SEC_E_OK) {
      throw ChannelFailure("The secure channel has no sizes.");
    }
  }

  void Verify() { VerifyServerCertificate(handshake_.ServerCertificate().Get(), host_); }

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
      const SECURITY_STATUS status = ::EncryptMessage(handshake_.context(), 0, &desc, 0);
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
      const SECURITY_STATUS status = ::DecryptMessage(handshake_.context(), &desc, 0, nullptr);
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
  // Appends what the socket has to `incoming_`; false when the peer closed the connection.
  bool ReadMore(const ConnectionLimits& limits) {
    char buffer[16 * 1024];
    const size_t got = lower_->Receive(buffer, sizeof(buffer), limits);
    if (got == 0) return false;
    incoming_.append(buffer, got);
    return true;
  }

  std::unique_ptr<ByteStream> lower_;
  Text host_;
  TlsCredentials credentials_;
  TlsHandshake handshake_;  // its context is freed before the credentials it was made with
  SecPkgContext_StreamSizes sizes_{};
  std::string incoming_;
  std::string plain_;
  size_t plain_offset_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits) {
  auto tls = std::make_unique<TlsStream>(std::move(plain), host);
  tls->Handshake(limits);
  tls->Verify();
  return tls;
}

}  // namespace hostwick
