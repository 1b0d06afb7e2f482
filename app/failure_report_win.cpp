#include "app/failure_report_win.h"

#include <string>

namespace hostwick {

Text FailureReportText(const Failure& failure) {
  return L"Error " + std::to_wstring(failure.number()) + L"\r\n\r\n" + failure.description();
}

void MessageBoxFailureReport::Show(HWND owner, const Failure& failure) noexcept {
  try {
    MessageBoxW(owner, FailureReportText(failure).c_str(), kProgramName, MB_OK | MB_ICONERROR);
  } catch (...) {
    // Not even the text could be built; a bare box still tells the user the action failed.
    MessageBoxW(owner, L"Error", kProgramName, MB_OK | MB_ICONERROR);
  }
}

}  // namespace hostwick
