#include "app/failure_text.h"

#include <string>
#include <utility>
#include <vector>

#include "app/texts.h"
#include "hosts/constants.h"
#include "net/internet_error_numbers.h"

namespace hostwick {
namespace {

// Win32's codes for a file that another program holds or that may not be written.
constexpr long kAccessDenied = 5;        // ERROR_ACCESS_DENIED, also a read-only file
constexpr long kSharingViolation = 32;   // ERROR_SHARING_VIOLATION
constexpr long kLockViolation = 33;      // ERROR_LOCK_VIOLATION

// The console's line stays about this long: one line of a wide console, two of a narrow one.
constexpr std::size_t kConsoleLineLength = 160;

const wchar_t* OwnSentence(long number) {
  for (const OwnFailureSentence& own : kOwnFailureSentences) {
    if (own.number == number) return own.sentence;
  }
  return nullptr;
}

// What the report says of `code` where the program did not give it: the system's words, or
// for a WinINet code without them the program's own; empty when neither knows it.
Text WordsOf(long code, SystemWords words) {
  Text said = SystemWordsOf(code, words);
  if (!said.empty()) return said;
  for (const NetworkCodeReason& known : kNetworkCodeReasons) {
    if (known.code == code) return known.reason;
  }
  return {};
}

// The reason of a failure without what it concerns: the program's own words for its own
// numbers and for an HTTP status, else the system's, the bare number when nobody has words.
Text BareReasonOf(const Failure& failure, SystemWords words) {
  const long number = failure.number();
  for (const OwnAddressReason& own : kOwnAddressReasons) {
    if (own.number == number) return own.reason;
  }
  if (const wchar_t* sentence = OwnSentence(number)) return sentence;
  if (failure.http_status()) return kHttpStatusReason + DecimalText(number);
  Text said = WordsOf(number, words);
  if (said.empty()) said = kErrorPrefix + DecimalText(number);
  return said;
}

// The reason after what it concerns, when the failure names it.
Text ReasonOf(const Failure& failure, SystemWords words) {
  const Text said = BareReasonOf(failure, words);
  return failure.subject().empty() ? said : failure.subject() + kLineSeparator + said;
}

// Whether a try failed the way a network that lets nothing through fails: no name resolves,
// no connection is made or kept, nothing answers in time.
bool IsNetworkFailure(const Failure& failure) {
  switch (failure.http_status() ? 0 : failure.number()) {
    case kInternetTimeout:
    case kInternetNameNotResolved:
    case kInternetCannotConnect:
    case kInternetConnectionAborted:
    case kInternetConnectionReset:
    case kNoAnswerInTime:
      return true;
    default:
      return false;
  }
}

// Whether `subject` is the full path ("C:\\..." or "\\\\server\\...") of the hosts file or of a
// file beside it named after it (its backup, its new copy): what the refusal's sentence and
// remedy speak of. Any other file (the daily copy's program file, read, not written) is not.
bool IsHostsFilePath(const Text& subject) {
  const bool drive = subject.size() > 3 && subject[1] == L':' && subject[2] == L'\\';
  if (!drive && !subject.starts_with(L"\\\\")) return false;
  const TextView name = TextView(subject).substr(subject.find_last_of(L'\\') + 1);
  return EqualsIgnoringAsciiCase(name, HostsFileName) ||
         (name.size() > HostsFileName.size() && name[HostsFileName.size()] == L'.' &&
          EqualsIgnoringAsciiCase(name.substr(0, HostsFileName.size()), HostsFileName));
}

// Whether the failure is the hosts file (or a file beside it) that the program may not write,
// or that another program holds: a read-only hosts file, or one that security software guards.
bool IsFileRefused(const Failure& failure) {
  const long number = failure.number();
  const bool refused =
      number == kAccessDenied || number == kSharingViolation || number == kLockViolation;
  return refused && !failure.http_status() && failure.causes().empty() &&
         IsHostsFilePath(failure.subject());
}

// A report's parts: what happened, what to do (may be empty), the details.
struct ReportParts {
  Text sentence;
  Text next_step;
  std::vector<Text> details;
};

// The download's details: one line per reason, in the order the tries were made, with the host
// when one address gave it, else how many did.
std::vector<Text> TriesByReason(const Failure& failure, SystemWords words) {
  // Each reason in the order it first came, the host that gave it first, and how many did.
  std::vector<Text> reasons;
  std::vector<Text> first_hosts;
  std::vector<std::size_t> counts;
  for (const Failure& cause : failure.causes()) {
    // The host stands first among what a try concerns; what follows it (a library the try
    // needed, say) belongs to the reason.
    const Text& subject = cause.subject();
    const std::size_t separator = subject.find(kLineSeparator);
    Text reason = BareReasonOf(cause, words);
    if (separator != Text::npos) {
      reason = subject.substr(separator + std::char_traits<wchar_t>::length(kLineSeparator)) +
               kLineSeparator + reason;
    }
    std::size_t same = 0;
    while (same < reasons.size() && reasons[same] != reason) ++same;
    if (same == reasons.size()) {
      reasons.push_back(std::move(reason));
      first_hosts.push_back(subject.substr(0, separator));
      counts.push_back(0);
    }
    ++counts[same];
  }
  std::vector<Text> lines;
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    const Text who = counts[i] == 1 ? first_hosts[i]
                                    : DecimalText(counts[i]) + kAddressesCountedAfter;
    lines.push_back(who.empty() ? reasons[i] : who + kLineSeparator + reasons[i]);
  }
  return lines;
}

ReportParts PartsOf(const Failure& failure, SystemWords words) {
  ReportParts parts;
  if (!failure.causes().empty()) {
    parts.sentence = kDownloadFailedSentence;
    bool every_try_network = true;
    for (const Failure& cause : failure.causes()) {
      every_try_network = every_try_network && IsNetworkFailure(cause);
    }
    if (every_try_network) parts.next_step = kNetworkNextStep;
    parts.details = TriesByReason(failure, words);
    return parts;
  }
  if (failure.number() == kProgramFileReplaced) {
    parts.sentence = kProgramReplacedBefore + failure.subject() + kProgramReplacedAfter;
    return parts;
  }
  if (IsFileRefused(failure)) {
    parts.sentence = kFileRefusedBefore + failure.subject();
    parts.next_step = kFileRefusedNextStep;
    if (Text said = WordsOf(failure.number(), words); !said.empty()) parts.details.push_back(said);
    return parts;
  }
  if (const wchar_t* sentence = OwnSentence(failure.number())) {
    parts.sentence = sentence;
    return parts;
  }
  parts.sentence = kActionFailedSentence;
  // The number stands below already; a line of it alone would say nothing more.
  if (failure.http_status() || !failure.subject().empty() ||
      !WordsOf(failure.number(), words).empty()) {
    parts.details.push_back(ReasonOf(failure, words));
  }
  return parts;
}

Text NumberText(const Failure& failure) {
  return kNumberBefore + FailureNumberText(failure.number()) + kNumberAfter;
}

// `text` on one line: its line breaks become blanks, doubled blanks go.
Text OnOneLine(const Text& text) {
  Text line;
  for (wchar_t c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
    if (c == L' ' && (line.empty() || line.back() == L' ')) continue;
    line += c;
  }
  while (!line.empty() && line.back() == L' ') line.pop_back();
  return line;
}

}  // namespace

Text SystemWordsOf(long code, SystemWords words) {
  Text said = words ? words(code) : Text();
  while (!said.empty() && (said.back() == L' ' || said.back() == L'\r' || said.back() == L'\n')) {
    said.pop_back();
  }
  return said;
}

Text FailureNumberText(long number) {
  // Bit 29 alone of the top three: a system code has neither it nor the sign bit, an HRESULT
  // that failed has the sign bit.
  constexpr long kOwnBit = 0x20000000;
  if (number > 0 && (number & ~(kOwnBit - 1)) == kOwnBit) {
    return kOwnNumberPrefix + DecimalText(number - kOwnBit);
  }
  return DecimalText(number);
}

std::optional<Text> NothingToDoText(const Failure& failure) {
  if (failure.http_status()) return std::nullopt;
  switch (failure.number()) {
    case kNoBackup:
      return Text(kNothingToRestoreMessage);
    case kNoBlock:
      return Text(kNothingToRemoveMessage);
    default:
      return std::nullopt;
  }
}

Text FailureReportText(const Failure& failure, SystemWords words) {
  const ReportParts parts = PartsOf(failure, words);
  Text text = parts.sentence;
  if (!parts.next_step.empty()) text += L"\r\n" + parts.next_step;
  if (!parts.details.empty()) text += L"\r\n";
  for (const Text& detail : parts.details) text += L"\r\n" + detail;
  return text + L"\r\n\r\n" + NumberText(failure);
}

Text FailureLine(const Failure& failure, SystemWords words) {
  const ReportParts parts = PartsOf(failure, words);
  const Text number = L" " + NumberText(failure);
  Text line = OnOneLine(parts.sentence);
  if (!parts.next_step.empty()) line += L" " + parts.next_step;
  // The details as far as they fit; the sentence, the next step and the number always stand.
  for (const Text& detail : parts.details) {
    const Text part = L" " + OnOneLine(detail);
    if (line.size() + part.size() + number.size() > kConsoleLineLength) {
      line += Text(L" ") + kMoreDetails;
      break;
    }
    line += part;
  }
  return line + number;
}

}  // namespace hostwick
