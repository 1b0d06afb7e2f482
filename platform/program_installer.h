#pragma once

#include "platform/text.h"

namespace hostwick {

// The copy of the running program in a folder that only administrators can change, from which
// a task running with the highest privileges may start it.
class ProgramInstaller {
 public:
  virtual ~ProgramInstaller() = default;

  // The copy's full path, e.g. L"C:\\Program Files\\Hostwick\\Hostwick.exe".
  virtual Text InstalledPath() = 0;

  // Whether the copy exists.
  virtual bool IsInstalled() = 0;

  // Whether the running program is the copy itself.
  virtual bool IsRunningInstalledCopy() = 0;

  // Makes the copy hold the running program's bytes, creating its folder when missing. Refuses
  // (throws Failure) when the folder or an existing copy is a reparse point or can be changed by
  // a standard user; on any failure leaves no new file or folder behind.
  virtual void Install() = 0;

  // Deletes the copy (nothing to do when there is none), then its folder when empty. Refuses
  // when the copy is the running program or the folder is a reparse point; throws Failure.
  virtual void Remove() = 0;
};

}  // namespace hostwick
