#include "app/proof_texts.h"

#include <algorithm>
#include <string>

#include "app/exit_codes.h"
#include "app/texts.h"
#include "update/pin_addresses.h"

namespace hostwick {
namespace {

Text PaddedTo(Text text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), L' ');
  return text;
}

}  // namespace

Text MillisecondsText(std::chrono::milliseconds time) {
  return std::to_wstring(time.count()) + L" ms";
}

Text ProvingText(const Text& count) {
  if (count.empty()) return kProvingAddresses;
  return kProvingBefore + count + kProvingAfter;
}

Text JoinedNames(std::span<const Text> names) {
  Text joined;
  for (const Text& name : names) {
    if (!joined.empty()) joined += kNameSeparator;
    joined += name;
  }
  return joined;
}

Text ProbeFailureText(const ProbeOutcome& outcome) {
  switch (outcome.failure) {
    case ProbeFailureKind::kRefused:
      return kProbeRefused;
    case ProbeFailureKind::kTimedOut:
      return kProbeTimedOut;
    case ProbeFailureKind::kWrongCertificate:
      return kProbeWrongCertificate;
    case ProbeFailureKind::kUntrustedCertificate:
      return kProbeUntrustedCertificate;
    case ProbeFailureKind::kReset:
      return kProbeReset;
    case ProbeFailureKind::kOther:
      break;
  }
  return kProbeFailedBefore + std::to_wstring(outcome.number) + kProbeFailedAfter;
}

Text CheckTableText(std::span<const CheckRow> rows) {
  if (rows.empty()) return kCheckWithoutBlock + Text(L"\r\n");
  std::size_t name_width = 0;
  std::size_t address_width = 0;
  std::vector<Text> addresses;
  for (const CheckRow& row : rows) {
    addresses.push_back(AddressText(row.address));
    name_width = std::max(name_width, row.name.size());
    address_width = std::max(address_width, addresses.back().size());
  }
  Text table;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CheckRow& row = rows[i];
    table += PaddedTo(row.name, name_width) + L"  " + PaddedTo(addresses[i], address_width) + L"  ";
    table += row.outcome.verified() ? MillisecondsText(*row.outcome.handshake)
                                    : ProbeFailureText(row.outcome);
    if (row.better) {
      // "  更快：ADDRESS（N ms）"
      table += kFasterBefore + AddressText(*row.better);
      if (row.better_handshake) {
        table += kFasterTimeBefore + MillisecondsText(*row.better_handshake) + kFasterTimeAfter;
      }
    }
    table += L"\r\n";
  }
  return table;
}

int CheckExitCode(std::span<const CheckRow> rows) {
  return !rows.empty() && EveryNameVerified(rows) ? kSuccessExitCode : kFailureExitCode;
}

}  // namespace hostwick
