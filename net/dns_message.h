#pragma once

// The DNS wire format (RFC 1035) as far as asking for a name's addresses needs it: a query for
// its A or AAAA records, and a strict reading of the answer. An answer comes over UDP from
// anyone who can guess the port, so the reader trusts nothing in it: every length and pointer
// is bounds-checked, and only addresses of the asked type for the asked name or a name its
// CNAME chain leads to are taken.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// The longest host name DNS carries, in characters without a final dot, and its longest label.
inline constexpr std::size_t kMaxHostName = 253;
inline constexpr std::size_t kMaxHostLabel = 63;

// The record types asked for.
enum class DnsType : std::uint16_t { kA = 1, kAaaa = 28 };

// A query with `id`, recursion desired, and one question: `type` records of class IN for
// `name` (ASCII, one trailing dot allowed). Throws Failure(kInvalidArgument) for a name that
// DNS cannot carry: empty, a label empty or longer than 63, more than 253 characters, or a
// character outside letters, digits, '-' and '_'.
Bytes BuildDnsQuery(std::uint16_t id, TextView name, DnsType type);

// A DNS response read once, strictly: its id, its one question, and the addresses of the
// question's type that its answers give the asked name or a name its CNAME chain leads to.
class DnsResponse {
 public:
  // `message` read whole, or nullopt for anything that is not a well-formed response: no
  // response bit, another opcode than a query, a truncated (TC) answer, other than one
  // question, a malformed or cut message, a pointer that loops or leaves the message, an
  // error code other than "no such name".
  static std::optional<DnsResponse> Read(BytesView message);

  std::uint16_t id() const { return id_; }
  // The question's name: lower case, labels joined by '.', no final dot.
  const std::string& name() const { return name_; }

  // Whether this answers the query BuildDnsQuery(id, name, type) made: the same id, name
  // (ASCII letter case and a final dot aside) and type.
  bool Answers(std::uint16_t id, TextView name, DnsType type) const;

  // The addresses it gives, in the order of the answer, without repeats; empty for a response
  // without any (no such name, no records of the type).
  const std::vector<IpAddress>& addresses() const { return addresses_; }

 private:
  std::uint16_t id_ = 0;
  std::string name_;  // lower case, labels joined by '.', no final dot
  std::uint16_t type_ = 0;
  std::vector<IpAddress> addresses_;
};

// The addresses `message` gives for the query BuildDnsQuery(id, name, type) made
// (DnsResponse::Read, then Answers); nullopt when it is not a readable response to that very
// query.
std::optional<std::vector<IpAddress>> ParseDnsResponse(BytesView message, std::uint16_t id,
                                                       TextView name, DnsType type);

}  // namespace hostwick
