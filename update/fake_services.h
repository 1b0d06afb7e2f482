#pragma once

// The program's services made of one FakePlatform's fakes, for the tests of the update, of the
// commands and of what runs them (the window, the command line).

#include "platform/hosts_file_store.h"
#include "platform/http_client.h"
#include "testing/fake_platform.h"
#include "update/app_services.h"

namespace hostwick::testing {

// Stand-ins a test puts in place of the fakes' own, to watch or hold what goes through them.
struct InPlaceOf {
  HttpClient* http = nullptr;
  HostsFileStore* hosts = nullptr;
  HostsFileStore* backup = nullptr;
};

// The fakes of `fake`, each replaced by what `with` names instead; the daily task runs "/update",
// as the program's switch table has it.
inline AppServices ServicesOf(FakePlatform& fake, InPlaceOf with = {}) {
  return {{with.http ? *with.http : fake.http, fake.decoder, fake.random, fake.clock, fake.work},
          {with.hosts ? *with.hosts : fake.hosts, with.backup ? *with.backup : fake.backup,
           fake.encoder, fake.launcher},
          {fake.tasks, fake.installer, fake.session, L"/update"},
          {fake.prober, fake.dns}};
}

}  // namespace hostwick::testing
