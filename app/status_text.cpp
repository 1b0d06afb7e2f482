#include "app/status_text.h"

#include <algorithm>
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
  if (result == kTaskStillRunning) return kLastRunStillRunning;
  return kLastRunFailedPrefix + ResultNumber(result);
}

// Appends what the proof measured on a line of its own: the verified addresses counted, a name
// and its handshake time; nothing when nothing verified.
void AppendMeasured(Text& text, const ProbeSummary& proof) {
  if (proof.verified_addresses == 0 || !proof.measured_handshake) return;
  text.append(L"\r\n").append(kMeasuredBefore).append(DecimalText(proof.verified_addresses))
      .append(kMeasuredAfter).append(proof.measured_name).append(L" ")
      .append(MillisecondsText(*proof.measured_handshake));
}

}  // namespace

OutcomeMessage OutcomeMessageOf(const CommandOutcome& outcome) {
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
  OutcomeMessage message{kUpdatedBut, true};
  if (outcome.refresh && outcome.refresh->unchanged() && outcome.proof) {
    // The re-proof kept the block: every page name's pin verified.
    message = {kRefreshUnchangedMessage, false};
    AppendMeasured(message.text, *outcome.proof);
  } else if (!outcome.proof) {
    message.text += kProofFailedBefore + DecimalText(outcome.proof_failure_number) +
                    kProofFailedAfter;
  } else if (outcome.proof->verdict == ProbeVerdict::kNoDirectConnection) {
    message.text += kNoDirectConnectionText;
  } else if (outcome.proof->verdict == ProbeVerdict::kPageNamesFailed) {
    message.text += L" " + JoinedNames(outcome.proof->failed_page_names) + kPageNamesFailedAfter;
  } else {
    message = {kSuccessMessage, false};
    // What was measured, so that the success says something concrete.
    AppendMeasured(message.text, *outcome.proof);
  }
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

Text OutcomeText(const CommandOutcome& outcome) { return OutcomeMessageOf(outcome).text; }

Text OutcomeConsoleText(const CommandOutcome& outcome, SystemWords words) {
  Text text = OutcomeText(outcome);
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
  std::vector<Text> unverified = outcome.proof->failed_page_names;
  unverified.insert(unverified.end(), outcome.proof->unverified_names.begin(),
                    outcome.proof->unverified_names.end());
  if (!unverified.empty()) {
    text += L"\r\n" + Text(kUnverifiedBefore) + DecimalText(unverified.size()) +
            kUnverifiedAfter + JoinedNames(unverified);
  }
  return text;
}

Text DailyUpdateSwitchedText(bool on) {
  return on ? kDailyUpdateOnMessage : kDailyUpdateOffMessage;
}

Text DailyUpdateMenuText(const DailyUpdateState& state) {
  Text text(kDailyUpdateMenuLabel);
  if (!state.on || !state.last_run) return text;
  const LocalTime& time = state.last_run->time;
  text += kLastRunBefore;
  text += TwoDigits(time.month) + L"-" + TwoDigits(time.day) + L" " + TwoDigits(time.hour) +
          L":" + TwoDigits(time.minute) + L" " + RunOutcome(state.last_run->result);
  text += kLastRunAfter;
  return text;
}

}  // namespace hostwick
