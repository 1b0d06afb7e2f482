#include "app/automatic_run.h"

#include "app/status_text.h"
#include "app/texts.h"
#include "daily/daily_task.h"

namespace hostwick {
namespace {

// The first line of `text`, which joins its lines with CR LF.
Text FirstLine(const Text& text) { return text.substr(0, text.find(L"\r\n")); }

// Appends "HH:MM".
void AppendTimeOfDay(Text& text, const LocalTime& time) {
  text.append(TwoDigits(time.hour)).append(L":").append(TwoDigits(time.minute));
}

}  // namespace

AutomaticRun AutomaticRunOf(const CommandOutcome& outcome, LocalTime time,
                            std::optional<Text> network) {
  AutomaticRun run;
  run.time = time;
  run.network = std::move(network);
  // A re-proof that found every pin sound wrote nothing: unchanged.
  run.end = outcome.refresh && outcome.refresh->unchanged() ? AutomaticRunEnd::kUnchanged
                                                            : AutomaticRunEnd::kUpdated;
  if (outcome.proof) {
    run.verified_addresses = outcome.proof->verified_addresses;
    run.moved_names = outcome.proof->replaced;
  }
  const OutcomeMessage message = OutcomeMessageOf(outcome);
  run.warning = message.warning;
  if (message.warning) {
    run.detail = FirstLine(message.text);
  } else if (const std::size_t second = message.text.find(L"\r\n"); second != Text::npos) {
    // What the success's second line says was measured and changed.
    run.detail = FirstLine(message.text.substr(second + 2));
  }
  return run;
}

AutomaticRun FailedAutomaticRun(const Failure& failure, SystemWords words, LocalTime time,
                                std::optional<Text> network) {
  AutomaticRun run;
  run.time = time;
  run.network = std::move(network);
  run.end = AutomaticRunEnd::kFailed;
  run.detail = FirstLine(FailureReportText(failure, words));
  run.failure_number = failure.number();
  return run;
}

Text LastAutomaticRunText(const AutomaticRun& run) {
  Text text(kLastAutomaticRunBefore);
  text.append(DecimalText(run.time.month)).append(kMonthAfter);
  text.append(DecimalText(run.time.day)).append(kDayAfter);
  AppendTimeOfDay(text, run.time);
  text.append(kLastAutomaticRunBetween);
  if (run.end == AutomaticRunEnd::kFailed || run.warning) {
    text.append(run.detail);
  } else {
    text.append(kMeasuredBefore).append(DecimalText(run.verified_addresses));
    text.append(kAutomaticRunVerifiedAfter);
    if (run.end == AutomaticRunEnd::kUnchanged) {
      text.append(kAutomaticRunUnchanged);
    } else if (run.moved_names != 0) {
      text.append(kAutomaticRunMovedBefore).append(DecimalText(run.moved_names));
      text.append(kAutomaticRunMovedAfter);
    } else {
      text.append(kAutomaticRunUpdated);
    }
  }
  text.append(L"\r\n").append(kNetworkBefore);
  text.append(run.network ? TextView(*run.network) : TextView(kNetworkUnknown));
  return text;
}

Text DailyScheduleText(std::optional<LocalTime> start, TextView copy) {
  Text text;
  if (start) {
    text.append(kDailyScheduleBefore);
    AppendTimeOfDay(text, *start);
    text.append(L" ");
  } else {
    text.append(kDailyScheduleWithoutTime);
  }
  text.append(kDailyScheduleAfter).append(L"\r\n").append(kDailyUpdateCopyBefore).append(copy);
  return text;
}

Text DailyUpdateOnText(std::optional<LocalTime> start, TextView copy) {
  return Text(kDailyUpdateOnMessage).append(L"：").append(DailyScheduleText(start, copy));
}

Text DailyUpdateStateText(const DailyUpdateState& state, const std::optional<AutomaticRun>& run,
                          TextView copy) {
  if (!state.on) return run ? LastAutomaticRunText(*run) : Text(kDailyUpdateOffHint);
  Text text;
  text = DailyScheduleText(state.daily_start, copy) + L"\r\n";
  text += run ? LastAutomaticRunText(*run) : Text(kNoAutomaticRunYet);
  return text;
}

namespace {

// The session `inner`, remembering the last time it told.
class RememberingSession final : public UserSession {
 public:
  explicit RememberingSession(UserSession& inner) : inner_(inner) {}
  Text UserSid() override { return inner_.UserSid(); }
  LocalTime Now() override {
    told = inner_.Now();
    return *told;
  }
  std::optional<LocalTime> told;

 private:
  UserSession& inner_;
};

}  // namespace

Text SwitchDailyUpdate(const std::function<bool(DailyUpdateServices)>& toggle,
                       DailyUpdateServices services, std::optional<LocalTime>* start_out) {
  RememberingSession session(services.session);
  const DailyUpdateServices remembering{services.scheduler, services.installer, session,
                                        services.update_arguments, services.automatic_runs};
  if (!toggle(remembering)) return DailyUpdateSwitchedText(false);
  std::optional<LocalTime> start = session.told;
  try {
    if (const std::optional<LocalTime> reported = ReadDailyUpdate(services).daily_start) {
      start = reported;
    }
  } catch (const Failure&) {
    // It is on all the same; the time it was registered with stands.
  }
  if (start_out) *start_out = start;
  return DailyUpdateOnText(start, services.installer.InstalledPath());
}

void AutomaticRunRecorder::Ended(const CommandOutcome& outcome) noexcept {
  try {
    WriteLastAutomaticRun(store_, AutomaticRunOf(outcome, start_, network_));
  } catch (...) {
    // Given up, as the class says.
  }
}

void AutomaticRunRecorder::Failed(const Failure& failure) noexcept {
  try {
    WriteLastAutomaticRun(store_, FailedAutomaticRun(failure, words_, start_, network_));
  } catch (...) {
    // Given up, as the class says.
  }
}

}  // namespace hostwick
