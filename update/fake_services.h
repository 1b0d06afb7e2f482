#pragma once

// The commands' services made of one FakePlatform's fakes, for the tests of the update and of
// the commands (app/fake_app_services.h adds the daily task's for what runs them).

#include "net/http_client.h"
#include "platform/hosts_file_store.h"
#include "testing/fake_platform.h"
#include "update/command_services.h"

namespace hostwick::testing {

// Stand-ins a test puts in place of the fakes' own, to watch or hold what goes through them.
struct InPlaceOf {
  HttpClient* http = nullptr;
  HostsFileStore* hosts = nullptr;
  HostsFileStore* backup = nullptr;
};

// The commands' services made of the fakes of `fake`, each replaced by what `with` names
// instead.
inline CommandServices ServicesOf(FakePlatform& fake, InPlaceOf with = {}) {
  return {{with.http ? *with.http : fake.http, fake.decoder, fake.random, fake.clock, fake.work},
          {with.hosts ? *with.hosts : fake.hosts, with.backup ? *with.backup : fake.backup,
           fake.encoder, fake.launcher},
          {fake.prober, fake.dns, fake.clock, fake.random, fake.work},
          fake.proxy};
}

}  // namespace hostwick::testing
