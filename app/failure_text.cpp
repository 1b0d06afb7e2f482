#include "app/failure_text.h"

#include <string>
#include <vector>

#include "app/texts.h"

namespace hostwick {
namespace {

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

// The reason of a failure: the program's own words for its own numbers and for an HTTP status,
// else the system's, the bare number when nobody has words for it; after what it concerns.
Text ReasonOf(const Failure& failure, SystemWords words) {
  const long number = failure.number();
  Text said;
  for (const OwnAddressReason& own : kOwnAddressReasons) {
    if (own.number == number) said = own.reason;
  }
  if (said.empty()) {
    if (const wchar_t* sentence = OwnSentence(number)) said = sentence;
  }
  if (said.empty() && failure.http_status()) said = kHttpStatusReason + std::to_wstring(number);
  if (said.empty()) said = WordsOf(number, words);
  if (said.empty()) said = kErrorPrefix + std::to_wstring(number);
  return failure.subject().empty() ? said : failure.subject() + kLineSeparator + said;
}

// The sentence, then the lines under it.
std::vector<Text> Lines(const Failure& failure, SystemWords words) {
  std::vector<Text> lines;
  if (!failure.causes().empty()) {
    lines.push_back(kDownloadFailedSentence);
    for (const Failure& cause : failure.causes()) lines.push_back(ReasonOf(cause, words));
    return lines;
  }
  if (const wchar_t* sentence = OwnSentence(failure.number())) {
    lines.push_back(sentence);
    return lines;
  }
  lines.push_back(kActionFailedSentence);
  // The number stands above already; a line of it alone would say nothing more.
  if (failure.http_status() || !failure.subject().empty() ||
      !WordsOf(failure.number(), words).empty()) {
    lines.push_back(ReasonOf(failure, words));
  }
  return lines;
}

}  // namespace

Text SystemWordsOf(long code, SystemWords words) {
  Text said = words ? words(code) : Text();
  while (!said.empty() && (said.back() == L' ' || said.back() == L'\r' || said.back() == L'\n')) {
    said.pop_back();
  }
  return said;
}

Text FailureReportText(const Failure& failure, SystemWords words) {
  Text text = kErrorPrefix + std::to_wstring(failure.number()) + L"\r\n";
  for (const Text& line : Lines(failure, words)) text += L"\r\n" + line;
  return text;
}

Text FailureLine(const Failure& failure, SystemWords words) {
  Text line = kErrorPrefix + std::to_wstring(failure.number()) + kLineSeparator;
  bool first = true;
  for (Text part : Lines(failure, words)) {
    // The system's words may hold line breaks of their own; the console gets one line.
    for (wchar_t& c : part) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    if (!first) line += L' ';
    line += part;
    first = false;
  }
  // Blanks doubled where a break stood go.
  Text joined;
  for (wchar_t c : line) {
    if (c == L' ' && !joined.empty() && joined.back() == L' ') continue;
    joined += c;
  }
  joined.erase(joined.find_last_not_of(L' ') + 1);
  return joined;
}

}  // namespace hostwick
