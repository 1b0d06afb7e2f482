#pragma once

#include <windows.h>

#include "app/failure_text.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// The program's name, the title of its message boxes.
inline constexpr wchar_t kProgramName[] = L"Hostwick";

// Tells the user about the failure that ended an action; the program ends once it returns.
class FailureReport {
 public:
  virtual ~FailureReport() = default;

  // Shows `failure`'s number and description on behalf of `owner` and returns when the user has
  // seen them.
  virtual void Show(HWND owner, const Failure& failure) noexcept = 0;
};


// Shows the failure in a message box owned by the window, with the error icon and the program's
// name as its title; its text is FailureReportText with the system's words.
class MessageBoxFailureReport final : public FailureReport {
 public:
  explicit MessageBoxFailureReport(SystemWords words) : words_(words) {}
  void Show(HWND owner, const Failure& failure) noexcept override;

 private:
  SystemWords words_;
};

}  // namespace hostwick
