#pragma once

#include <optional>

#include "platform/text.h"

namespace hostwick {

// One text kept by the machine where only administrators can write (the Win32 one is a value
// under HKLM\SOFTWARE\Hostwick), so that what an elevated run left there can be trusted by the
// next one.
class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // The text last written, or nullopt when none has been. Throws Failure when it cannot be read.
  virtual std::optional<Text> Read() = 0;

  // Replaces the text whole in one step, so that a reader never sees half of it. Throws Failure.
  virtual void Write(const Text& text) = 0;
};

}  // namespace hostwick
