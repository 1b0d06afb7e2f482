#include "daily/run_record.h"

#include <limits>

#include "daily/daily_task.h"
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

// `text` on one line: each CR, LF or tab a blank.
Text OneLine(TextView text) {
  Text line(text);
  for (wchar_t& c : line) {
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  return line;
}

void AppendField(Text& record, TextView key, TextView value) {
  if (!record.empty()) record += L"\r\n";
  record.append(key);
  record += L'=';
  record += OneLine(value);
}

// The decimal digits of `text` as a number no larger than `limit`; nullopt for anything else.
std::optional<long long> Decimal(TextView text, long long limit) {
  bool negative = false;
  if (!text.empty() && text.front() == L'-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  if (value > limit) return std::nullopt;
  return negative ? -value : value;
}

// "2027-01-04 09:00" as a time; nullopt for anything else, or for a date or time that is none.
std::optional<LocalTime> ParseTime(TextView text) {
  if (text.size() != 16 || text[4] != L'-' || text[7] != L'-' || text[10] != L' ' ||
      text[13] != L':') {
    return std::nullopt;
  }
  const auto part = [&](std::size_t at, std::size_t size) {
    return Decimal(text.substr(at, size), 9999);
  };
  const auto year = part(0, 4), month = part(5, 2), day = part(8, 2), hour = part(11, 2),
             minute = part(14, 2);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  return LocalTime{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day),
                   static_cast<int>(*hour), static_cast<int>(*minute)};
}

}  // namespace

Text RunRecordText(const AutomaticRun& run) {
  Text record;
  const LocalTime& t = run.time;
  AppendField(record, kTimeKey,
              DecimalText(t.year) + L"-" + TwoDigits(t.month) + L"-" + TwoDigits(t.day) + L" " +
                  TwoDigits(t.hour) + L":" + TwoDigits(t.minute));
  if (run.network) AppendField(record, kNetworkKey, *run.network);
  for (const EndWord& end : kEndWords) {
    if (end.end == run.end) AppendField(record, kEndKey, end.word);
  }
  AppendField(record, kVerifiedKey, DecimalText(run.verified_addresses));
  AppendField(record, kMovedKey, DecimalText(run.moved_names));
  AppendField(record, kWarningKey, run.warning ? L"1" : L"0");
  AppendField(record, kDetailKey, run.detail);
  AppendField(record, kNumberKey, DecimalText(run.failure_number));
  return record;
}

std::optional<AutomaticRun> ParseRunRecord(TextView text) {
  AutomaticRun run;
  bool has_time = false;
  bool has_end = false;
  constexpr long long kCountLimit = std::numeric_limits<int>::max();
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
      const std::optional<long long> count = Decimal(value, kCountLimit);
      if (!count || *count < 0) return std::nullopt;
      (key == kVerifiedKey ? run.verified_addresses : run.moved_names) =
          static_cast<std::size_t>(*count);
    } else if (key == kWarningKey) {
      if (value != L"0" && value != L"1") return std::nullopt;
      run.warning = value == L"1";
    } else if (key == kDetailKey) {
      run.detail = Text(value);
    } else if (key == kNumberKey) {
      const std::optional<long long> number = Decimal(value, 0xFFFFFFFFLL);
      if (!number || *number < std::numeric_limits<long>::min()) return std::nullopt;
      run.failure_number = static_cast<long>(*number);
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
