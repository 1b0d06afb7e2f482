#include "app/failure_report_win.h"

#include <string>

#include "app/texts.h"

namespace hostwick {


void MessageBoxFailureReport::Show(HWND owner, const Failure& failure) noexcept {
  try {
    MessageBoxW(owner, FailureReportText(failure, words_).c_str(), kProgramName,
                MB_OK | MB_ICONERROR);
  } catch (...) {
    // Not even the text could be built; a bare box still tells the user the action failed.
    MessageBoxW(owner, kErrorPrefix, kProgramName, MB_OK | MB_ICONERROR);
  }
}

}  // namespace hostwick
