#pragma once

#include <windows.h>

#include "app/failure_text.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// The program's name, the title of its message boxes.
inline constexpr wchar_t kProgramName[] = L"Hostwick";

// What the user chose in a failure report.
enum class ReportChoice {
  kRetry,   // run the same action again
  kCancel,  // end the program, as a failure does
};

// Tells the user about the failure that ended an action.
class FailureReport {
 public:
  virtual ~FailureReport() = default;

  // Shows `failure` on behalf of `owner` and returns when the user has seen it: kRetry when
  // `offer_retry` and the user chose to try again, else kCancel.
  virtual ReportChoice Show(HWND owner, const Failure& failure, bool offer_retry) noexcept = 0;
};


// Shows the failure in a message box owned by the window, with the error icon and the program's
// name as its title, and 重试 and 取消 (the system's own buttons, in its language) when a retry
// is offered, else OK; its text is FailureReportText with the system's words.
class MessageBoxFailureReport final : public FailureReport {
 public:
  explicit MessageBoxFailureReport(SystemWords words) : words_(words) {}
  ReportChoice Show(HWND owner, const Failure& failure, bool offer_retry) noexcept override;

 private:
  SystemWords words_;
};

}  // namespace hostwick
