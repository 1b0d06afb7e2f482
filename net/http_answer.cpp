/*
 * Turns the bytes of a stream into a parsed head and then a body, asking the stream for more only
 * when the buffered bytes do not suffice. ReadHead must run before ReadBody on the same reader,
 * because what arrived behind the head stays in buffer_ and is the start of the body. ReadBody
 * chooses the framing from the head: nothing for 204 and 304, then chunks, then a length, then the
 * close of the connection. Each bound is checked before the bytes concerned are added to the body,
 * and a broken or oversized answer leaves as a thrown Failure.
 */
#include "net/http_answer.h"

#include <algorithm>

#include "net/internet_error_numbers.h"

namespace hostwick {
namespace {

// The result is a view into `text`, so it is valid only as long as the characters behind it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

HttpHead HttpAnswerReader::ReadHead() {
  for (int interim = 0;; ++interim) {
    size_t end;
    size_t searched = 0;  // each byte is looked at about once, however the head arrives
    while ((end = buffer_.find("\r\n\r\n", searched)) == std::string::npos) {
      // The empty line may be split between two reads, so the next search backs up three bytes:
      // after "\r\n\r" only the final "\n" is still to come. Below three bytes the unsigned
      // subtraction would wrap, hence the 0.
      searched = buffer_.size() < 3 ? 0 : buffer_.size() - 3;
      if (buffer_.size() > kMaxHttpHeadBytes) throw HeadersTooLarge();
      if (!Fill()) {
        throw Failure(kInternetInvalidResponse,
                      "The connection closed before the answer's headers ended.");
      }
    }
    // The check in the loop misses a head whose end arrives in the same read that passes the
    // bound.
    if (end > kMaxHttpHeadBytes) throw HeadersTooLarge();
    // The head keeps the CRLF of its last line, which ParseHead relies on to find the end of every
    // line; the erase also removes the empty line.
    const std::string head = buffer_.substr(0, end + 2);
    buffer_.erase(0, end + 4);
    HttpHead parsed = ParseHead(head);
    if (parsed.status >= 200) return parsed;
    // `interim` counts the answers already passed over: with a maximum of 4, the fourth is seen at
    // 3 and skipped, the fifth at 4 and refused.
    if (interim == kMaxInterimAnswers) {
      throw Malformed("The answer has more interim (1xx) answers than a server sends.");
    }
  }
}

Bytes HttpAnswerReader::ReadBody(const HttpHead& head, size_t max_body) {
  Bytes body;
  // These statuses never carry a body, even if a length is announced; waiting for one would stall.
  if (head.status == 204 || head.status == 304) return body;
  if (head.chunked) {
    for (;;) {
      const std::string line = ReadLine();
      const std::string_view digits = Trim(std::string_view(line).substr(0, line.find(';')));
      unsigned long long size = 0;
      if (digits.empty()) throw Malformed("The answer has a chunk without its size.");
      for (char c : digits) {
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        // Testing before the multiplication keeps `size` far from overflow. Of twenty f's, eleven
        // give 2^44 - 1, so the twelfth is refused.
        if (value < 0 || size > (1ull << 40)) throw Malformed("The answer has a chunk size that is no number.");
        size = size * 16 + static_cast<unsigned>(value);
      }
      if (size == 0) break;
      // The body never exceeds `max_body`, so the subtraction cannot wrap, as adding to a huge
      // `size` might.
      if (size > max_body - body.size()) throw TooLarge();
      Take(body, static_cast<size_t>(size));
      // Only the CRLF may follow the data: for size 1 and "abc", Take leaves "bc", which is not an
      // empty line.
      if (!ReadLine().empty()) throw Malformed("The answer has a chunk longer than its size.");
    }
    // Trailers, bounded like the headers, end at an empty line.
    size_t trailers = 0;
    for (std::string line; !(line = ReadLine()).empty();) {
      trailers += line.size();
      if (trailers > kMaxHttpHeadBytes) throw HeadersTooLarge();
    }
    return body;
  }
  if (head.content_length) {
    if (*head.content_length > max_body) throw TooLarge();
    Take(body, static_cast<size_t>(*head.content_length));
    return body;
  }
  // Neither length nor chunks: the body ends where the server closes the connection.
  for (;;) {
    // Here the end of the stream is the regular end of the body, so a false Fill returns instead
    // of throwing.
    if (buffer_.size() > max_body - body.size()) throw TooLarge();
    body += buffer_;
    buffer_.clear();
    if (!Fill()) return body;
  }
}

bool HttpAnswerReader::Fill() {
  char chunk[16 * 1024];
  const size_t got = stream_.Receive(chunk, sizeof(chunk), limits_);
  if (got == 0) return false;
  buffer_.append(chunk, got);
  return true;
}

std::string HttpAnswerReader::ReadLine() {
  size_t end;
  while ((end = buffer_.find("\r\n")) == std::string::npos) {
    if (buffer_.size() > 4096) throw Malformed("The answer has a chunk line without end.");
    if (!Fill()) throw Broken();
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 2);
  return line;
}

// Bytes beyond `size` stay buffered for the next read. A size of 0 returns before Fill, so an
// empty body never waits on the stream.
void HttpAnswerReader::Take(Bytes& body, size_t size) {
  size_t left = size;
  for (;;) {
    const size_t now = std::min(left, buffer_.size());
    body.append(buffer_, 0, now);
    buffer_.erase(0, now);
    left -= now;
    if (left == 0) return;
    if (!Fill()) throw Broken();
  }
}

HttpHead HttpAnswerReader::ParseHead(const std::string& head) {
  // "HTTP/1.x NNN reason"
  if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12 || head[8] != ' ' ||
      !std::all_of(head.begin() + 9, head.begin() + 12,
                   [](char c) { return c >= '0' && c <= '9'; })) {
    throw Malformed("The answer is not HTTP.");
  }
  HttpHead parsed;
  parsed.status = std::stol(head.substr(9, 3));
  // ReadHead would otherwise take such a status for an interim answer and skip it.
  if (parsed.status < 100) throw Malformed("The answer has a status below 100.");
  size_t at = head.find("\r\n") + 2;
  while (at < head.size()) {
    const size_t end = head.find("\r\n", at);
    const std::string_view line = std::string_view(head).substr(at, end - at);
    at = end + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsIgnoringAsciiCase(name, "content-length")) {
      // Eighteen digits always fit, so stoull cannot throw its own exception, and the digit test
      // keeps out the signs and blanks it would accept.
      if (value.empty() || value.size() > 18 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw Malformed("The answer has a length that is no number.");
      }
      const unsigned long long length = std::stoull(std::string(value));
      if (parsed.content_length && *parsed.content_length != length) {
        throw Malformed("The answer has two different lengths.");
      }
      parsed.content_length = length;
    } else if (EqualsIgnoringAsciiCase(name, "transfer-encoding")) {
      // The last coding decides the framing: "gzip, chunked" is read as chunks.
      const size_t last = value.rfind(',');
      const std::string_view coding =
          Trim(last == std::string_view::npos ? value : value.substr(last + 1));
      parsed.chunked = EqualsIgnoringAsciiCase(coding, "chunked");
    } else if (EqualsIgnoringAsciiCase(name, "location")) {
      parsed.location = std::string(value);
    }
  }
  // A chunked body's own framing decides its end, whatever length is also announced.
  if (parsed.chunked) parsed.content_length.reset();
  return parsed;
}

Failure HttpAnswerReader::HeadersTooLarge() {
  return Failure(kAnswerTooLarge, "The answer's headers passed their bound.");
}

Failure HttpAnswerReader::TooLarge() {
  return Failure(kAnswerTooLarge, "The answer passed its bound.");
}

Failure HttpAnswerReader::Malformed(const char* note) {
  return Failure(kInternetInvalidResponse, note);
}

Failure HttpAnswerReader::Broken() {
  return Failure(kInternetConnectionAborted, "The connection closed before the answer ended.");
}

}  // namespace hostwick
