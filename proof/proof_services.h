#pragma once

#include "net/address_prober.h"
#include "net/dns_client.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/random_source.h"

namespace hostwick {

// What proving addresses reaches outside itself. The prober and the DNS client must outlive
// every probe and exchange, which are never waited for once given up: in the program they live
// as long as it does.
struct ProofServices {
  AddressProber& prober;
  DnsClient& dns;
  Clock& clock;
  RandomSource& random;
  BackgroundWork& work;  // runs the probes and exchanges; must end before the prober and DNS do
};

}  // namespace hostwick
