#pragma once

#include <span>

#include "platform/text.h"

namespace hostwick {

// The hosts file as raw bytes: one whole read and one whole, atomic replace.
class HostsFileStore {
 public:
  virtual ~HostsFileStore() = default;

  // Returns the file's whole content; a missing file is created empty first.
  virtual Bytes ReadAll() = 0;

  // Makes the file hold exactly `runs`, one after another. Atomic: on failure or crash the file
  // holds either its old bytes or the new ones, never a mixture. Throws Failure and leaves the
  // file as it was.
  virtual void ReplaceAll(std::span<const BytesView> runs) = 0;

  // Makes the file hold exactly `content`, as above.
  void ReplaceAll(BytesView content) { ReplaceAll(std::span<const BytesView>(&content, 1)); }

  // Converts `text` to the file's code page; characters it cannot represent become '?'.
  virtual Bytes Encode(TextView text) = 0;
};

}  // namespace hostwick
