#include <windows.h>

#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {

Text HostsFolder() {
  // Asked of the system, never assumed to be C:\Windows: where Windows lives elsewhere, a
  // standard user may create C:\Windows\system32\drivers\etc and plant a file there.
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw LastErrorFailure("The system folder could not be found");
  }
  return Text(system, length) + L"\\drivers\\etc";
}

}  // namespace hostwick
