#include "app/status_text.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "app/proof_texts.h"
#include "app/texts.h"
#include "daily/daily_task.h"

namespace hostwick {
namespace {

// Exit codes and Win32 errors read best in decimal, HRESULTs in hexadecimal.
Text ResultNumber(long result) {
  if (result >= 0 && result < 0x10000) return DecimalText(result);
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  const unsigned long bits = static_cast<unsigned long>(result) & 0xFFFFFFFFul;
  Text number = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) number.push_back(kHex[(bits >> shift) & 0xF]);
  return number;
}

Text RunOutcome(long result) {
  if (result == 0) return kLastRunSucceeded;
  // Tested before the fallback, which would report a run in progress as failed.
  if (result == kTaskStillRunning) return kLastRunStillRunning;
  return kLastRunFailedPrefix + ResultNumber(result);
}

// Where a message is read: the window names its button and menu item, the console the switches.
enum class Reader { kWindow, kConsole };

// The success's second line: the measured name's move in before → after form when the proof
// moved it, else how many addresses verified and its time; then how many names moved, if any.
Text MeasuredLine(const ProbeSummary& proof, std::span<const NameChange> changes) {
  Text line;
  const auto moved = std::find_if(changes.begin(), changes.end(), [&](const NameChange& change) {
    return change.name == proof.measured_name;
  });
  if (moved != changes.end()) {
    line = moved->name + L" " + ProbeTimeOrFailureText(moved->old_outcome) + kChangedTo +
           MillisecondsText(moved->new_handshake);
  } else {
    line = kMeasuredBefore + DecimalText(proof.verified_addresses) + kMeasuredAfter +
           proof.measured_name + L" " + MillisecondsText(*proof.measured_handshake);
  }
  if (!changes.empty()) line += kMovedBefore + DecimalText(changes.size()) + kMovedAfter;
  return line;
}

OutcomeMessage MessageFor(const CommandOutcome& outcome, Reader reader) {
  switch (outcome.command) {
    case HostsCommand::kRestore:
      return {kRestoredMessage};
    case HostsCommand::kRemoveBlock:
      return {kRemovedMessage};
    case HostsCommand::kUpdate:
    case HostsCommand::kCheck:
    case HostsCommand::kRefresh:
      break;
  }
  const bool console = reader == Reader::kConsole;
  OutcomeMessage message{kUpdatedBut, true};
  // A warning names what to do next on its second line.
  Text next_step;
  if (outcome.refresh && outcome.refresh->unchanged() && outcome.proof) {
    // The re-proof kept the block: every page name's pin verified.
    message = {kRefreshUnchangedMessage, false};
    if (outcome.proof->verified_addresses != 0 && outcome.proof->measured_handshake) {
      message.text.append(L"\r\n").append(MeasuredLine(*outcome.proof, outcome.changes));
    }
  } else if (!outcome.proof) {
    message.text += kProofFailedBefore + FailureNumberText(outcome.proof_failure_number) +
                    kProofFailedAfter;
    next_step = console ? kProofFailedConsoleNextStep : kProofFailedNextStep;
  } else if (outcome.proof->verdict == ProbeVerdict::kNoDirectConnection) {
    message.text += kNoDirectConnectionText;
    next_step = kNoDirectConnectionNextStep;
  } else if (outcome.proof->verdict == ProbeVerdict::kPageNamesFailed) {
    message.text += L" " + JoinedNames(outcome.proof->failed_page_names) + kPageNamesFailedAfter;
    next_step = console ? kUnreachableConsoleNextStep : kUnreachableNextStep;
  } else {
    message = {kSuccessMessage, false};
    // What was measured, so that the success says something concrete.
    if (outcome.proof->verified_addresses != 0 && outcome.proof->measured_handshake) {
      message.text.append(L"\r\n").append(MeasuredLine(*outcome.proof, outcome.changes));
    }
  }
  if (!next_step.empty()) message.text.append(L"\r\n").append(next_step);
  if (outcome.left_out != 0) {
    message.text.append(L"\r\n").append(kLeftOutBefore).append(DecimalText(outcome.left_out))
        .append(kLeftOutAfter);
  }
  // The pins still serve the programs that connect directly; the browser's way is the proxy's.
  // Right under the first line, since the window's label shows two.
  if (outcome.through_proxy) {
    message.text.insert(std::min(message.text.find(L"\r\n"), message.text.size()),
                        L"\r\n" + Text(kThroughProxyNote));
  }
  return message;
}

}  // namespace

OutcomeMessage OutcomeMessageOf(const CommandOutcome& outcome) {
  return MessageFor(outcome, Reader::kWindow);
}

Text OutcomeText(const CommandOutcome& outcome) { return OutcomeMessageOf(outcome).text; }

Text OutcomeConsoleText(const CommandOutcome& outcome, SystemWords words) {
  Text text = MessageFor(outcome, Reader::kConsole).text;
  if (outcome.command != HostsCommand::kUpdate && outcome.command != HostsCommand::kRefresh) {
    return text;
  }
  if (!outcome.proof) {
    // The system's words for the number: the outcome carries no lower layer's sentence.
    const Text said = outcome.proof_failure_number != 0
                          ? SystemWordsOf(outcome.proof_failure_number, words)
                          : Text();
    if (!said.empty()) text += L"\r\n" + said;
    return text;
  }
  const std::vector<Text>& pages = outcome.proof->failed_page_names;
  const std::vector<Text>& others = outcome.proof->unverified_names;
  const std::size_t count = pages.size() + others.size();
  if (count != 0) {
    std::vector<Text> named(pages.begin(),
                            pages.begin() + std::min(pages.size(), kUnverifiedNamesNamed));
    named.insert(named.end(), others.begin(),
                 others.begin() + std::min(others.size(), kUnverifiedNamesNamed - named.size()));
    text += L"\r\n" + Text(kUnverifiedBefore) + DecimalText(count) + kUnverifiedAfter +
            JoinedNames(named);
    if (named.size() < count) {
      text += kUnverifiedMoreBefore + DecimalText(count) + kUnverifiedMoreAfter;
    }
  }
  // What the window's 查看更改 shows, after a blank line.
  if (!outcome.changes.empty()) {
    text += L"\r\n\r\n" + ResultTableText(ChangeTable(outcome.changes));
    text.resize(text.size() - 2);  // the table's last line break: the console adds its own
  }
  return text;
}

Text DailyUpdateSwitchedText(bool on) {
  return on ? kDailyUpdateOnMessage : kDailyUpdateOffMessage;
}

Text DailyUpdateMenuText(const DailyUpdateState& state) {
  Text text(kDailyUpdateMenuLabel);
  // While the daily update is off, a known last run is not shown.
  if (!state.on || !state.last_run) return text;
  const LocalTime& time = state.last_run->time;
  text += kLastRunBefore;
  text += TwoDigits(time.month) + L"-" + TwoDigits(time.day) + L" " + TwoDigits(time.hour) +
          L":" + TwoDigits(time.minute) + L" " + RunOutcome(state.last_run->result);
  text += kLastRunAfter;
  return text;
}

}  // namespace hostwick
