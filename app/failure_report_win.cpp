#include "app/failure_report_win.h"

#include <string>

#include "app/texts.h"

namespace hostwick {


ReportChoice MessageBoxFailureReport::Show(HWND owner, const Failure& failure,
                                           bool offer_retry) noexcept {
  const UINT style = (offer_retry ? MB_RETRYCANCEL : MB_OK) | MB_ICONERROR;
  int chosen = 0;
  try {
    chosen = MessageBoxW(owner, FailureReportText(failure, words_).c_str(), kProgramName, style);
  } catch (...) {
    // Not even the text could be built; a bare box still tells the user the action failed.
    chosen = MessageBoxW(owner, kErrorPrefix, kProgramName, style);
  }
  return chosen == IDRETRY ? ReportChoice::kRetry : ReportChoice::kCancel;
}

}  // namespace hostwick
