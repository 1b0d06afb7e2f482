#pragma once

// The program's own rules for a server's certificate, checked beside the system's: Wine's SSL
// policy passes a wildcard of a whole top-level domain (*.com for github.com), a leaf with no
// alternative names whose common name is the host, and a chain through an intermediate meant
// for client authentication only, which browsers refuse.
// Portable: the Win32 side (certificate_checks_win.h) reads the certificate and applies these.

#include <optional>
#include <span>

#include "platform/text.h"

namespace hostwick {

// The object identifier of the extended key usage "server authentication".
inline constexpr char kServerAuthenticationUsage[] = "1.3.6.1.5.5.7.3.1";

// Whether the name `pattern` of a certificate (a DNS name of its subject's alternative names;
// the common name is never asked) covers `host`, a host name, letter case aside. A
// wildcard counts only as the whole leftmost label ("*.github.com"), covers exactly one label,
// and must leave at least two labels after it: "*.com", "*", "f*.github.com" and
// "*.*.github.com" cover nothing, and "*.github.com" covers "api.github.com" but neither
// "github.com" nor "a.b.github.com".
bool CertificateNameCovers(TextView pattern, TextView host);

// Whether a leaf whose subject's alternative names hold the DNS names `names` (no `names`: it
// has no such extension) is a certificate for `host`: one of them covers it
// (CertificateNameCovers). The common name never counts, as in browsers, so a leaf without the
// extension is for no host.
bool AlternativeNamesCover(std::optional<std::span<const TextView>> names, TextView host);

// Whether a certificate of a server's chain (its leaf or an intermediate) may take part in
// authenticating a server: one without the extended key usage extension (no `usages`) may;
// one with it only if the extension lists server authentication.
bool UsageAllowsServers(std::optional<std::span<const char* const>> usages);

}  // namespace hostwick
