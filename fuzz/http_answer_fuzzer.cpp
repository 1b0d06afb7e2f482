// The fuzz target of the HTTP answer reader and of the client's addressing. The first byte
// chooses how the rest arrives (pieces of 1 to 256 bytes) and the answer's body limit; the
// rest is the server's bytes. Whatever they are, the reader ends with an answer or a Failure,
// never holds a body past its limit, and reads at most the head's bound and the body's limit
// (plus one receive) before it gives up. The same bytes, as text, go through the URL parser and
// the redirect resolution, which must accept only what they promise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "net/http_answer.h"
#include "net/http_url.h"
#include "net/internet_error_numbers.h"
#include "platform/failure.h"

namespace {

using hostwick::ByteStream;
using hostwick::ConnectionLimits;

class ScriptedStream final : public ByteStream {
 public:
  ScriptedStream(const char* data, size_t size, size_t piece)
      : data_(data), size_(size), piece_(piece) {}
  void Send(const char*, size_t, const ConnectionLimits&) override {}
  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits&) override {
    const size_t given = std::min({capacity, piece_, size_ - at_});
    std::memcpy(buffer, data_ + at_, given);
    at_ += given;
    return given;
  }
  size_t received() const { return at_; }

 private:
  const char* data_;
  size_t size_;
  size_t piece_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + (data[0] & 0xff);
  const size_t max_body = static_cast<size_t>(data[0] & 0x0f) * 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  ScriptedStream stream(bytes, size - 1, piece);
  const ConnectionLimits limits;
  hostwick::HttpAnswerReader reader(stream, limits);
  try {
    for (int answers = 0; answers < 4; ++answers) {
      const hostwick::HttpHead head = reader.ReadHead();
      FUZZ_CHECK(head.status >= 200 && head.status <= 999);  // a final answer's status is 200-999
      const hostwick::Bytes body = reader.ReadBody(head, max_body);
      FUZZ_CHECK(body.size() <= max_body);  // the body is within its limit
    }
  } catch (const hostwick::Failure& failure) {
    FUZZ_CHECK(failure.note() && *failure.note());  // a failure has its note
  }
  // The reader stops near its bounds: each answer may read up to one receive past them, and
  // there are four answers at most.
  FUZZ_CHECK(stream.received() <= 4 * (hostwick::kMaxHttpHeadBytes + max_body + 2 * piece + 4096));

  const hostwick::Text text(bytes, bytes + (size - 1));
  try {
    const hostwick::HttpUrl url = hostwick::ParseHttpUrl(text);
    FUZZ_CHECK(!url.host.empty() && url.port != 0);  // a parsed address has a host and a port
    FUZZ_CHECK(url.authority.find(L'@') == hostwick::Text::npos);  // no credentials pass
    FUZZ_CHECK(!url.target.empty() && url.target[0] == L'/');  // the target starts with '/'
    const hostwick::Text resolved = hostwick::ResolveRedirect(url, text);
    FUZZ_CHECK(!resolved.empty());  // a redirect resolves to something
  } catch (const hostwick::Failure& failure) {
    // A refused address fails as WinINet names it.
    FUZZ_CHECK(failure.number() == hostwick::kInternetInvalidUrl ||
               failure.number() == hostwick::kInternetUnrecognizedScheme);
  }
  hostwick::PickProxy(text, true);
  hostwick::ProxyBypassed(text, L"cdn.jsdelivr.net");
  return 0;
}
