#include <windows.h>

#include <oleauto.h>
#include <taskschd.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/scoped_com_win.h"
#include "platform/task_scheduler.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"
#include "platform/win32_task_scheduler_win.h"

namespace hostwick {
namespace {

// A Failure for a failed COM call: a Win32 error keeps its own number, anything else the
// HRESULT.
Failure HresultFailure(HRESULT hr, const char* note) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) {
    return ErrorFailure(static_cast<DWORD>(HRESULT_CODE(hr)), note);
  }
  // The report words the HRESULT from its number.
  return Failure(static_cast<long>(hr), note);
}

// Both codes count for folders and tasks alike. They are failure codes too, so callers must test
// for them before they throw on a failure or, as Delete does, leave them out.
bool IsNotFound(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// VT_EMPTY stands for an argument not given. Such a variant owns nothing, so it needs no
// VariantClear.
VARIANT EmptyVariant() {
  VARIANT empty;
  ::VariantInit(&empty);
  return empty;
}

// `folder` as the root folder's CreateFolder and DeleteFolder take it: relative to the root.
ScopedBstr BelowRoot(TextView folder) {
  while (!folder.empty() && folder.front() == L'\\') folder.remove_prefix(1);
  // "\Hostwick" becomes "Hostwick". The view is cut, not the caller's string.
  return ScopedBstr(folder);
}

// One connection to the local Task Scheduler, for one call.
class Connection {
 public:
  explicit Connection(const TaskServiceFactory& factory) {
    if (!com_.Usable()) throw HresultFailure(com_.result(), "COM could not be started");
    HRESULT hr = factory(service_.ReceiveTyped());
    if (SUCCEEDED(hr) && !service_.Get()) hr = E_POINTER;
    if (FAILED(hr)) throw HresultFailure(hr, "The Task Scheduler could not be reached");
    hr = service_->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
    if (FAILED(hr)) throw HresultFailure(hr, "The Task Scheduler could not be connected to");
  }

  // The folder at `path`; false when it does not exist.
  bool GetFolder(TextView path, ScopedComPtr<ITaskFolder>& folder) {
    ScopedBstr bstr(path);
    const HRESULT hr = service_->GetFolder(bstr.Get(), folder.ReceiveTyped());
    if (IsNotFound(hr)) return false;
    if (FAILED(hr)) {
      throw HresultFailure(hr, "The task folder could not be opened.");
    }
    return true;
  }

  void GetRoot(ScopedComPtr<ITaskFolder>& root) {
    if (!GetFolder(L"\\", root)) {
      throw HresultFailure(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                           "The Task Scheduler has no root folder.");
    }
  }

 private:
  // Declared before service_ on purpose: members are destroyed in reverse order, so the service is
  // released while COM is still running.
  ScopedComInitializer com_;
  ScopedComPtr<ITaskService> service_;
};

// Seconds are dropped. No time zone is applied; the values are taken as the local time they
// already are.
LocalTime LocalTimeOf(const SYSTEMTIME& time) {
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute};
}

class Win32TaskScheduler final : public TaskScheduler {
 public:
  explicit Win32TaskScheduler(TaskServiceFactory factory) : factory_(std::move(factory)) {}

  std::optional<RegisteredTask> Find(TextView folder_path, TextView name) override {
    Connection connection(factory_);
    ScopedComPtr<ITaskFolder> folder;
    if (!connection.GetFolder(folder_path, folder)) return std::nullopt;
    ScopedComPtr<IRegisteredTask> task;
    ScopedBstr task_name(name);
    HRESULT hr = folder->GetTask(task_name.Get(), task.ReceiveTyped());
    if (IsNotFound(hr)) return std::nullopt;
    if (FAILED(hr)) throw HresultFailure(hr, "The task could not be opened.");

    RegisteredTask found;
    ScopedBstr xml;
    hr = task->get_Xml(xml.Receive());
    if (FAILED(hr)) throw HresultFailure(hr, "A task's definition could not be read.");
    found.xml = xml.ToText();

    DATE last_run = 0;
    hr = task->get_LastRunTime(&last_run);
    if (FAILED(hr)) throw HresultFailure(hr, "A task's last run could not be read.");
    // A task that has not run reports SCHED_S_TASK_HAS_NOT_RUN and no time (Wine as Windows).
    if (hr == SCHED_S_TASK_HAS_NOT_RUN || last_run == 0) return found;
    SYSTEMTIME time{};
    if (!::VariantTimeToSystemTime(last_run, &time)) {
      throw HresultFailure(E_INVALIDARG, "A task's last run time is out of range.");
    }
    LONG result = 0;
    hr = task->get_LastTaskResult(&result);
    if (FAILED(hr)) {
      throw HresultFailure(hr, "A task's last result could not be read.");
    }
    found.last_run = TaskRun{LocalTimeOf(time), static_cast<long>(result)};
    return found;
  }

  void Register(TextView folder_path, TextView name, const Text& xml) override {
    Connection connection(factory_);
    ScopedComPtr<ITaskFolder> root;
    connection.GetRoot(root);
    ScopedComPtr<ITaskFolder> folder;
    bool created_folder = false;
    if (!connection.GetFolder(folder_path, folder)) {
      const ScopedBstr below_root = BelowRoot(folder_path);
      const HRESULT hr =
          root->CreateFolder(below_root.Get(), EmptyVariant(), folder.ReceiveTyped());
      if (hr == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) {
        connection.GetFolder(folder_path, folder);  // made by another program meanwhile
      } else if (FAILED(hr)) {
        throw HresultFailure(hr,
                             "The task folder could not be created.");
      } else {
        created_folder = true;
      }
      if (!folder.Get()) {
        throw HresultFailure(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                             "The task folder could not be opened.");
      }
    }

    ScopedBstr task_name(name);
    ScopedBstr definition(xml);
    ScopedComPtr<IRegisteredTask> registered;
    const HRESULT hr = folder->RegisterTask(
        task_name.Get(), definition.Get(), TASK_CREATE_OR_UPDATE, EmptyVariant(), EmptyVariant(),
        TASK_LOGON_INTERACTIVE_TOKEN, EmptyVariant(), registered.ReceiveTyped());
    if (FAILED(hr)) {
      // A folder made only for this task goes with it.
      if (created_folder) {
        root->DeleteFolder(BelowRoot(folder_path).Get(), 0);
      }
      throw HresultFailure(
          hr, "The task could not be registered.");
    }
  }

  void Delete(TextView folder_path, TextView name) override {
    Connection connection(factory_);
    ScopedComPtr<ITaskFolder> folder;
    if (!connection.GetFolder(folder_path, folder)) return;
    ScopedBstr task_name(name);
    const HRESULT hr = folder->DeleteTask(task_name.Get(), 0);
    if (FAILED(hr) && !IsNotFound(hr)) {
      throw HresultFailure(hr,
                           "The task could not be deleted.");
    }
    // The folder goes only when nothing else is left in it: the scheduler refuses to delete a
    // folder that holds tasks or folders (ERROR_DIR_NOT_EMPTY). Any other refusal leaves an
    // empty folder, which starts nothing, so it does not fail the deletion of the task.
    ScopedComPtr<ITaskFolder> root;
    connection.GetRoot(root);
    root->DeleteFolder(BelowRoot(folder_path).Get(), 0);
  }

 private:
  TaskServiceFactory factory_;
};

// The factory for real use. It relies on the Connection having started COM on this thread, and the
// caller owns the reference it receives.
HRESULT CreateSystemTaskService(ITaskService** service) {
  return ::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                            reinterpret_cast<void**>(service));
}

}  // namespace

// The factory is kept and runs once for each call on the scheduler, so whatever it captures must
// live as long as the scheduler is used.
std::unique_ptr<TaskScheduler> MakeWin32TaskScheduler(TaskServiceFactory factory) {
  return std::make_unique<Win32TaskScheduler>(std::move(factory));
}

std::unique_ptr<TaskScheduler> MakeWin32TaskScheduler() {
  return MakeWin32TaskScheduler(&CreateSystemTaskService);
}

}  // namespace hostwick
