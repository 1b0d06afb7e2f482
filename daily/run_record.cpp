#include "daily/run_record.h"

#include <limits>
#include <utility>

#include "platform/failure.h"

namespace hostwick {
namespace {

// The record's keys, in the order RunRecordText writes them.
constexpr TextView kTimeKey = L"time";
constexpr TextView kNetworkKey = L"network";
constexpr TextView kEndKey = L"end";
constexpr TextView kVerifiedKey = L"verified";
constexpr TextView kMovedKey = L"moved";
constexpr TextView kWarningKey = L"warning";
constexpr TextView kDetailKey = L"detail";
constexpr TextView kNumberKey = L"number";

// Each end's word in the record.
struct EndWord {
  AutomaticRunEnd end;
  TextView word;
};
constexpr EndWord kEndWords[] = {
    {AutomaticRunEnd::kUnchanged, L"unchanged"},
    {AutomaticRunEnd::kUpdated, L"updated"},
    {AutomaticRunEnd::kFailed, L"failed"},
};

// Appends "key=value" on a line of its own, each CR, LF or tab of `value` a blank.
void AppendField(Text& record, TextView key, TextView value) {
  if (!record.empty()) record.append(L"\r\n");
  record.append(key).push_back(L'=');
  for (const wchar_t c : value) {
    record.push_back(c == L'\r' || c == L'\n' || c == L'\t' ? L' ' : c);
  }
}

// Appends `value` in decimal with at least `width` digits.
void AppendDigits(Text& text, unsigned long long value, std::size_t width) {
  wchar_t digits[24];
  std::size_t size = 0;
  do {
    digits[size++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0 || size < width);
  while (size != 0) text.push_back(digits[--size]);
}

// The decimal digits of `text` (at least one, at most 18) as a number no larger than `limit`;
// nullopt for anything else.
std::optional<unsigned long long> Digits(TextView text, unsigned long long limit) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  unsigned long long value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long long>(c - L'0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

// "2027-01-04 09:00" as a time; nullopt for anything else, or for a date or time that is none.
std::optional<LocalTime> ParseTime(TextView text) {
  if (text.size() != 16 || text[4] != L'-' || text[7] != L'-' || text[10] != L' ' ||
      text[13] != L':') {
    return std::nullopt;
  }
  // Each part's place, size and range.
  struct Part {
    std::size_t at, size;
    unsigned long long low, high;
  };
  constexpr Part kParts[] = {{0, 4, 0, 9999}, {5, 2, 1, 12}, {8, 2, 1, 31}, {11, 2, 0, 23},
                             {14, 2, 0, 59}};
  int parts[5] = {};
  for (int i = 0; i < 5; ++i) {
    const std::optional<unsigned long long> part =
        Digits(text.substr(kParts[i].at, kParts[i].size), kParts[i].high);
    if (!part || *part < kParts[i].low) return std::nullopt;
    parts[i] = static_cast<int>(*part);
  }
  return LocalTime{parts[0], parts[1], parts[2], parts[3], parts[4]};
}

}  // namespace

Text RunRecordText(const AutomaticRun& run) {
  const LocalTime& t = run.time;
  Text time;
  AppendDigits(time, static_cast<unsigned long long>(t.year), 4);
  for (const auto& [before, value] : {std::pair{L'-', t.month}, std::pair{L'-', t.day},
                                      std::pair{L' ', t.hour}, std::pair{L':', t.minute}}) {
    time.push_back(before);
    AppendDigits(time, static_cast<unsigned long long>(value), 2);
  }
  Text record;
  AppendField(record, kTimeKey, time);
  if (run.network) AppendField(record, kNetworkKey, *run.network);
  for (const EndWord& end : kEndWords) {
    if (end.end == run.end) AppendField(record, kEndKey, end.word);
  }
  const std::pair<TextView, unsigned long long> counts[] = {
      {kVerifiedKey, run.verified_addresses},
      {kMovedKey, run.moved_names},
      {kWarningKey, run.warning ? 1 : 0},
  };
  for (const auto& [key, count] : counts) {
    Text digits;
    AppendDigits(digits, count, 1);
    AppendField(record, key, digits);
  }
  AppendField(record, kDetailKey, run.detail);
  AppendField(record, kNumberKey, DecimalText(run.failure_number));
  return record;
}

std::optional<AutomaticRun> ParseRunRecord(TextView text) {
  AutomaticRun run;
  bool has_time = false;
  bool has_end = false;
  constexpr unsigned long long kCountLimit = std::numeric_limits<int>::max();
  while (!text.empty()) {
    const std::size_t end_of_line = text.find(L"\r\n");
    const TextView line = text.substr(0, end_of_line);
    text = end_of_line == TextView::npos ? TextView() : text.substr(end_of_line + 2);
    const std::size_t equals = line.find(L'=');
    if (equals == TextView::npos) return std::nullopt;
    const TextView key = line.substr(0, equals);
    const TextView value = line.substr(equals + 1);
    if (key == kTimeKey) {
      const std::optional<LocalTime> time = ParseTime(value);
      if (!time) return std::nullopt;
      run.time = *time;
      has_time = true;
    } else if (key == kNetworkKey) {
      run.network = Text(value);
    } else if (key == kEndKey) {
      has_end = false;
      for (const EndWord& end : kEndWords) {
        if (end.word == value) {
          run.end = end.end;
          has_end = true;
        }
      }
      if (!has_end) return std::nullopt;
    } else if (key == kVerifiedKey || key == kMovedKey) {
      const std::optional<unsigned long long> count = Digits(value, kCountLimit);
      if (!count) return std::nullopt;
      (key == kVerifiedKey ? run.verified_addresses : run.moved_names) =
          static_cast<std::size_t>(*count);
    } else if (key == kWarningKey) {
      if (value != L"0" && value != L"1") return std::nullopt;
      run.warning = value == L"1";
    } else if (key == kDetailKey) {
      run.detail = Text(value);
    } else if (key == kNumberKey) {
      // Signed, as a long holds it (an HRESULT is negative where a long has 32 bits).
      const bool negative = value.starts_with(L'-');
      const std::optional<unsigned long long> number =
          Digits(value.substr(negative ? 1 : 0),
                 static_cast<unsigned long long>(std::numeric_limits<long>::max()));
      if (!number) return std::nullopt;
      run.failure_number = negative ? -static_cast<long>(*number) : static_cast<long>(*number);
    }
  }
  if (!has_time || !has_end) return std::nullopt;
  return run;
}

void WriteLastAutomaticRun(RecordStore& store, const AutomaticRun& run) {
  store.Write(RunRecordText(run));
}

std::optional<AutomaticRun> ReadLastAutomaticRun(RecordStore& store) noexcept {
  try {
    const std::optional<Text> text = store.Read();
    if (!text) return std::nullopt;
    return ParseRunRecord(*text);
  } catch (...) {
    // A record that cannot be read shows as none: the window still opens.
    return std::nullopt;
  }
}

}  // namespace hostwick
