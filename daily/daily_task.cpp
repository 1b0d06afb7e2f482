/*
 * Builds the daily task's definition by filling a fixed XML template, and reads definitions back
 * to tell what they run and when they start. Values are escaped on the way in; on the way out
 * ParseXml takes the XML apart and surrounding blanks are trimmed before anything is compared or
 * converted. Each reader parses the text it is given afresh, so no state passes from one call to
 * the next.
 */
#include "daily/daily_task.h"

#include <cwctype>
#include <string>

#include "daily/xml_reader.h"
#include "platform/failure.h"

namespace hostwick {

// Pads on the left and never cuts: 5 gives "05", 12 stays "12" and 123 stays "123".
Text TwoDigits(int value) {
  Text digits = DecimalText(value);
  if (digits.size() < 2) digits.insert(0, 1, L'0');
  return digits;
}

namespace {

// The local time as the Task Scheduler's start boundary: without a time zone, so that the run
// follows the clock when daylight saving time or the zone changes.
Text StartBoundary(const LocalTime& time) {
  // DailyStartOf reads the boundary by fixed columns, so the year needs its four digits to keep
  // the month at offset 5: 987 becomes "0987".
  Text year = DecimalText(time.year);
  while (year.size() < 4) year.insert(0, 1, L'0');
  return year + L"-" + TwoDigits(time.month) + L"-" + TwoDigits(time.day) + L"T" +
         TwoDigits(time.hour) + L":" + TwoDigits(time.minute) + L":00";
}

// The result is a view into the same characters, so it must not outlive the text behind `text`.
// Text that is all blanks is emptied by the first loop, and the second then has nothing to do.
TextView Trimmed(TextView text) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  return text;
}

// Takes off one pair of quotes at most. A single quote character is both front and back, so
// without the size test `size() - 2` would wrap around.
TextView Unquoted(TextView text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// Compares character by character, with '/' equal to '\' and letter case ignored. Nothing is
// resolved on the disk, so a relative path never equals the full one. The length test also keeps
// `b[i]` in range.
bool SamePath(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const wchar_t x = a[i] == L'/' ? L'\\' : a[i];
    const wchar_t y = b[i] == L'/' ? L'\\' : b[i];
    if (std::towupper(x) != std::towupper(y)) return false;
  }
  return true;
}

// The definition, with $START$, $USER$, $PROGRAM$ and $ARGUMENTS$ for what is filled in. The
// network trigger's subscription is an event query of its own, written escaped: the
// NetworkProfile log's event 10000, which Windows writes each time the computer has connected
// to a network (a cable, a Wi-Fi, a VPN).
// Kept as narrow text: it is ASCII, and so takes half the room in the program.
constexpr char kTaskTemplate[] = R"(<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <RegistrationInfo>
    <Author>Hostwick</Author>
    <Description>Re-proves GitHub's addresses in the hosts file every day, at logon and when the computer connects to a network, and updates them when one has stopped working.</Description>
  </RegistrationInfo>
  <Triggers>
    <CalendarTrigger>
      <StartBoundary>$START$</StartBoundary>
      <Enabled>true</Enabled>
      <ScheduleByDay>
        <DaysInterval>1</DaysInterval>
      </ScheduleByDay>
    </CalendarTrigger>
    <LogonTrigger>
      <Enabled>true</Enabled>
      <UserId>$USER$</UserId>
      <Delay>PT1M</Delay>
    </LogonTrigger>
    <EventTrigger>
      <Enabled>true</Enabled>
      <Subscription>&lt;QueryList&gt;&lt;Query Id="0" Path="Microsoft-Windows-NetworkProfile/Operational"&gt;&lt;Select Path="Microsoft-Windows-NetworkProfile/Operational"&gt;*[System[Provider[@Name='Microsoft-Windows-NetworkProfile'] and EventID=10000]]&lt;/Select&gt;&lt;/Query&gt;&lt;/QueryList&gt;</Subscription>
      <Delay>PT10S</Delay>
    </EventTrigger>
  </Triggers>
  <Principals>
    <Principal id="Author">
      <UserId>$USER$</UserId>
      <LogonType>InteractiveToken</LogonType>
      <RunLevel>HighestAvailable</RunLevel>
    </Principal>
  </Principals>
  <Settings>
    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>
    <StartWhenAvailable>true</StartWhenAvailable>
    <RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>
    <ExecutionTimeLimit>PT5M</ExecutionTimeLimit>
    <RunOnlyIfIdle>false</RunOnlyIfIdle>
    <IdleSettings>
      <StopOnIdleEnd>false</StopOnIdleEnd>
      <RestartOnIdle>false</RestartOnIdle>
    </IdleSettings>
    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>
    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>
    <AllowStartOnDemand>true</AllowStartOnDemand>
    <Enabled>true</Enabled>
  </Settings>
  <Actions Context="Author">
    <Exec>
      <Command>$PROGRAM$</Command>
      <Arguments>$ARGUMENTS$</Arguments>
    </Exec>
  </Actions>
</Task>
)";

}  // namespace

// Goes through the template once and appends each value without scanning it again, so a '$' inside
// a path or an argument is copied as it is.
Text DailyTaskXml(const DailyTaskDetails& details) {
  // The start is made of digits and fixed punctuation, so it needs no escaping; the other three
  // come from the caller and may hold characters that XML reserves.
  const Text start = StartBoundary(details.start);
  const Text user = XmlEscape(details.user_sid);
  const Text program = XmlEscape(details.program);
  const Text arguments = XmlEscape(details.arguments);
  Text xml;
  for (const char* c = kTaskTemplate; *c; ++c) {
    if (*c == '$') {
      // This scan does not look for the end of the template, so each '$' in it must have a
      // partner. For "$START$", `end` stops six characters after `c` and the name is the five
      // between them.
      const char* end = c + 1;
      while (*end != '$') ++end;
      const std::string_view name(c + 1, static_cast<size_t>(end - c - 1));
      // A name that is none of the first three is taken as ARGUMENTS, so a new placeholder needs a
      // branch of its own here.
      xml += name == "START" ? start
             : name == "USER"  ? user
             : name == "PROGRAM" ? program
                                 : arguments;
      // Leaves `c` on the closing '$', which the loop's own step then passes.
      c = end;
    } else if (*c == '\n') {
      xml += L"\r\n";
    } else {
      xml.push_back(static_cast<wchar_t>(*c));
    }
  }
  return xml;
}

std::vector<TaskAction> TaskActionsOf(TextView task_xml) {
  const XmlElement task = ParseXml(task_xml);
  if (task.name != L"Task") {
    throw Failure(kInvalidArgument, "The task definition's root element is not Task.");
  }
  std::vector<TaskAction> actions;
  const XmlElement* list = task.Child(L"Actions");
  // A definition without an Actions element is not an error: it gives an empty list.
  if (!list) return actions;
  for (const XmlElement& element : list->children) {
    TaskAction action;
    action.exec = element.name == L"Exec";
    if (action.exec) {
      if (const XmlElement* command = element.Child(L"Command")) {
        // Blanks go first, since a blank outside the quotes would hide them from Unquoted. The
        // arguments below keep their quotes, which are part of what the program is passed.
        action.command = Text(Unquoted(Trimmed(command->text)));
      }
      if (const XmlElement* arguments = element.Child(L"Arguments")) {
        action.arguments = Text(Trimmed(arguments->text));
      }
    }
    // Actions of other kinds are listed too, with `exec` false and empty texts, so that
    // RunsOnlyDailyUpdateOf can turn the task down because of them.
    actions.push_back(std::move(action));
  }
  return actions;
}

// The first action that does not fit settles the answer. Only the path is compared loosely: the
// arguments must match exactly, letter case included.
bool RunsOnlyDailyUpdateOf(TextView task_xml, TextView program, TextView arguments) {
  for (const TaskAction& action : TaskActionsOf(task_xml)) {
    if (!action.exec) return false;
    // Both must be empty to be passed over; an action with arguments but no command goes on to the
    // comparison and fails it unless `program` is empty too.
    if (action.command.empty() && action.arguments.empty()) continue;
    if (!SamePath(action.command, program) || action.arguments != arguments) {
      return false;
    }
  }
  return true;
}

std::optional<LocalTime> DailyStartOf(TextView task_xml) {
  const XmlElement task = ParseXml(task_xml);
  const XmlElement* start = task.Find({L"Triggers", L"CalendarTrigger", L"StartBoundary"});
  if (!start) return std::nullopt;
  const TextView text = Trimmed(start->text);
  // YYYY-MM-DDTHH:MM, then seconds and perhaps a zone, which the day's time does not need.
  if (text.size() < 16 || text[4] != L'-' || text[7] != L'-' || text[10] != L'T' ||
      text[13] != L':') {
    return std::nullopt;
  }
  // The fields are year, month, day, hour and minute, read from the columns in `at` with the
  // widths in `size`. "2027-01-04T08:07:00+08:00" gives 2027, 1, 4, 8 and 7.
  int fields[5] = {};
  const std::size_t at[5] = {0, 5, 8, 11, 14};
  const std::size_t size[5] = {4, 2, 2, 2, 2};
  for (int i = 0; i < 5; ++i) {
    for (std::size_t k = 0; k < size[i]; ++k) {
      const wchar_t c = text[at[i] + k];
      if (c < L'0' || c > L'9') return std::nullopt;
      fields[i] = fields[i] * 10 + (c - L'0');
    }
  }
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 ||
      fields[4] > 59) {
    return std::nullopt;
  }
  // A zone after the minutes is dropped, not converted: 08:07 with "+08:00" stays 08:07.
  return LocalTime{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

}  // namespace hostwick
