// Holds the DNS answer reader to its promises on any input: it never reads outside the message
// (the sanitizers watch), always ends, and what it accepts is a list of distinct addresses of
// the asked type. The first byte picks the question; then either the rest is the whole message,
// or it follows a well-formed header and question, so that the records themselves get fuzzed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "net/dns_message.h"

namespace hostwick {
namespace {

constexpr const wchar_t* kNames[] = {L"github.com", L"api.github.com", L"a.b", L"x"};
constexpr std::uint16_t kId = 0x1234;

void CheckAddresses(const std::vector<IpAddress>& addresses, DnsType type) {
  std::set<std::string> seen;
  for (const IpAddress& address : addresses) {
    FUZZ_CHECK(address.family ==
               (type == DnsType::kA ? IpAddress::Family::kV4 : IpAddress::Family::kV6));
    // Distinct, and each one that reads back as itself.
    const std::string text = FormatIpAddress(address);
    FUZZ_CHECK(seen.insert(text).second);
    FUZZ_CHECK(ParseIpAddress(text) == address);
  }
}

}  // namespace
}  // namespace hostwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hostwick;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const DnsType type = choice & 1 ? DnsType::kAaaa : DnsType::kA;
  const wchar_t* name = kNames[choice >> 1 & 3];
  const bool whole_message = (choice & 8) != 0;
  const Bytes rest(reinterpret_cast<const char*>(data + 1), size - 1);

  Bytes message;
  if (whole_message) {
    message = rest;
  } else {
    // The query turned into its response, the answer count from the input's next byte.
    message = BuildDnsQuery(kId, name, type);
    // A query is never taken for its own answer.
    FUZZ_CHECK(!ParseDnsResponse(message, kId, name, type).has_value());
    message[2] = static_cast<char>(0x81);
    message[3] = static_cast<char>(0x80);
    message[7] = rest.empty() ? '\0' : static_cast<char>(rest[0] & 0x0F);
    if (!rest.empty()) message += rest.substr(1);
  }
  const auto parsed = ParseDnsResponse(message, kId, name, type);
  if (parsed) CheckAddresses(*parsed, type);
  return 0;
}
