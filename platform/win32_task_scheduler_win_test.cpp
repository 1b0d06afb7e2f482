#include <windows.h>

#include <oleauto.h>
#include <taskschd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/scoped_com_win.h"
#include "platform/win32_platform.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

// Wine's Task Scheduler (measured with Wine 8) registers a task and reports it back, but keeps
// neither its triggers, its principal nor its action: it writes a definition of its own, in
// which the action is an <Exec/> without a command. It cannot run a task either (Run and
// get_LastTaskResult return E_NOTIMPL); a task that has not run reports
// SCHED_S_TASK_HAS_NOT_RUN for its last run time, as on Windows. So these tests check that
// the task is there, gone, and read back as never run; the definition itself is tested natively,
// and what the scheduler is handed against a fake at the COM boundary.

// A folder of this test run's own, so that runs side by side do not meet.
Text TestFolder() { return L"\\HostwickTest-" + std::to_wstring(::GetCurrentProcessId()); }

// A small definition of the same shape as the daily update's: a daily trigger, the user's
// interactive token and one program.
Text TestXml() {
  const Text user = MakeWin32UserSession()->UserSid();
  return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
         L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         L"<Triggers><CalendarTrigger><StartBoundary>2026-12-21T09:00:00</StartBoundary>"
         L"<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger>"
         L"</Triggers><Principals><Principal id=\"Author\"><UserId>" + user +
         L"</UserId><LogonType>InteractiveToken</LogonType></Principal></Principals>"
         L"<Settings><ExecutionTimeLimit>PT5M</ExecutionTimeLimit></Settings>"
         L"<Actions Context=\"Author\"><Exec><Command>C:\\windows\\notepad.exe</Command></Exec>"
         L"</Actions></Task>";
}

// Asks the scheduler directly whether a folder exists.
bool FolderExists(const Text& path) {
  ScopedComInitializer com;
  ScopedComPtr<ITaskService> service;
  EXPECT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_ITaskService, service.Receive()));
  VARIANT empty;
  ::VariantInit(&empty);
  EXPECT_HRESULT_SUCCEEDED(service->Connect(empty, empty, empty, empty));
  ScopedComPtr<ITaskFolder> folder;
  ScopedBstr bstr(path);
  return SUCCEEDED(service->GetFolder(bstr.Get(), folder.ReceiveTyped()));
}

class TaskSchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    scheduler_->Delete(folder_, L"Daily update");
    scheduler_->Delete(folder_, L"Other");
  }

  std::unique_ptr<TaskScheduler> scheduler_ = MakeWin32TaskScheduler();
  Text folder_ = TestFolder();
};

TEST_F(TaskSchedulerTest, RegisteredTaskIsFoundAsNeverRunAndDeletedWithItsFolder) {
  EXPECT_FALSE(scheduler_->Find(folder_, L"Daily update"));
  EXPECT_FALSE(FolderExists(folder_));

  scheduler_->Register(folder_, L"Daily update", TestXml());
  const std::optional<RegisteredTask> task = scheduler_->Find(folder_, L"Daily update");
  ASSERT_TRUE(task);
  EXPECT_NE(task->xml.find(L"<Task"), Text::npos);
  EXPECT_FALSE(task->last_run);
  EXPECT_TRUE(FolderExists(folder_));

  // Registering again replaces the task.
  scheduler_->Register(folder_, L"Daily update", TestXml());
  EXPECT_TRUE(scheduler_->Find(folder_, L"Daily update"));

  scheduler_->Delete(folder_, L"Daily update");
  EXPECT_FALSE(scheduler_->Find(folder_, L"Daily update"));
  EXPECT_FALSE(FolderExists(folder_));
}

TEST_F(TaskSchedulerTest, FolderWithAnotherTaskStays) {
  scheduler_->Register(folder_, L"Daily update", TestXml());
  scheduler_->Register(folder_, L"Other", TestXml());
  scheduler_->Delete(folder_, L"Daily update");
  EXPECT_FALSE(scheduler_->Find(folder_, L"Daily update"));
  EXPECT_TRUE(scheduler_->Find(folder_, L"Other"));
  EXPECT_TRUE(FolderExists(folder_));
}

TEST_F(TaskSchedulerTest, DeletingWhatIsNotThereIsNoFailure) {
  EXPECT_NO_THROW(scheduler_->Delete(folder_, L"Daily update"));
  scheduler_->Register(folder_, L"Other", TestXml());
  EXPECT_NO_THROW(scheduler_->Delete(folder_, L"Daily update"));
  EXPECT_TRUE(scheduler_->Find(folder_, L"Other"));
}

TEST_F(TaskSchedulerTest, RefusedDefinitionIsAFailureAndLeavesNoFolder) {
  // The number is the scheduler's own, and differs between Wine and Windows.
  EXPECT_THAT([&] { scheduler_->Register(folder_, L"Daily update", L"<Task><Actions>"); },
              ::testing::Throws<Failure>(::testing::Property(
                  "note", &Failure::note, ::testing::HasSubstr("could not be registered"))));
  EXPECT_FALSE(scheduler_->Find(folder_, L"Daily update"));
  EXPECT_FALSE(FolderExists(folder_));
}

TEST(UserSessionTest, NamesTheTokensUserAndTheClock) {
  auto session = MakeWin32UserSession();
  EXPECT_EQ(session->UserSid().rfind(L"S-1-5-", 0), 0u) << session->UserSid().size();
  const LocalTime now = session->Now();
  SYSTEMTIME time{};
  ::GetLocalTime(&time);
  EXPECT_EQ(now.year, time.wYear);
  EXPECT_EQ(now.month, time.wMonth);
}

}  // namespace
}  // namespace hostwick
