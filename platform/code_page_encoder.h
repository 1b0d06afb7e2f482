#pragma once

#include "platform/text.h"

namespace hostwick {

// Turns text into the bytes of the code page the hosts file is read in.
class CodePageEncoder {
 public:
  virtual ~CodePageEncoder() = default;

  // Converts `text` to that code page; characters it cannot represent become '?', never a
  // look-alike.
  virtual Bytes Encode(TextView text) = 0;
};

}  // namespace hostwick
