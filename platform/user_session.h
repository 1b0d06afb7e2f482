#pragma once

#include "platform/task_scheduler.h"
#include "platform/text.h"

namespace hostwick {

// Who runs the program, and when.
class UserSession {
 public:
  virtual ~UserSession() = default;

  // The security identifier of the user the program runs as, e.g. L"S-1-5-21-…-1001".
  virtual Text UserSid() = 0;

  // The local time now.
  virtual LocalTime Now() = 0;
};

}  // namespace hostwick
