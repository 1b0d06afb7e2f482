#pragma once

#include "platform/text.h"

namespace hostwick {

// The window's side of an update: the working copy of the list and the status line.
// Each write shows at once, so that after a failure the window holds the last step's text.
class UpdateView {
 public:
  virtual ~UpdateView() = default;

  // Returns the working copy as it stands.
  virtual Text WorkingCopy() = 0;

  // Replaces the working copy.
  virtual void SetWorkingCopy(const Text& text) = 0;

  // Shows `text` as the status.
  virtual void SetStatus(const Text& text) = 0;
};

}  // namespace hostwick
