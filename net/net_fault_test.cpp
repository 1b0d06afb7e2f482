#include "net/net_fault.h"

#include <gtest/gtest.h>

#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

// Each kind of fault, with the number the failure report shows for it (WinINet's for the same
// fault, which the download's failures have always carried) and the code a failed probe names
// (the system's own where it has one; /check shows it for a fault the proof has no words for).
TEST(NetFaultTest, EachKindHasItsNumberAndItsProbesCode) {
  const struct {
    const char* what;
    NetFault fault;
    long number;
    long probe_code;
  } cases[] = {
      {"refused", NetFault::kRefused, 12029, 10061},
      {"timed out", NetFault::kTimedOut, kNoAnswerInTime, 10060},
      {"reset", NetFault::kReset, 12031, 10054},
      {"aborted", NetFault::kAborted, 12030, 12030},
      {"another name's certificate", NetFault::kWrongName, 12038,
       static_cast<std::int32_t>(0x800B010Fu)},
      {"expired", NetFault::kExpired, 12037, static_cast<std::int32_t>(0x800B0101u)},
      {"unknown authority", NetFault::kUntrusted, 12045, static_cast<std::int32_t>(0x800B0109u)},
      {"the secure channel", NetFault::kChannel, 12157, 12157},
      {"no network functions", NetFault::kNoNetwork, 12029, 12029},
      {"stopped, or given up by the step", NetFault::kStopped, 12017, kNoAnswerInTime},
      {"outside the network", NetFault::kOther, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NetFaultNumber(c.fault), c.number);
    EXPECT_EQ(NetFaultProbeCode(c.fault), c.probe_code);
  }
}

// HRESULTs keep the value Windows gives them, whatever the width of long: negative.
TEST(NetFaultTest, CertificateCodesAreWindowsValues) {
  EXPECT_LT(kCertificateWrongName, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(kCertificateWrongName), 0x800B010Fu);
}

}  // namespace
}  // namespace hostwick
