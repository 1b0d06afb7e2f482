#pragma once

// An in-memory stand-in for the window's side of an update, for the tests of the update and
// of what runs it. It records each write in the platform fakes' journal, so tests can check the
// order of steps across both.

#include "platform/text.h"
#include "testing/fake_platform.h"
#include "update/update_view.h"

namespace hostwick::testing {

class FakeUpdateView final : public UpdateView {
 public:
  explicit FakeUpdateView(Journal& journal) : journal_(journal) {}

  Text WorkingCopy() override { return working_copy; }
  void SetWorkingCopy(const Text& text) override {
    journal_.push_back("view.working_copy");
    working_copy = text;
  }
  void SetStatus(const Text& text) override {
    journal_.push_back("view.status");
    status = text;
  }

  Text working_copy;
  Text status;

 private:
  Journal& journal_;
};

}  // namespace hostwick::testing
