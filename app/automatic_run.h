#pragma once

// The automatic runs' record (daily/run_record.h) as the command line writes it and the window
// shows it.

#include <functional>
#include <optional>
#include <utility>

#include "app/failure_text.h"
#include "daily/daily_update.h"
#include "daily/run_record.h"
#include "platform/failure.h"
#include "platform/record_store.h"
#include "platform/text.h"
#include "update/hosts_commands.h"

namespace hostwick {

// What a run that ended well did, started at `time` on `network`: an update's counts, and the
// status's first line when it says something did not work out, else its second line (what was
// measured and changed).
AutomaticRun AutomaticRunOf(const CommandOutcome& outcome, LocalTime time,
                            std::optional<Text> network);

// A run that failed with `failure`: the report's first line (in the system's `words`) and its
// number.
AutomaticRun FailedAutomaticRun(const Failure& failure, SystemWords words, LocalTime time,
                                std::optional<Text> network);

// The record's text for the window, on two lines: when and what, e.g.
// "上次自动更新：1月4日 09:00，已验证 30 个地址，已更新 2 个名称" (or the warning's or failure's
// first line after the time), then "网络：<name>" (未知 when Windows did not name it).
Text LastAutomaticRunText(const AutomaticRun& run);

// When the daily update runs (every day at `start`'s time, or every day when it is not known,
// and at each logon) and, on a second line, where the copy it runs lives.
Text DailyScheduleText(std::optional<LocalTime> start, TextView copy);

// What is said after the daily update was turned on: kDailyUpdateOnMessage, "：" and
// DailyScheduleText.
Text DailyUpdateOnText(std::optional<LocalTime> start, TextView copy);

// What the window shows under its daily check box: while the daily update is on, when it runs
// and where its copy is (`copy`), then the last automatic run
// (LastAutomaticRunText) or that there has been none; while it is off, the last run when there
// is one, else what turning it on would do.
Text DailyUpdateStateText(const DailyUpdateState& state, const std::optional<AutomaticRun>& run,
                          TextView copy);

// Runs `toggle` (ToggleDailyUpdate, or RunDailySwitch for one switch) over `services` and
// returns what is said of it: once on, DailyUpdateOnText with the daily trigger's time as the
// scheduler reports it back, or else the time the task was registered with (a scheduler may
// keep no triggers it could report: Wine's), and the copy's path; once off, that it is off.
// Throws what `toggle` throws. Once on, `start` (when given) receives that time, when known.
Text SwitchDailyUpdate(const std::function<bool(DailyUpdateServices)>& toggle,
                       DailyUpdateServices services,
                       std::optional<LocalTime>* start = nullptr);

// Hears how a command run without a window ended.
class CommandEndListener {
 public:
  virtual ~CommandEndListener() = default;
  // The command ended well with `outcome`, before its line is written.
  virtual void Ended(const CommandOutcome& outcome) noexcept = 0;
  // The command failed with `failure`, before its line is written.
  virtual void Failed(const Failure& failure) noexcept = 0;
};

// Records the end of the command it hears as the last automatic run in `store`, with the time
// it was made at and the network then. A record that cannot be written is given up: the run's
// own exit code and line say how it went.
class AutomaticRunRecorder final : public CommandEndListener {
 public:
  AutomaticRunRecorder(RecordStore& store, LocalTime start, std::optional<Text> network,
                       SystemWords words)
      : store_(store), start_(start), network_(std::move(network)), words_(words) {}

  void Ended(const CommandOutcome& outcome) noexcept override;
  void Failed(const Failure& failure) noexcept override;

 private:
  RecordStore& store_;
  LocalTime start_;
  std::optional<Text> network_;
  SystemWords words_;
};

}  // namespace hostwick
