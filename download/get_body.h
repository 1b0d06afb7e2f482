#pragma once

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/random_source.h"
#include "platform/text.h"
#include "platform/text_decoder.h"

namespace hostwick {

// What a download needs from the system.
struct DownloadServices {
  HttpClient& http;
  TextDecoder& decoder;
  RandomSource& random;
  Clock& clock;
};

// Fetches `Url` with a fresh cache-busting query and returns the body decoded as UTF-8; throws
// Failure when the fetch fails or the status is not 2xx.
Text GetBody(DownloadServices services, TextView Url);

// Decodes `strBody` as text of the character set named `CodeBase`.
inline Text BytesToBstr(TextDecoder& decoder, BytesView strBody, TextView CodeBase) {
  return decoder.Decode(strBody, CodeBase);
}

}  // namespace hostwick
