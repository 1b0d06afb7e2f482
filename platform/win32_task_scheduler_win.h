#pragma once

// The Task Scheduler implementation with the service it talks to passed in, so that a test can
// stand a fake in at the COM boundary for what Wine's scheduler does not do (keep a definition,
// run a task).

#include <windows.h>

#include <taskschd.h>

#include <functional>
#include <memory>

#include "platform/task_scheduler.h"

namespace hostwick {

// Stores a new, not yet connected ITaskService in `*service`, which the caller then owns.
using TaskServiceFactory = std::function<HRESULT(ITaskService** service)>;

// A TaskScheduler over the services `factory` makes, one for each call.
std::unique_ptr<TaskScheduler> MakeWin32TaskScheduler(TaskServiceFactory factory);

}  // namespace hostwick
