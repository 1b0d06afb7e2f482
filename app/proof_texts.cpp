#include "app/proof_texts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/texts.h"
#include "proof/pin_addresses.h"

namespace hostwick {
namespace {

// How many columns of a fixed-width font `text` takes: two for each East Asian wide character
// (the table's font, SimSun, and a Chinese console draw them at twice the width), one for the
// rest.
std::size_t Columns(TextView text) {
  std::size_t columns = 0;
  for (wchar_t c : text) columns += (c >= 0x1100 && c < 0xFF61) ? 2 : 1;
  return columns;
}

// One line of the table: each cell padded to its column's width and two blanks after it, the
// last cell as it is, no blanks at the end.
Text TableLine(const std::vector<Text>& cells, const std::vector<std::size_t>& widths) {
  Text line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    line += cells[i];
    if (i + 1 < cells.size()) line.append(widths[i] - Columns(cells[i]) + 2, L' ');
  }
  while (!line.empty() && line.back() == L' ') line.pop_back();
  return line + L"\r\n";
}

// The summary line: how many names failed and whether the update would switch any, or that all
// verified.
Text CheckSummary(std::span<const CheckRow> rows) {
  std::size_t failed = 0;
  bool faster = false;
  for (const CheckRow& row : rows) {
    if (!row.outcome.verified()) ++failed;
    faster = faster || row.better.has_value();
  }
  Text summary;
  if (failed != 0) summary = DecimalText(failed) + kCheckFailedAfter;
  if (faster) {
    if (!summary.empty()) summary += kSummarySeparator;
    summary += kCheckWouldSwitch;
  }
  if (summary.empty()) summary = kCheckAllBefore + DecimalText(rows.size()) + kCheckAllAfter;
  return summary;
}

}  // namespace

Text MillisecondsText(std::chrono::milliseconds time) {
  return DecimalText(time.count()) + L" ms";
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
    case NetFault::kRefused:
      return kProbeRefused;
    case NetFault::kTimedOut:
    case NetFault::kStopped:  // its limit passed, or the step gave up on it
      return kProbeTimedOut;
    case NetFault::kWrongName:
      return kProbeWrongCertificate;
    case NetFault::kExpired:
    case NetFault::kUntrusted:
      return kProbeUntrustedCertificate;
    case NetFault::kReset:
      return kProbeReset;
    case NetFault::kAborted:
    case NetFault::kChannel:
    case NetFault::kNoNetwork:
    case NetFault::kOther:
      break;
  }
  return kProbeFailedBefore + DecimalText(outcome.number) + kProbeFailedAfter;
}

Text CheckTableText(std::span<const CheckRow> rows, bool through_proxy) {
  if (rows.empty()) return kCheckWithoutBlock + Text(L"\r\n");
  std::vector<std::vector<Text>> lines{
      {kCheckNameHeader, kCheckAddressHeader, kCheckResultHeader, kCheckFasterHeader}};
  for (const CheckRow& row : rows) {
    Text faster;
    if (row.better) {
      faster = AddressText(*row.better);
      if (row.better_handshake) {
        faster += kFasterTimeBefore + MillisecondsText(*row.better_handshake) + kFasterTimeAfter;
      }
    }
    lines.push_back({row.name, AddressText(row.address),
                     row.outcome.verified() ? MillisecondsText(*row.outcome.handshake)
                                            : ProbeFailureText(row.outcome),
                     std::move(faster)});
  }
  std::vector<std::size_t> widths(4, 0);
  for (const std::vector<Text>& cells : lines) {
    for (std::size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], Columns(cells[i]));
  }
  Text table = CheckSummary(rows);
  if (through_proxy) table += kSummarySeparator + Text(kThroughProxyNote);
  table += L"\r\n\r\n";
  for (const std::vector<Text>& cells : lines) table += TableLine(cells, widths);
  return table;
}

int CheckExitCode(std::span<const CheckRow> rows) {
  return !rows.empty() && EveryPairVerified(rows) ? kSuccessExitCode : kFailureExitCode;
}

}  // namespace hostwick
