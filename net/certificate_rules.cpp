#include "net/certificate_rules.h"

#include <algorithm>
#include <string_view>

namespace hostwick {

bool CertificateNameCovers(TextView pattern, TextView host) {
  if (pattern.empty() || host.empty()) return false;
  if (pattern.find(L'*') == TextView::npos) return EqualsIgnoringAsciiCase(pattern, host);
  // The wildcard as the whole first label, and no other anywhere.
  if (pattern.size() < 2 || pattern[0] != L'*' || pattern[1] != L'.') return false;
  const TextView parent = pattern.substr(2);
  if (parent.find(L'*') != TextView::npos) return false;
  // At least two labels after it, none of them empty.
  if (parent.empty() || parent.front() == L'.' || parent.back() == L'.' ||
      parent.find(L"..") != TextView::npos || parent.find(L'.') == TextView::npos) {
    return false;
  }
  // One label of the host, not empty, in the wildcard's place.
  const std::size_t dot = host.find(L'.');
  if (dot == 0 || dot == TextView::npos) return false;
  return EqualsIgnoringAsciiCase(host.substr(dot + 1), parent);
}

bool AlternativeNamesCover(std::optional<std::span<const TextView>> names, TextView host) {
  if (!names) return false;
  return std::any_of(names->begin(), names->end(),
                     [host](TextView name) { return CertificateNameCovers(name, host); });
}

bool UsageAllowsServers(std::optional<std::span<const char* const>> usages) {
  if (!usages) return true;
  return std::any_of(usages->begin(), usages->end(), [](const char* usage) {
    return usage && std::string_view(usage) == kServerAuthenticationUsage;
  });
}

}  // namespace hostwick
