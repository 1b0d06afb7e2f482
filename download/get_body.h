#pragma once

#include "download/download_services.h"
#include "platform/text.h"
#include "platform/text_decoder.h"

namespace hostwick {

// Fetches `Url` with a fresh cache-busting query and returns the body decoded as UTF-8; throws
// Failure when the fetch fails or the status is not 2xx.
Text GetBody(DownloadServices services, TextView Url);

// Decodes `strBody` as text of the character set named `CodeBase`.
inline Text BytesToBstr(TextDecoder& decoder, BytesView strBody, TextView CodeBase) {
  return decoder.Decode(strBody, CodeBase);
}

}  // namespace hostwick
