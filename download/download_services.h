#pragma once

#include "net/http_client.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/text_decoder.h"

namespace hostwick {

// What a download needs from the system.
struct DownloadServices {
  HttpClient& http;
  TextDecoder& decoder;
  RandomSource& random;
  Clock& clock;
  // Runs the requests, which use `http`: it must end before `http` does.
  BackgroundWork& work;
};

}  // namespace hostwick
