#pragma once

// The DNS wire format (RFC 1035) as far as asking for a name's addresses needs it: a query for
// its A or AAAA records, and a strict reading of the answer. An answer comes over UDP from
// anyone who can guess the port, so the reader trusts nothing in it: every length and pointer
// is bounds-checked, and only addresses of the asked type for the asked name or a name its
// CNAME chain leads to are taken.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The addresses a response gives for the query BuildDnsQuery(id, name, type) made, in the
// order of the answer, without repeats. Empty for a response that answers without addresses (no such name, no records of
// the type). nullopt for anything that is not a well-formed response to that very query: another
// id or question, a truncated or malformed message, a pointer that loops or leaves the message,
// an error code other than "no such name".
std::optional<std::vector<IpAddress>> ParseDnsResponse(BytesView message, std::uint16_t id,
                                                       TextView name, DnsType type);

// The id of `message` when it is a response (its header whole and its response bit set), or
// nullopt: what an answer is matched to its question by before it is read.
std::optional<std::uint16_t> DnsResponseId(BytesView message);

// Whether `message` is a response to `query` as far as its sender's sorting needs: the same
// id, the response bit, and the query's question echoed (ASCII letter case aside) right after
// the header. It is a cheap sorting of what arrives, so that a stray or forged datagram does
// not take the place of the answer still to come; ParseDnsResponse judges the answer itself.
bool IsDnsResponseTo(BytesView query, BytesView message);

}  // namespace hostwick
