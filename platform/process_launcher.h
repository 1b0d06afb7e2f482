#pragma once

#include "platform/text.h"

namespace hostwick {

// How a started process shows its first window; both modes give it the focus.
enum class ShowMode { kMinimized, kNormal };

// Starts programs of the system directory without waiting for them.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `commandLine`, whose first word names a program of the system directory, shown in
  // `show`, and returns at once: the program by its full path (also as its line's first word),
  // in the system directory, with an environment of the system's own folders only (SystemRoot,
  // windir, PATH), none of this process's. Throws Failure when it cannot be started.
  virtual void LaunchCommandLine(const Text& commandLine, ShowMode show) = 0;

  // As LaunchCommandLine, but when this program runs elevated the new process runs as the
  // desktop's ordinary user, so that a browser it opens is not elevated; it then has that
  // user's environment, as the desktop's shell gives it.
  virtual void LaunchAsDesktopUser(const Text& commandLine, ShowMode show) = 0;
};

}  // namespace hostwick
