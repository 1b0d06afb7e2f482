#pragma once

// Move-only owners of the security package's handles and of CryptoAPI's certificate objects,
// beside the others of platform/scoped_handle_win.h; a header of their own, so that only the
// TLS and certificate code includes <security.h> and <wincrypt.h>.

#include <windows.h>

#define SECURITY_WIN32
#include <security.h>
#include <wincrypt.h>

#include "platform/scoped_handle_win.h"

namespace hostwick {

// What the security package's credentials and context handles share: a struct of two words,
// all ones when empty (SecInvalidateHandle).
struct SecurityHandleTraits {
  static SecHandle Invalid() {
    SecHandle handle;
    SecInvalidateHandle(&handle);
    return handle;
  }
  static bool IsValid(const SecHandle& handle) { return SecIsValidHandle(&handle); }
};

struct CredentialsTraits : SecurityHandleTraits {
  using Handle = CredHandle;
  static void Close(CredHandle credentials) { ::FreeCredentialsHandle(&credentials); }
};

// Owns the credentials of AcquireCredentialsHandleW.
using ScopedCredentials = ScopedGeneric<CredentialsTraits>;

struct SecurityContextTraits : SecurityHandleTraits {
  using Handle = CtxtHandle;
  static void Close(CtxtHandle context) { ::DeleteSecurityContext(&context); }
};

// Owns the security context that InitializeSecurityContextW makes.
using ScopedSecurityContext = ScopedGeneric<SecurityContextTraits>;

struct ContextBufferTraits {
  using Handle = void*;
  static bool IsValid(void* buffer) { return buffer != nullptr; }
  static void Close(void* buffer) { ::FreeContextBuffer(buffer); }
};

// Owns memory the security package allocated (ISC_REQ_ALLOCATE_MEMORY's tokens).
using ScopedContextBuffer = ScopedGeneric<ContextBufferTraits>;

struct CertificateTraits {
  using Handle = PCCERT_CONTEXT;
  static bool IsValid(PCCERT_CONTEXT certificate) { return certificate != nullptr; }
  static void Close(PCCERT_CONTEXT certificate) { ::CertFreeCertificateContext(certificate); }
};

// Owns one certificate context.
using ScopedCertificate = ScopedGeneric<CertificateTraits>;

struct ChainTraits {
  using Handle = PCCERT_CHAIN_CONTEXT;
  static bool IsValid(PCCERT_CHAIN_CONTEXT chain) { return chain != nullptr; }
  static void Close(PCCERT_CHAIN_CONTEXT chain) { ::CertFreeCertificateChain(chain); }
};

// Owns one certificate chain of CertGetCertificateChain.
using ScopedChain = ScopedGeneric<ChainTraits>;

struct StoreTraits {
  using Handle = HCERTSTORE;
  static bool IsValid(HCERTSTORE store) { return store != nullptr; }
  static void Close(HCERTSTORE store) { ::CertCloseStore(store, 0); }
};

// Owns one open certificate store.
using ScopedStore = ScopedGeneric<StoreTraits>;

}  // namespace hostwick
