#pragma once

// Reading an HTTP/1.1 answer from a byte stream, bounded: its head at most kMaxHttpHeadBytes,
// its body at most what the caller allows, each framing (a length, chunks, the connection's
// close) checked to its end. Portable: it needs only the stream.

#include <cstddef>
#include <optional>
#include <string>

#include "net/byte_stream.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// Far more than any server sends before a hosts list; an answer's headers beyond it are refused.
inline constexpr size_t kMaxHttpHeadBytes = 64 * 1024;

// A server sends one or two interim (1xx) answers before its final one at most (100 Continue,
// 103 Early Hints); a request that gets more is refused instead of held until its time limit.
inline constexpr int kMaxInterimAnswers = 4;

// An answer's status line and the headers this client acts on.
struct HttpHead {
  long status = 0;
  std::optional<unsigned long long> content_length;
  bool chunked = false;
  std::optional<std::string> location;
};

// Reads answers from one connection, each call bounded by `limits` (kept by reference).
// Failures: kAnswerTooLarge for a head or body past its bound, kInternetInvalidResponse for
// an answer that is not HTTP, kInternetConnectionAborted for one that breaks off before its end,
// and the stream's own.
class HttpAnswerReader {
 public:
  HttpAnswerReader(ByteStream& stream, const ConnectionLimits& limits)
      : stream_(stream), limits_(limits) {}

  // The head of the next final answer; up to kMaxInterimAnswers 1xx answers before it are passed
  // over, and one more is a kInternetInvalidResponse.
  HttpHead ReadHead();

  // The body as `head` announces it, refused as soon as it passes `max_body`.
  Bytes ReadBody(const HttpHead& head, size_t max_body);

 private:
  // Reads more into buffer_; false at the end of the stream.
  bool Fill();

  // One line of a chunked body's framing, without its CRLF; bounded.
  std::string ReadLine();

  // Appends exactly `size` bytes of the stream to `body`.
  void Take(Bytes& body, size_t size);

  // The status line and the headers acted on, of a head without its last empty line.
  HttpHead ParseHead(const std::string& head);

  // The failures.
  static Failure HeadersTooLarge();
  static Failure TooLarge();
  static Failure Malformed(const char* note);
  static Failure Broken();

  ByteStream& stream_;
  const ConnectionLimits& limits_;
  std::string buffer_;
};

}  // namespace hostwick
