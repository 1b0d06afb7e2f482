#include "net/dns_message.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/failure.h"

namespace hostwick {
namespace {

constexpr std::uint16_t kClassIn = 1;
constexpr std::uint16_t kTypeCname = 5;
constexpr std::size_t kHeaderSize = 12;
// A name's wire form, length octets and the final zero included, is at most 255 bytes.
constexpr std::size_t kMaxWireName = 255;
// A chain longer than this is a loop or an abuse; resolvers stop far earlier.
constexpr int kMaxChain = 16;

void PutShort(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Reads a message from the front, refusing to step past its end.
class Reader {
 public:
  explicit Reader(BytesView message) : message_(message) {}

  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }

  std::uint8_t Byte(std::size_t position) const {
    return static_cast<std::uint8_t>(message_[position]);
  }

  std::uint16_t Short() {
    if (!Need(2)) return 0;
    const auto value = static_cast<std::uint16_t>(Byte(at_) << 8 | Byte(at_ + 1));
    at_ += 2;
    return value;
  }

  std::uint32_t Long() {
    const std::uint32_t high = Short();
    return high << 16 | Short();
  }

  BytesView Take(std::size_t count) {
    if (!Need(count)) return {};
    const BytesView taken = message_.substr(at_, count);
    at_ += count;
    return taken;
  }

  // A name at the reader's position, lower-cased, labels joined by '.', without a final dot
  // ("" is the root). Pointers may only point backwards, to before the label that holds them,
  // so that following them always ends.
  std::string Name() {
    std::string name;
    std::size_t wire = 0;
    std::size_t position = at_;
    bool jumped = false;
    for (;;) {
      if (position >= message_.size()) return Fail();
      const std::uint8_t length = Byte(position);
      if ((length & 0xC0) == 0xC0) {
        if (position + 1 >= message_.size()) return Fail();
        const std::size_t target = static_cast<std::size_t>(length & 0x3F) << 8 | Byte(position + 1);
        if (target >= position) return Fail();
        if (!jumped) at_ = position + 2;
        jumped = true;
        position = target;
        continue;
      }
      // 0x40 and 0x80 are label types RFC 6891 retired; no server may send them.
      if ((length & 0xC0) != 0) return Fail();
      wire += 1 + length;
      if (wire > kMaxWireName) return Fail();
      if (length == 0) {
        if (!jumped) at_ = position + 1;
        return name;
      }
      if (position + 1 + length > message_.size()) return Fail();
      if (!name.empty()) name.push_back('.');
      for (std::size_t i = 0; i < length; ++i) {
        name.push_back(LowerAsciiLetter(static_cast<char>(Byte(position + 1 + i))));
      }
      position += 1 + length;
    }
  }

 private:
  bool Need(std::size_t count) {
    if (!ok_ || message_.size() - at_ < count) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::string Fail() {
    ok_ = false;
    return {};
  }

  BytesView message_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The asked name as the reader writes names, or nullopt when it is not one DNS can carry.
std::optional<std::string> WireReadyName(TextView name) {
  if (!name.empty() && name.back() == L'.') name.remove_suffix(1);
  if (name.empty() || name.size() > kMaxHostName) return std::nullopt;
  std::string narrow;
  std::size_t label = 0;
  for (wchar_t c : name) {
    if (c == L'.') {
      if (label == 0) return std::nullopt;
      label = 0;
      narrow.push_back('.');
      continue;
    }
    const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                         (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
    if (!allowed || ++label > kMaxHostLabel) return std::nullopt;
    narrow.push_back(LowerAsciiLetter(static_cast<char>(c)));
  }
  if (label == 0) return std::nullopt;
  return narrow;
}

struct Record {
  std::string owner;
  std::uint16_t type = 0;
  std::string target;  // a CNAME's
  BytesView address;   // an A's or AAAA's
};

}  // namespace

Bytes BuildDnsQuery(std::uint16_t id, TextView name, DnsType type) {
  const std::optional<std::string> narrow = WireReadyName(name);
  if (!narrow) {
    throw Failure(kInvalidArgument, "The name is not one DNS can be asked for.");
  }
  Bytes query;
  PutShort(query, id);
  PutShort(query, 0x0100);  // a standard query, recursion desired
  PutShort(query, 1);       // one question
  PutShort(query, 0);
  PutShort(query, 0);
  PutShort(query, 0);
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(narrow->find('.', begin), narrow->size());
    query.push_back(static_cast<char>(end - begin));
    query.append(*narrow, begin, end - begin);
    if (end == narrow->size()) break;
    begin = end + 1;
  }
  query.push_back('\0');
  PutShort(query, static_cast<std::uint16_t>(type));
  PutShort(query, kClassIn);
  return query;
}

std::optional<DnsResponse> DnsResponse::Read(BytesView message) {
  if (message.size() < kHeaderSize) return std::nullopt;
  Reader reader(message);
  DnsResponse response;
  response.id_ = reader.Short();
  const std::uint16_t flags = reader.Short();
  const std::uint16_t questions = reader.Short();
  const std::uint16_t answers = reader.Short();
  reader.Short();  // authority records: not read
  reader.Short();  // additional records: not read
  const bool is_response = (flags & 0x8000) != 0;
  const unsigned opcode = (flags >> 11) & 0xF;
  const bool truncated = (flags & 0x0200) != 0;
  const unsigned rcode = flags & 0xF;
  // A truncated answer may lack addresses, and one over TCP is not worth its time here.
  if (!is_response || opcode != 0 || truncated || questions != 1) return std::nullopt;
  if (rcode != 0 && rcode != 3) return std::nullopt;

  response.name_ = reader.Name();
  response.type_ = reader.Short();
  const std::uint16_t question_class = reader.Short();
  if (!reader.ok() || question_class != kClassIn) return std::nullopt;
  if (rcode == 3) return response;

  std::vector<Record> records;
  for (std::uint16_t i = 0; i < answers; ++i) {
    Record record;
    record.owner = reader.Name();
    record.type = reader.Short();
    const std::uint16_t record_class = reader.Short();
    reader.Long();  // time to live: the answer is used once, at once
    const std::uint16_t length = reader.Short();
    const std::size_t data_at = reader.at();
    const BytesView data = reader.Take(length);
    if (!reader.ok()) return std::nullopt;
    if (record_class != kClassIn) continue;
    if (record.type == static_cast<std::uint16_t>(DnsType::kA) ||
        record.type == static_cast<std::uint16_t>(DnsType::kAaaa)) {
      const std::size_t size = record.type == static_cast<std::uint16_t>(DnsType::kA) ? 4 : 16;
      if (data.size() != size) return std::nullopt;
      record.address = data;
    } else if (record.type == kTypeCname) {
      // The target is read where it lies; it must fill the record's data exactly.
      Reader target(message);
      target.Take(data_at);
      record.target = target.Name();
      if (!target.ok() || target.at() != data_at + length) return std::nullopt;
    } else {
      continue;
    }
    records.push_back(std::move(record));
  }

  // The names that stand for the asked one: itself and each CNAME target from it on.
  std::vector<std::string> chain{response.name_};
  for (int hop = 0; hop < kMaxChain; ++hop) {
    const auto next = std::find_if(records.begin(), records.end(), [&](const Record& record) {
      return record.type == kTypeCname && record.owner == chain.back();
    });
    if (next == records.end()) break;
    if (std::find(chain.begin(), chain.end(), next->target) != chain.end()) break;
    chain.push_back(next->target);
  }

  const bool v4 = response.type_ == static_cast<std::uint16_t>(DnsType::kA);
  if (!v4 && response.type_ != static_cast<std::uint16_t>(DnsType::kAaaa)) return response;
  for (const Record& record : records) {
    if (record.type != response.type_) continue;
    if (std::find(chain.begin(), chain.end(), record.owner) == chain.end()) continue;
    IpAddress address;
    address.family = v4 ? IpAddress::Family::kV4 : IpAddress::Family::kV6;
    std::copy(record.address.begin(), record.address.end(), address.bytes.begin());
    if (std::find(response.addresses_.begin(), response.addresses_.end(), address) ==
        response.addresses_.end()) {
      response.addresses_.push_back(address);
    }
  }
  return response;
}

bool DnsResponse::Answers(std::uint16_t id, TextView name, DnsType type) const {
  const std::optional<std::string> asked = WireReadyName(name);
  return asked && id == id_ && *asked == name_ && static_cast<std::uint16_t>(type) == type_;
}

std::optional<std::vector<IpAddress>> ParseDnsResponse(BytesView message, std::uint16_t id,
                                                       TextView name, DnsType type) {
  const std::optional<DnsResponse> response = DnsResponse::Read(message);
  if (!response || !response->Answers(id, name, type)) return std::nullopt;
  return response->addresses();
}

}  // namespace hostwick
