#pragma once

// The program's own checks of a TLS server, made beside the system's chain policy (see
// certificate_rules.h for why): the leaf's names by the program's wildcard rule, the usages of
// the chain's certificates, and the protocol the handshake settled on.

#include <windows.h>

#define SECURITY_WIN32
#include <security.h>
#include <wincrypt.h>

#include "platform/text.h"

namespace hostwick {

// Throws ConnectionFailure (kWrongName) unless a DNS name of `leaf`'s subject's alternative
// names covers `host` by CertificateNameCovers; the common name never counts, so a leaf
// without alternative names is refused. An address as `host` is left to the system's check of
// the addresses the certificate names.
void CheckCertificateNames(PCCERT_CONTEXT leaf, const Text& host);

// Throws ConnectionFailure (kUntrusted) unless every certificate of `chain`'s simple chain
// below its root, the leaf included, allows servers (UsageAllowsServers).
void CheckChainUsages(PCCERT_CHAIN_CONTEXT chain);

// Throws ConnectionFailure (kChannel) unless the connection of the completed
// handshake `context` runs TLS 1.2 or later.
void CheckProtocolVersion(CtxtHandle* context);

}  // namespace hostwick
