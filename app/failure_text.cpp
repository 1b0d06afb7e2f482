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
  Text said = words ? words(code) : Text();
  while (!said.empty() && (said.back() == L' ' || said.back() == L'\r' || said.back() == L'\n')) {
    said.pop_back();
  }
  if (!said.empty()) return said;
  for (const NetworkCodeReason& known : kNetworkCodeReasons) {
    if (known.code == code) return known.reason;
  }
  return {};
}

// The reason on a try's line: the program's own words for its own numbers and for an HTTP
// status, else the system's; the bare number when nobody has words for it. A try's number in
// 100-599 is the status its answer had: the download's tries fail with no Win32 code there.
Text ReasonOf(const Failure& failure, SystemWords words) {
  const long number = failure.number();
  for (const OwnAddressReason& own : kOwnAddressReasons) {
    if (own.number == number) return own.reason;
  }
  if (const wchar_t* sentence = OwnSentence(number)) return sentence;
  if (number >= 100 && number <= 599) return kHttpStatusReason + std::to_wstring(number);
  Text said = WordsOf(number, words);
  return said.empty() ? kErrorPrefix + std::to_wstring(number) : said;
}

// The sentence, then the lines under it.
std::vector<Text> Lines(const Failure& failure, SystemWords words) {
  std::vector<Text> lines;
  if (!failure.causes().empty()) {
    lines.push_back(kDownloadFailedSentence);
    for (const Failure& cause : failure.causes()) {
      lines.push_back(cause.subject() + kLineSeparator + ReasonOf(cause, words));
    }
    return lines;
  }
  if (const wchar_t* sentence = OwnSentence(failure.number())) {
    lines.push_back(sentence);
    return lines;
  }
  lines.push_back(kActionFailedSentence);
  const long number = failure.number();
  Text said = WordsOf(number, words);
  if (!failure.subject().empty()) {
    if (said.empty()) said = kErrorPrefix + std::to_wstring(number);
    said = failure.subject() + kLineSeparator + said;
  }
  if (!said.empty()) lines.push_back(std::move(said));
  return lines;
}

}  // namespace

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
