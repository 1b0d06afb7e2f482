#pragma once

// The program's services made of one FakePlatform's fakes, for the tests of what runs the
// commands: the window and the command line.

#include "app/app_services.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"

namespace hostwick::testing {

// The commands' services of `fake` (ServicesOf, with what `with` names in place of its fakes),
// and its daily task's, which runs "/refresh" as the program's switch table has it.
inline AppServices AppServicesOf(FakePlatform& fake, InPlaceOf with = {}) {
  return {ServicesOf(fake, with), {fake.tasks, fake.installer, fake.session, L"/refresh"}};
}

}  // namespace hostwick::testing
