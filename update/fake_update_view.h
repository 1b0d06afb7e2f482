#pragma once

// An in-memory stand-in for the window's side of an update, for the tests of the update and
// of what runs it. It records each write in the platform fakes' journal, so tests can check the
// order of steps across both.

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "testing/fake_platform.h"
#include "update/hosts_commands.h"
#include "update/update_view.h"

namespace hostwick::testing {

class FakeUpdateView final : public UpdateView {
 public:
  explicit FakeUpdateView(Journal& journal) : journal_(journal) {}

  void ShowStep(UpdateStep step, const Text& detail) override {
    steps.emplace_back(step, detail);
    if (on_step) on_step(step);
  }
  void SetWorkingCopy(const Text& text) override {
    journal_.push_back("view.working_copy");
    working_copy = text;
  }
  void ShowOutcome(const CommandOutcome& shown) override {
    journal_.push_back("view.outcome");
    outcome = shown;
  }
  void ShowCheck(std::span<const CheckRow> rows, bool through) override {
    journal_.push_back("view.check");
    check.emplace(rows.begin(), rows.end());
    check_through_proxy = through;
  }
  bool RunToEnd(const std::function<void()>& write) override {
    if (give_up_write) return false;
    return UpdateView::RunToEnd(write);
  }

  Text working_copy;
  // The last ShowOutcome; nullopt while no command has ended well.
  std::optional<CommandOutcome> outcome;
  std::optional<std::vector<CheckRow>> check;  // the last ShowCheck's table
  bool check_through_proxy = false;             // and what it said of a proxy
  // Each ShowStep, in order.
  std::vector<std::pair<UpdateStep, Text>> steps;
  // Run at each ShowStep, for a test that acts at a step.
  std::function<void(UpdateStep)> on_step;
  // Makes RunToEnd refuse the write, as a window closed before it does.
  bool give_up_write = false;

 private:
  Journal& journal_;
};

}  // namespace hostwick::testing
