/*
 * Runs HttpAnswerReader against scripted bytes instead of a connection. ScriptedStream cuts the
 * same answer into pieces of different sizes, so that each framing and each failure is tried with
 * its delimiters split as well as whole. The table tests build a new stream and reader for each
 * combination of case and piece size, as both are used up by reading. Further tests cover the
 * location header, what a failure says about a non-HTTP answer, and how much is read of headers
 * that never end.
 */
#include "net/http_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/internet_error_numbers.h"

namespace hostwick {
namespace {

// Hands out `bytes` in pieces of at most `piece` bytes, then the end of the stream.
class ScriptedStream final : public ByteStream {
 public:
  ScriptedStream(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  void Send(const char*, size_t, const ConnectionLimits&) override {}
  // Once all bytes are handed out the minimum is 0, which the reader's Fill takes for the end of
  // the stream. A `piece` of 0 would therefore look like a connection closed at once.
  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits&) override {
    const size_t given = std::min({capacity, piece_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, given);
    at_ += given;
    return given;
  }
  // How much the reader has taken from the stream, whether or not it has parsed it.
  size_t received() const { return at_; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// One byte at a time splits every CRLF and every empty line; 7 makes the cuts fall at changing
// places; the last exceeds the reader's own 16 KB buffer, so short answers arrive whole and long
// ones in full reads.
constexpr size_t kPieces[] = {1, 7, 1 << 20};

// `count` interim answers, as a server that holds a request open would send them.
std::string Interims(int count) {
  // The kinds alternate from 100 on, so a count of 4 gives 100, 103, 100, 103. The 103 has a
  // header, which makes the reader skip heads with and without header lines.
  std::string interims;
  for (int i = 0; i < count; ++i) {
    interims += i % 2 ? "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                      : "HTTP/1.1 100 Continue\r\n\r\n";
  }
  return interims;
}

// Follows the interim answers in both tables, so the cases of four and five differ only in their
// count.
const std::string kShortAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// One answer as sent, with the status and the unframed body expected from it.
struct Answer {
  const char* name;
  std::string bytes;
  long status;
  std::string body;
};

TEST(HttpAnswerReaderTest, EveryFramingGivesBackTheWholeBodyHoweverItArrives) {
  const Answer answers[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
      {"length, more after it", "HTTP/1.1 200 OK\r\ncontent-length:  3 \r\n\r\nabcdef", 200,
       "abc"},
      {"chunks with an extension and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "4;name=x\r\nWiki\r\nA\r\npedia in c\r\n0\r\nExpires: never\r\n\r\n",
       200, "Wikipedia in c"},
      {"chunks win over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n"
                                   "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
       200, "ok"},
      {"until the close", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nto the end", 200,
       "to the end"},
      {"informational first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n"
                              "Content-Length: 4\r\n\r\ngone", 404, "gone"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
      {"as many interim answers as allowed", Interims(kMaxInterimAnswers) + kShortAnswer, 200,
       "ok"},
  };
  for (const Answer& answer : answers) {
    for (size_t piece : kPieces) {
      SCOPED_TRACE(std::string(answer.name) + ", pieces of " + std::to_string(piece));
      ScriptedStream stream(answer.bytes, piece);
      const ConnectionLimits limits;
      // The reader holds references to both objects, so they are declared before it and outlive
      // it.
      HttpAnswerReader reader(stream, limits);
      const HttpHead head = reader.ReadHead();
      EXPECT_EQ(head.status, answer.status);
      // The limit of 1000 is well above every body in the table, so only the framing decides where
      // a body ends.
      EXPECT_EQ(reader.ReadBody(head, 1000), answer.body);
    }
  }
}

TEST(HttpAnswerReaderTest, TheLocationIsKept) {
  // The value has two blanks before it and one after, which must not become part of the location.
  // Pieces of 3 bytes also split the header's name and value.
  ScriptedStream stream("HTTP/1.1 302 Found\r\nLocation:  /next?x=1 \r\n\r\n", 3);
  const ConnectionLimits limits;
  HttpAnswerReader reader(stream, limits);
  const HttpHead head = reader.ReadHead();
  EXPECT_EQ(head.status, 302);
  ASSERT_TRUE(head.location);
  EXPECT_EQ(*head.location, "/next?x=1");
}

TEST(HttpAnswerReaderTest, BrokenOrOversizedAnswersAreFailures) {
  // Has its empty line, but only past 64 KB. In small pieces the check inside ReadHead's loop
  // refuses it; in 16 KB reads the fifth read brings both the excess and the empty line, so the
  // check after the loop has to.
  const std::string long_head =
      "HTTP/1.1 200 OK\r\n" + std::string(70 * 1024, 'h') + "\r\n\r\nbody";
  // Each case has its own body limit, since some turn on a single byte: the chunk size 40 is
  // hexadecimal for 64, one more than its limit of 63, and the body that runs until the close has
  // 101 bytes against 100.
  const struct {
    const char* name;
    std::string bytes;
    size_t max_body;
    long number;
  } cases[] = {
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", 100, kInternetInvalidResponse},
      {"no status", "HTTP/1.1 OK\r\n\r\n", 100, kInternetInvalidResponse},
      {"status below 100", "HTTP/1.1 000 OK\r\nContent-Length: 0\r\n\r\n",
       100, kInternetInvalidResponse},
      {"head cut off", "HTTP/1.1 200 OK\r\nContent-Le", 100, kInternetInvalidResponse},
      {"head past 64 KB", long_head, 100, kAnswerTooLarge},
      {"length cut off", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
       100, kInternetConnectionAborted},
      {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", 100,
       kAnswerTooLarge},
      {"length no number", "HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n",
       100, kInternetInvalidResponse},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       100, kInternetInvalidResponse},
      {"chunk cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", 100,
       kInternetConnectionAborted},
      {"last chunk missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n",
       100, kInternetConnectionAborted},
      {"chunk size no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n",
       100, kInternetInvalidResponse},
      {"chunk longer than its size",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nabc\r\n0\r\n\r\n",
       100, kInternetInvalidResponse},
      {"chunks past the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'x') +
           "\r\n0\r\n\r\n",
       63, kAnswerTooLarge},
      {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "ffffffffffffffffffff\r\n", 100, kInternetInvalidResponse},
      {"one interim answer too many", Interims(kMaxInterimAnswers + 1) + kShortAnswer, 100,
       kInternetInvalidResponse},
      {"until the close, past the limit", "HTTP/1.1 200 OK\r\n\r\n" + std::string(101, 'x'),
       100, kAnswerTooLarge},
  };
  for (const auto& c : cases) {
    for (size_t piece : kPieces) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      ScriptedStream stream(c.bytes, piece);
      const ConnectionLimits limits;
      HttpAnswerReader reader(stream, limits);
      // Some cases fail in the head and others only in the body, so both calls are inside the try.
      try {
        const HttpHead head = reader.ReadHead();
        const Bytes body = reader.ReadBody(head, c.max_body);
        // Reached only if nothing was thrown. It records the failure without ending the test, so
        // the remaining cases still run.
        ADD_FAILURE() << body.size() << " bytes came back";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), c.number) << failure.what();
      }
    }
  }
}

// What a server sends that is not HTTP is refused, and none of its bytes reach the failure,
// whose note is the program's own: no control character of the server's can reach a message.
TEST(HttpAnswerReaderTest, AnAnswerThatIsNotHttpIsRefusedWithoutAnyOfItsBytes) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and "31" would become part of it.
  ScriptedStream stream("XTTP\x1b[2J\x9b" "31m\x07x\r\n\r\n", 1 << 20);
  HttpAnswerReader reader(stream, ConnectionLimits{});
  try {
    reader.ReadHead();
    ADD_FAILURE() << "taken for an answer";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kInternetInvalidResponse);
    // "XTTP" is how the answer begins, so a note quoting it from the start would be caught.
    EXPECT_EQ(std::string(failure.note()).find("XTTP"), std::string::npos) << failure.what();
    EXPECT_TRUE(failure.subject().empty());
  }
}

// Headers without end are refused having read little more than the bound.
TEST(HttpAnswerReaderTest, EndlessHeadersAreReadOnlyToTheirBound) {
  // Four times the bound and without an empty line, so only the bound can stop the reading before
  // the stream ends.
  std::string flood = "HTTP/1.1 200 OK\r\n";
  while (flood.size() < 4 * kMaxHttpHeadBytes) flood += "X-Filler: hhhhhhhhhhhhhhhh\r\n";
  ScriptedStream stream(flood, 1000);
  const ConnectionLimits limits;
  HttpAnswerReader reader(stream, limits);
  EXPECT_THROW(reader.ReadHead(), Failure);
  // Pieces of 1000 bytes should stop at 66000, the first total above 65536. The margin of 20 KB
  // leaves room for a full 16 KB read past the bound.
  EXPECT_LT(stream.received(), kMaxHttpHeadBytes + 20 * 1024);
}

}  // namespace
}  // namespace hostwick
