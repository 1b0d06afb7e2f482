#pragma once

#include "daily/daily_update.h"
#include "update/command_services.h"

namespace hostwick {

// Everything the program reaches outside itself, made once at start-up (app/main_win.cpp) and
// handed whole to the window and to the command line: the commands' services, and the daily
// task's. Each part goes on as it is to the code that uses it.
struct AppServices : CommandServices {
  DailyUpdateServices daily;
};

}  // namespace hostwick
