#pragma once

#include "platform/text.h"

namespace hostwick {

// Turns bytes of a named character set into text.
class TextDecoder {
 public:
  virtual ~TextDecoder() = default;

  // Decodes all of `bytes` as `charset` (e.g. L"UTF-8"); throws Failure for a charset it does
  // not know. A leading byte-order mark is dropped and invalid sequences become U+FFFD.
  virtual Text Decode(BytesView bytes, TextView charset) = 0;
};

}  // namespace hostwick
