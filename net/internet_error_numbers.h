#pragma once

// The WinINet error codes the program's own HTTP and TLS layers report. The download went
// through WinINet once; its codes are what users, the failure report and wininet.dll's
// messages already know, so the program's own client names the same faults by the same codes.
// The portable layers cannot include <wininet.h>; win32_error_win.cpp checks each value
// against it. The end-to-end runner reads the values from this file, so each stands on a line
// of its own as "inline constexpr long <name> = <number>;".

namespace hostwick {

inline constexpr long kInternetTimeout = 12002;             // ERROR_INTERNET_TIMEOUT
inline constexpr long kInternetInvalidUrl = 12005;          // ERROR_INTERNET_INVALID_URL
inline constexpr long kInternetUnrecognizedScheme = 12006;  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
inline constexpr long kInternetNameNotResolved = 12007;     // ERROR_INTERNET_NAME_NOT_RESOLVED
inline constexpr long kInternetOperationCancelled = 12017;  // ERROR_INTERNET_OPERATION_CANCELLED
inline constexpr long kInternetCannotConnect = 12029;       // ERROR_INTERNET_CANNOT_CONNECT
inline constexpr long kInternetConnectionAborted = 12030;   // ERROR_INTERNET_CONNECTION_ABORTED
inline constexpr long kInternetConnectionReset = 12031;     // ERROR_INTERNET_CONNECTION_RESET
inline constexpr long kInternetCertificateExpired = 12037;  // ERROR_INTERNET_SEC_CERT_DATE_INVALID
inline constexpr long kInternetCertificateWrongName = 12038;  // ERROR_INTERNET_SEC_CERT_CN_INVALID
inline constexpr long kInternetHttpsToHttp = 12040;  // ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR
inline constexpr long kInternetUntrustedAuthority = 12045;    // ERROR_INTERNET_INVALID_CA
inline constexpr long kInternetInvalidResponse = 12152;  // ERROR_HTTP_INVALID_SERVER_RESPONSE
inline constexpr long kInternetRedirectFailed = 12156;   // ERROR_HTTP_REDIRECT_FAILED
inline constexpr long kInternetChannelError = 12157;     // ERROR_INTERNET_SECURITY_CHANNEL_ERROR

}  // namespace hostwick
