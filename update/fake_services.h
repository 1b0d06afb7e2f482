#pragma once

// The update's and the commands' services made of one FakePlatform's fakes, for the tests of
// the update, of the commands and of what runs them.

#include "platform/http_client.h"
#include "testing/fake_platform.h"
#include "update/hosts_commands.h"

namespace hostwick::testing {

// The fakes, with `http` in place of the fake client, for a test that watches or holds the
// requests.
inline HostsServices HostsServicesOf(FakePlatform& fake, HttpClient& http) {
  return {{http, fake.decoder, fake.random, fake.clock}, fake.hosts, fake.backup, fake.encoder,
          fake.launcher};
}

inline HostsServices HostsServicesOf(FakePlatform& fake) {
  return HostsServicesOf(fake, fake.http);
}

}  // namespace hostwick::testing
