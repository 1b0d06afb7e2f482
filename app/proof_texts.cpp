#include "app/proof_texts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/failure_text.h"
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

// The summary line: how many names failed at every address and how many at some, and whether
// the update would switch any; or that all verified. Names are counted, not rows: the rows of
// a name come one after another (CheckRows), and one name may have a dozen.
Text CheckSummary(std::span<const CheckRow> rows, CheckTableFor shown_in) {
  std::size_t names = 0;
  std::size_t failed = 0;
  std::size_t partly_failed = 0;
  bool faster = false;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first;
    std::size_t verified = 0;
    for (; end < rows.size() && rows[end].name == rows[first].name; ++end) {
      if (rows[end].outcome.verified()) ++verified;
      faster = faster || rows[end].better.has_value();
    }
    ++names;
    if (verified == 0) {
      ++failed;
    } else if (verified < end - first) {
      ++partly_failed;
    }
    first = end;
  }
  Text summary;
  const auto add = [&summary](const Text& part) {
    if (!summary.empty()) summary += kSummarySeparator;
    summary += part;
  };
  if (failed != 0) add(DecimalText(failed) + kCheckFailedAfter);
  if (partly_failed != 0) add(DecimalText(partly_failed) + kCheckPartlyFailedAfter);
  if (faster) add(shown_in == CheckTableFor::kConsole ? kCheckWouldSwitchConsole : kCheckWouldSwitch);
  if (summary.empty()) summary = kCheckAllBefore + DecimalText(names) + kCheckAllAfter;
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
    // Tests the joined text, not the position, so empty names at the front bring no separator.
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
  return kProbeFailedBefore + FailureNumberText(outcome.number) + kProbeFailedAfter;
}

Text ProbeResultText(const ProbeOutcome& outcome) {
  return outcome.verified() ? Text(kProbeVerified) : ProbeFailureText(outcome);
}

Text ProbeTimeOrFailureText(const ProbeOutcome& outcome) {
  return outcome.verified() ? MillisecondsText(*outcome.handshake) : ProbeFailureText(outcome);
}

ResultTable CheckTable(std::span<const CheckRow> rows, CheckTableFor shown_in,
                       bool through_proxy) {
  Text summary = rows.empty() ? Text(kCheckWithoutBlock) : CheckSummary(rows, shown_in);
  if (through_proxy) summary += kSummarySeparator + Text(kThroughProxyNote);
  ResultTable table{std::move(summary),
                    {kCheckNameHeader, kCheckAddressHeader, kCheckResultHeader, kCheckTimeHeader,
                     kCheckFasterHeader},
                    {}};
  for (const CheckRow& row : rows) {
    Text faster;
    if (row.better) {
      faster = AddressText(*row.better);
      if (row.better_handshake) {
        faster += kFasterTimeBefore + MillisecondsText(*row.better_handshake) + kFasterTimeAfter;
      }
    }
    table.rows.push_back({row.name, AddressText(row.address), ProbeResultText(row.outcome),
                          row.outcome.verified() ? MillisecondsText(*row.outcome.handshake) : Text(),
                          std::move(faster)});
  }
  return table;
}

bool CheckFoundWork(std::span<const CheckRow> rows) {
  return std::any_of(rows.begin(), rows.end(), [](const CheckRow& row) {
    return !row.outcome.verified() || row.better.has_value();
  });
}

ResultTable ChangeTable(std::span<const NameChange> changes) {
  ResultTable table{{},
                    {kCheckNameHeader, kChangeOldAddressHeader, kChangeOldResultHeader,
                     kChangeNewAddressHeader, kCheckTimeHeader},
                    {}};
  for (const NameChange& change : changes) {
    table.rows.push_back({change.name, AddressText(change.old_address),
                          ProbeTimeOrFailureText(change.old_outcome),
                          AddressText(change.new_address), MillisecondsText(change.new_handshake)});
  }
  return table;
}

Text ResultTableText(const ResultTable& table) {
  Text text;
  if (!table.summary.empty()) {
    text = table.summary + L"\r\n";
    if (!table.rows.empty()) text += L"\r\n";
  }
  if (table.rows.empty()) return text;
  std::vector<std::size_t> widths(table.headers.size(), 0);
  const auto widen = [&](const std::vector<Text>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], Columns(cells[i]));
    }
  };
  widen(table.headers);
  for (const std::vector<Text>& cells : table.rows) widen(cells);
  text += TableLine(table.headers, widths);
  for (const std::vector<Text>& cells : table.rows) text += TableLine(cells, widths);
  return text;
}

Text CheckTableText(std::span<const CheckRow> rows, CheckTableFor shown_in, bool through_proxy) {
  return ResultTableText(CheckTable(rows, shown_in, through_proxy));
}

int CheckExitCode(std::span<const CheckRow> rows) {
  return !rows.empty() && EveryPairVerified(rows) ? kSuccessExitCode : kFailureExitCode;
}

}  // namespace hostwick
