/*
 * Tests the query writer and the response reader against messages put together byte by byte. Small
 * helpers write integers, names, pointers and records, and Response sets a header and one question
 * before the answers, so that a case can change one thing and keep the rest well formed. The
 * helpers check nothing, which lets them write messages the reader must refuse. Pointers and cuts
 * rely on fixed offsets that hold for a question about github.com, so changing that question, or a
 * record ahead of a pointer's target, moves what they refer to.
 */
#include "net/dns_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// High byte first, as DNS sends integers: Short(0x8180) is the bytes 0x81 0x80. Bits above the
// sixteenth are dropped.
Bytes Short(unsigned value) {
  return Bytes{static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// "github.com" as length-prefixed labels with the final zero.
Bytes Wire(const std::string& name) {
  // Letter case is kept and no length is checked, so a case can write names past the 255 byte
  // limit. "a.example" becomes 1, "a", 7, "example", 0: 11 bytes.
  Bytes wire;
  std::size_t begin = 0;
  while (begin < name.size()) {
    std::size_t end = name.find('.', begin);
    if (end == std::string::npos) end = name.size();
    wire.push_back(static_cast<char>(end - begin));
    wire += name.substr(begin, end - begin);
    // Steps over the dot. After the last label this is one past the name's size, which ends the
    // loop.
    begin = end + 1;
  }
  wire.push_back('\0');
  return wire;
}

// The two top bits mark a pointer and the other 14 hold an offset from the start of the message,
// so Pointer(12) is 0xC0 0x0C and 0x3FFF is the farthest it can reach.
Bytes Pointer(unsigned offset) { return Short(0xC000 | offset); }

// A resource record: owner (already in wire form), type, class IN, a TTL, the data.
Bytes Record(const Bytes& owner, unsigned type, const Bytes& data, unsigned record_class = 1) {
  // The TTL literal needs its explicit length, since it begins with zero bytes. The length field
  // is taken from `data` and so always agrees with it. With a two-byte pointer as owner, the data
  // begins 12 bytes into the record.
  return owner + Short(type) + Short(record_class) + Bytes("\0\0\x0e\x10", 4) + Short(static_cast<unsigned>(data.size())) + data;
}

Bytes V4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return Bytes{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

constexpr std::uint16_t kId = 0x4a7c;
// Where the question's name begins in every response below, for pointers to it.
constexpr unsigned kQuestionName = 12;

// A response to the A query for github.com with `answers` records after the question.
Bytes Response(unsigned count, const Bytes& answers, unsigned flags = 0x8180,
               const std::string& question = "github.com", unsigned type = 1,
               unsigned id = kId) {
  // `count` is given apart from `answers`, so that a header can promise more records than follow.
  // The default flags 0x8180 set the response bit, recursion desired and recursion available, with
  // opcode 0 and error code 0.
  return Short(id) + Short(flags) + Short(1) + Short(count) + Short(0) + Short(0) +
         Wire(question) + Short(type) + Short(1) + answers;
}

// The name goes in with capitals and a final dot and must come out in lower case without it, the
// form in which the reader keeps names and Answers compares them.
TEST(BuildDnsQuery, WritesOneQuestionWithRecursionDesired) {
  const Bytes expected = Short(kId) + Short(0x0100) + Short(1) + Short(0) + Short(0) + Short(0) +
                         Wire("api.github.com") + Short(28) + Short(1);
  EXPECT_EQ(BuildDnsQuery(kId, L"API.GitHub.com.", DnsType::kAaaa), expected);
}

TEST(BuildDnsQuery, RefusesNamesDnsCannotCarry) {
  // One character past kMaxHostLabel; the label of 63 further down is the longest accepted.
  const Text too_long_label(64, L'a');
  // 254 characters, one past what DNS carries.
  const Text too_long_name = Text(63, L'a') + L"." + Text(63, L'b') + L"." + Text(63, L'c') +
                             L"." + Text(58, L'd') + L".com";
  // "." loses its one allowed final dot and is then empty, while "a..b" and ".a" reach a dot with
  // no character counted since the label began.
  for (const Text& name : {Text(), Text(L"."), Text(L"a..b"), Text(L".a"), Text(L"git hub.com"),
                           Text(L"gith\u00fcb.com"), too_long_label + L".com", too_long_name}) {
    EXPECT_THROW(BuildDnsQuery(1, name, DnsType::kA), Failure) << "name of " << name.size();
  }
  EXPECT_NO_THROW(BuildDnsQuery(1, Text(63, L'a') + L".com", DnsType::kA));
  // Without its first character the name has 253 characters, exactly kMaxHostName, and its first
  // label 62.
  EXPECT_NO_THROW(BuildDnsQuery(1, too_long_name.substr(1), DnsType::kA));
}

struct AcceptedCase {
  const char* what;
  Bytes message;
  // Empty means a readable response that gives no address, which is not the same as a refused one.
  std::vector<std::string> addresses;
};

// The addresses as their texts, for comparing.
std::vector<std::string> Texts(const std::vector<IpAddress>& addresses) {
  std::vector<std::string> texts;
  for (const IpAddress& address : addresses) texts.push_back(FormatIpAddress(address));
  return texts;
}

// The question's name again by a pointer, as servers write answers.
const Bytes kOwner = Pointer(kQuestionName);
// Where the first answer's record data begins when its owner is kOwner: the header, the
// question (github.com is 12 bytes of wire, then type and class), owner, type, class, TTL, length.
constexpr unsigned kFirstData = 12 + 12 + 4 + 2 + 2 + 2 + 4 + 2;

TEST(ParseDnsResponse, TakesTheAddressesOfTheNameAndItsChain) {
  const AcceptedCase cases[] = {
      {"one address", Response(1, Record(kOwner, 1, V4(140, 82, 112, 3))), {"140.82.112.3"}},
      {"several, in order, repeats once",
       Response(3, Record(kOwner, 1, V4(20, 205, 243, 166)) + Record(kOwner, 1, V4(140, 82, 112, 4)) +
                       Record(kOwner, 1, V4(20, 205, 243, 166))),
       {"20.205.243.166", "140.82.112.4"}},
      {"owner written out in other letter case",
       Response(1, Record(Wire("GitHub.COM"), 1, V4(1, 2, 3, 4))), {"1.2.3.4"}},
      {"through a CNAME chain, compressed into the message",
       Response(3, Record(kOwner, 5, Wire("edge.example.net")) +
                       Record(Pointer(kFirstData), 5, Bytes("\x03" "cdn", 4) + Pointer(kFirstData + 5)) +
                       Record(Bytes("\x03" "cdn", 4) + Pointer(kFirstData + 5), 1, V4(5, 6, 7, 8))),
       {"5.6.7.8"}},
      {"the chain's records in any order",
       Response(2, Record(Wire("alias.example"), 1, V4(9, 9, 9, 9)) +
                       Record(kOwner, 5, Wire("alias.example"))),
       {"9.9.9.9"}},
      {"a name outside the chain is not taken",
       Response(2, Record(Wire("evil.example"), 1, V4(6, 6, 6, 6)) + Record(kOwner, 1, V4(1, 1, 1, 1))),
       {"1.1.1.1"}},
      {"another type is skipped (AAAA in an A answer, TXT)",
       Response(3, Record(kOwner, 28, Bytes(16, '\1')) + Record(kOwner, 16, Bytes("\x02hi", 3)) +
                       Record(kOwner, 1, V4(2, 2, 2, 2))),
       {"2.2.2.2"}},
      {"another class is skipped", Response(1, Record(kOwner, 1, V4(3, 3, 3, 3), 3)), {}},
      {"no such name", Response(0, {}, 0x8183), {}},
      {"no records", Response(0, {}), {}},
      {"a name of 255 bytes, the most DNS carries, is read (and skipped: not in the chain)",
       Response(2, Record(Wire(std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                               std::string(63, 'c') + "." + std::string(61, 'd')),
                          1, V4(6, 6, 6, 6)) +
                       Record(kOwner, 1, V4(1, 1, 1, 1))),
       {"1.1.1.1"}},
      {"a CNAME loop ends", Response(2, Record(kOwner, 5, Wire("a.example")) +
                                            Record(Wire("a.example"), 5, Wire("github.com"))),
       {}},
  };
  for (const AcceptedCase& test : cases) {
    const auto parsed = ParseDnsResponse(test.message, kId, L"github.com", DnsType::kA);
    // Must be an ASSERT: the next line dereferences `parsed`, which is undefined when it holds
    // nothing.
    ASSERT_TRUE(parsed.has_value()) << test.what;
    EXPECT_EQ(Texts(*parsed), test.addresses) << test.what;
  }
}

TEST(ParseDnsResponse, TakesIpv6Answers) {
  // The groups are 2001:db8:0:0:1:0:0:1. Both runs of zeros are two groups long, and the text
  // expected below shortens the first.
  const Bytes address("\x20\x01\x0d\xb8\0\0\0\0\0\x01\0\0\0\0\0\x01", 16);
  const Bytes message = Response(1, Record(kOwner, 28, address), 0x8180, "github.com", 28);
  EXPECT_THAT(Texts(*ParseDnsResponse(message, kId, L"github.com", DnsType::kAaaa)),
              ElementsAre("2001:db8::1:0:0:1"));
}

// The flags pick the refusal: 0x8380 adds the truncation bit, 0x8980 holds opcode 1, and 0x8182
// and 0x8185 carry error codes 2 and 5, where the reader takes only 0 and 3. A wrong id, name or
// type is still read as a response and is turned down only by Answers.
TEST(ParseDnsResponse, RefusesWhatIsNotAnAnswerToTheQuery) {
  const Bytes good = Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)));
  Bytes pointer_forward = good;
  // The first answer begins at offset 28 with the pointer 0xC0 0x0C. Overwriting its low byte at
  // 29 with 40 makes it point ahead to the record's own data, and the reader refuses a target that
  // is not before the pointer.
  pointer_forward[kFirstData - 12 + 1] = static_cast<char>(kFirstData);
  const struct {
    const char* what;
    // The two overlong names bracket the limit: three labels of 63 take 192 bytes, a fourth of 62
    // takes 63 and the final zero one more, 256 in all. The same name with a last label of 61 is
    // 255 bytes and stands among the accepted cases.
    Bytes message;
  } cases[] = {
      {"empty", {}},
      {"header only, cut", good.substr(0, 11)},
      {"cut in the question", good.substr(0, 20)},
      {"cut in the record", good.substr(0, good.size() - 1)},
      {"another id", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)), 0x8180, "github.com", 1, kId + 1)},
      {"a query, not a response", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)), 0x0100)},
      {"truncated", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)), 0x8380)},
      {"server failure", Response(0, {}, 0x8182)},
      {"refused", Response(0, {}, 0x8185)},
      {"another opcode", Response(0, {}, 0x8980)},
      {"another name asked", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)), 0x8180, "github.co")},
      {"another type asked", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4)), 0x8180, "github.com", 28)},
      {"two questions", Short(kId) + Short(0x8180) + Short(2) + Short(0) + Short(0) + Short(0) +
                            Wire("github.com") + Short(1) + Short(1) + Wire("github.com") +
                            Short(1) + Short(1)},
      {"more answers counted than sent", Response(2, Record(kOwner, 1, V4(1, 2, 3, 4)))},
      {"an A of 5 bytes", Response(1, Record(kOwner, 1, V4(1, 2, 3, 4) + "x"))},
      {"an AAAA of 4 bytes", Response(1, Record(kOwner, 28, V4(1, 2, 3, 4)), 0x8180, "github.com", 28)},
      {"a pointer to itself", Response(1, Record(Pointer(kFirstData - 12), 1, V4(1, 2, 3, 4)))},
      {"a pointer forward", pointer_forward},
      // The owner's pointer leads forward to one that leads back to it: only the rule that a
      // pointer points backwards ends this name, whose labels add nothing to its length.
      {"a pointer forward into a loop",
       Response(1, Pointer(kFirstData - 12 + 2) + Pointer(kFirstData - 12) + Short(1) + Short(1))},
      {"a pointer past the end", Response(1, Record(Pointer(0x3FFF), 1, V4(1, 2, 3, 4)))},
      {"a pointer cut in half", Response(1, Bytes("\xC0", 1))},
      {"a retired label type", Response(1, Record(Bytes("\x41", 1) + Wire("x"), 1, V4(1, 2, 3, 4)))},
      {"a CNAME target longer than its data",
       Response(1, Record(kOwner, 5, Wire("a.example")).substr(0, 12) + Short(3) + Wire("a.example"))},
      {"a CNAME target shorter than its data", Response(1, Record(kOwner, 5, Wire("a.example") + "zz"))},
      {"a name over 255 bytes",
       Response(1, Record(Wire(std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                               std::string(63, 'c') + "." + std::string(63, 'd')),
                          1, V4(1, 2, 3, 4)))},
      {"a name of 256 bytes",
       Response(1, Record(Wire(std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                               std::string(63, 'c') + "." + std::string(62, 'd')),
                          1, V4(1, 2, 3, 4)))},
  };
  for (const auto& test : cases) {
    // Compared with nullopt, since an empty list of addresses would mean the response was
    // accepted.
    EXPECT_EQ(ParseDnsResponse(test.message, kId, L"github.com", DnsType::kA), std::nullopt)
        << test.what;
  }
  // The good message itself is accepted, so each case above fails for its own fault.
  EXPECT_THAT(Texts(*ParseDnsResponse(good, kId, L"github.com", DnsType::kA)),
              ElementsAre("1.2.3.4"));
}

TEST(ParseDnsResponse, ReadsWhatBuildDnsQueryAsks) {
  Bytes answer = BuildDnsQuery(7, L"raw.githubusercontent.com", DnsType::kA);
  // Turns the query into its own response in place: bytes 2 and 3 are the flags, now 0x8180, and
  // byte 7 is the low half of the answer count. A query ends with its question, so the record can
  // simply be appended, and kOwner still fits because the question's name begins at 12 whatever
  // its length.
  answer[2] = '\x81';
  answer[3] = '\x80';
  answer[7] = 1;
  answer += Record(kOwner, 1, V4(185, 199, 108, 133));
  EXPECT_THAT(Texts(*ParseDnsResponse(answer, 7, L"raw.githubusercontent.com", DnsType::kA)),
              ElementsAre("185.199.108.133"));
  EXPECT_THAT(*ParseDnsResponse(Response(0, {}), kId, L"github.com", DnsType::kA), IsEmpty());
}

// What arrives is read once, and then told which query it answers: the id, the response bit,
// the question.
TEST(DnsResponseRead, TellsWhichQueryADatagramAnswers) {
  const Bytes query = BuildDnsQuery(kId, L"github.com", DnsType::kA);
  const Bytes answer = Response(1, Record(Pointer(kQuestionName), 1, V4(140, 82, 112, 4)));
  const struct {
    const char* what;
    Bytes message;
    // Holds an id even where `answers_query` is false: a response to another question is still
    // readable. No value means Read refused the datagram.
    std::optional<std::uint16_t> id;  // the id of what DnsResponse::Read makes of it
    bool answers_query;               // whether that answers the query
  } cases[] = {
      {"an answer", answer, kId, true},
      {"the question in other letter case", Response(0, {}, 0x8180, "GitHub.COM"), kId, true},
      {"another id", Response(0, {}, 0x8180, "github.com", 1, kId + 1), kId + 1, false},
      {"the query itself: no response bit", query, std::nullopt, false},
      {"another name asked", Response(0, {}, 0x8180, "github.io"), kId, false},
      {"another type asked", Response(0, {}, 0x8180, "github.com", 28), kId, false},
      {"a header of eleven bytes", answer.substr(0, 11), std::nullopt, false},
      {"the header alone", answer.substr(0, 12), std::nullopt, false},
      {"the question cut short", answer.substr(0, query.size() - 1), std::nullopt, false},
      {"empty", Bytes(), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<DnsResponse> read = DnsResponse::Read(c.message);
    // Turns an unreadable datagram into nullopt, so one comparison covers both the refusal and the
    // id.
    EXPECT_EQ(read ? std::optional<std::uint16_t>(read->id()) : std::nullopt, c.id);
    EXPECT_EQ(read && read->Answers(kId, L"github.com", DnsType::kA), c.answers_query);
  }
  // A name DNS cannot carry is answered by nothing.
  EXPECT_FALSE(DnsResponse::Read(answer)->Answers(kId, L"github..com", DnsType::kA));
}

}  // namespace
}  // namespace hostwick
