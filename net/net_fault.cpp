#include "net/net_fault.h"

#include <iterator>

#include "net/internet_error_numbers.h"
#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

struct FaultCodes {
  NetFault fault;
  long number;
  long probe_code;
};

// The one table. A fault the system has no code of its own for names the program's number in
// a probe too; a stopped probe is one the step gave up on, which never answered.
constexpr FaultCodes kFaults[] = {
    {NetFault::kRefused, kInternetCannotConnect, kWsaConnectionRefused},
    {NetFault::kTimedOut, kNoAnswerInTime, kWsaTimedOut},
    {NetFault::kReset, kInternetConnectionReset, kWsaConnectionReset},
    {NetFault::kAborted, kInternetConnectionAborted, kInternetConnectionAborted},
    {NetFault::kWrongName, kInternetCertificateWrongName, kCertificateWrongName},
    {NetFault::kExpired, kInternetCertificateExpired, kCertificateExpired},
    {NetFault::kUntrusted, kInternetUntrustedAuthority, kCertificateUntrustedRoot},
    {NetFault::kChannel, kInternetChannelError, kInternetChannelError},
    {NetFault::kNoNetwork, kInternetCannotConnect, kInternetCannotConnect},
    {NetFault::kStopped, kInternetOperationCancelled, kNoAnswerInTime},
    {NetFault::kOther, 0, 0},
};

const FaultCodes& CodesOf(NetFault fault) {
  for (const FaultCodes& codes : kFaults) {
    if (codes.fault == fault) return codes;
  }
  return kFaults[std::size(kFaults) - 1];
}

}  // namespace

long NetFaultNumber(NetFault fault) { return CodesOf(fault).number; }

long NetFaultProbeCode(NetFault fault) { return CodesOf(fault).probe_code; }

}  // namespace hostwick
