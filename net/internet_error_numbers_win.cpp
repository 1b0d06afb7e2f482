// The network's codes checked against the system's headers, where the network's code is.

#include <winsock2.h>
#include <windows.h>
#include <wininet.h>

#include "net/internet_error_numbers.h"
#include "net/net_fault.h"
#include "platform/failure_numbers.h"

namespace hostwick {

// WinINet's codes lie far below the bit that the program's own numbers carry.
static_assert(INTERNET_ERROR_LAST < APPLICATION_ERROR_MASK);
// The program's own number for an answer that did not come is not WinINet's timeout.
static_assert(kNoAnswerInTime != ERROR_INTERNET_TIMEOUT);
// The WinINet codes the program's own HTTP and TLS layers report are WinINet's.
static_assert(kInternetTimeout == ERROR_INTERNET_TIMEOUT &&
              kInternetInvalidUrl == ERROR_INTERNET_INVALID_URL &&
              kInternetUnrecognizedScheme == ERROR_INTERNET_UNRECOGNIZED_SCHEME &&
              kInternetNameNotResolved == ERROR_INTERNET_NAME_NOT_RESOLVED &&
              kInternetOperationCancelled == ERROR_INTERNET_OPERATION_CANCELLED &&
              kInternetCannotConnect == ERROR_INTERNET_CANNOT_CONNECT &&
              kInternetConnectionAborted == ERROR_INTERNET_CONNECTION_ABORTED &&
              kInternetConnectionReset == ERROR_INTERNET_CONNECTION_RESET &&
              kInternetCertificateExpired == ERROR_INTERNET_SEC_CERT_DATE_INVALID &&
              kInternetCertificateWrongName == ERROR_INTERNET_SEC_CERT_CN_INVALID &&
              kInternetHttpsToHttp == ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR &&
              kInternetUntrustedAuthority == ERROR_INTERNET_INVALID_CA &&
              kInternetInvalidResponse == ERROR_HTTP_INVALID_SERVER_RESPONSE &&
              kInternetRedirectFailed == ERROR_HTTP_REDIRECT_FAILED &&
              kInternetChannelError == ERROR_INTERNET_SECURITY_CHANNEL_ERROR);
// The system's codes a failed probe names (net_fault.h) are Winsock's and CryptoAPI's.
static_assert(kWsaConnectionRefused == WSAECONNREFUSED && kWsaTimedOut == WSAETIMEDOUT &&
              kWsaConnectionReset == WSAECONNRESET);
static_assert(kCertificateWrongName == CERT_E_CN_NO_MATCH &&
              kCertificateUntrustedRoot == CERT_E_UNTRUSTEDROOT &&
              kCertificateExpired == CERT_E_EXPIRED);

}  // namespace hostwick
