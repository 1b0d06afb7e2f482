// The Task Scheduler implementation against a fake ITaskService, for what Wine's scheduler does
// not do: keep the definition as registered and run a task, so that it has a last run time and
// result. The fake records every registration and answers from a small in-memory store.

#include <windows.h>

#include <oleauto.h>
#include <taskschd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daily/daily_task.h"
#include "daily/daily_update.h"
#include "daily/xml_reader.h"
#include "platform/failure.h"
#include "platform/scoped_com_win.h"
#include "platform/win32_task_scheduler_win.h"
#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

// An aggregate that the tests fill by position, so the order of the fields matters: definition,
// answer and date of the last run, answer and value of the last result. Filled with the definition
// alone, it is a task that has not run yet.
struct FakeTask {
  Text xml;
  // This is a success code, not an error, so a caller that tests only with FAILED would go on to
  // take last_run for a real time.
  HRESULT last_run_hr = SCHED_S_TASK_HAS_NOT_RUN;
  // A DATE counts days from 30 December 1899, so zero is a valid date to the type; the tests
  // expect it to be read as no run.
  DATE last_run = 0;
  HRESULT result_hr = E_NOTIMPL;  // as Wine answers
  LONG result = 0;
};

// The arguments of one RegisterTask call, filled by position there. Of the VARIANTs only the type
// tags are kept, so nothing here points to memory that the caller frees after the call.
struct Registration {
  Text folder;
  Text name;
  Text xml;
  LONG flags = 0;
  // VT_ILLEGAL rather than the zero value, which is VT_EMPTY: a field left unfilled cannot pass
  // for the empty argument the tests look for.
  VARTYPE user = VT_ILLEGAL;
  VARTYPE password = VT_ILLEGAL;
  VARTYPE sddl = VT_ILLEGAL;
  TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
};

// What the fake scheduler holds, and how it is told to fail.
struct FakeStore {
  // The root is there from the start, as in a real scheduler. Without it GetFolder on the root
  // would answer ERROR_PATH_NOT_FOUND, and there would be no folder to create others from.
  std::set<Text> folders{L"\\"};
  std::map<Text, FakeTask> tasks;  // by full path
  std::vector<Registration> registrations;
  std::vector<Text> deleted_folders;
  // The four results below are read at the time of the call, so a test can change them between
  // calls on the same scheduler. A failure code makes the matching call fail; S_OK lets it do its
  // work.
  HRESULT create_hr = S_OK;
  HRESULT connect_hr = S_OK;
  HRESULT register_hr = S_OK;
  HRESULT delete_task_hr = S_OK;
};

// A null BSTR stands for the empty string by COM convention. The length comes from the BSTR's own
// prefix, so a null character inside the text does not cut it short.
Text TextOf(BSTR bstr) { return bstr ? Text(bstr, ::SysStringLen(bstr)) : Text(); }

// Gives the full path used as the key of folders and tasks. "\" and "Hostwick" give "\Hostwick",
// without doubling the root's backslash; "\Hostwick" and "Daily update" give "\Hostwick\Daily
// update". A name that starts with a backslash is already a full path and is returned unchanged.
Text Join(const Text& folder, const Text& name) {
  if (!name.empty() && name[0] == L'\\') return name;
  return folder == L"\\" ? L"\\" + name : folder + L"\\" + name;
}

// IUnknown and IDispatch for one interface; the members a test does not need say E_NOTIMPL.
template <typename Interface, const IID* kIid>
class ComObject : public Interface {
 public:
  // The COM interfaces declare no virtual destructor. Release deletes through this class, so it
  // needs one for the derived object's members, such as its path, to be destroyed.
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == *kIid) {
      *out = static_cast<Interface*>(this);
      // The pointer handed out carries a reference of its own, which the caller gives back with
      // Release.
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    // COM requires the out pointer to be null when the interface is refused, hence the assignment
    // before this return.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because the member no longer exists once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

 private:
  // Starts at one, the reference of whoever calls new. That is why the fakes below hand out a new
  // object without calling AddRef; starting at zero, the caller's first Release would wrap the
  // count round and the object would never be deleted.
  ULONG references_ = 1;
};

// Holds a path, not a copy of the task: every getter looks the task up again, so it shows the
// store as it is now. The task must still be in the store when a getter is called, because at()
// throws for a missing key.
class FakeRegisteredTask final : public ComObject<IRegisteredTask, &IID_IRegisteredTask> {
 public:
  FakeRegisteredTask(FakeStore& store, Text path) : store_(store), path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE get_Xml(BSTR* xml) override {
    const Text& text = store_.tasks.at(path_).xml;
    *xml = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LastRunTime(DATE* date) override {
    *date = store_.tasks.at(path_).last_run;
    return store_.tasks.at(path_).last_run_hr;
  }
  // With a default FakeTask this answers E_NOTIMPL, so a test that wants a readable result has to
  // set result_hr to S_OK as well as the result.
  HRESULT STDMETHODCALLTYPE get_LastTaskResult(LONG* result) override {
    *result = store_.tasks.at(path_).result;
    return store_.tasks.at(path_).result_hr;
  }

  HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_State(TASK_STATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Run(VARIANT, IRunningTask**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RunEx(VARIANT, LONG, LONG, BSTR, IRunningTask**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetInstances(LONG, IRunningTaskCollection**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_NumberOfMissedRuns(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NextRunTime(DATE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Definition(ITaskDefinition**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRunTimes(const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*,
                                        LPSYSTEMTIME*) override {
    return E_NOTIMPL;
  }

 private:
  FakeStore& store_;
  Text path_;
};

class FakeFolder final : public ComObject<ITaskFolder, &IID_ITaskFolder> {
 public:
  FakeFolder(FakeStore& store, Text path) : store_(store), path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE CreateFolder(BSTR name, VARIANT, ITaskFolder** folder) override {
    // Only this one path is added. Creating "A\B" from the root would add "\A\B" but not "\A".
    const Text path = Join(path_, TextOf(name));
    if (store_.folders.count(path)) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    store_.folders.insert(path);
    *folder = new FakeFolder(store_, path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR name, LONG) override {
    const Text path = Join(path_, TextOf(name));
    if (!store_.folders.count(path)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    for (const auto& [task_path, task] : store_.tasks) {
      // The backslash is part of the prefix, so a task in "\Hostwick2" does not keep "\Hostwick"
      // from being deleted. Only tasks count as contents; a subfolder without tasks does not.
      if (task_path.rfind(path + L"\\", 0) == 0) return HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY);
    }
    store_.folders.erase(path);
    store_.deleted_folders.push_back(path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTask(BSTR name, IRegisteredTask** task) override {
    const Text path = Join(path_, TextOf(name));
    if (!store_.tasks.count(path)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *task = new FakeRegisteredTask(store_, path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteTask(BSTR name, LONG) override {
    // The forced failure comes before the erase, so the task is still in the store after a denied
    // deletion.
    if (FAILED(store_.delete_task_hr)) return store_.delete_task_hr;
    if (store_.tasks.erase(Join(path_, TextOf(name)))) return S_OK;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE RegisterTask(BSTR name, BSTR xml, LONG flags, VARIANT user,
                                         VARIANT password, TASK_LOGON_TYPE logon, VARIANT sddl,
                                         IRegisteredTask** task) override {
    // Recorded before the outcome is decided, so a refused registration is in the list too.
    store_.registrations.push_back(
        {path_, TextOf(name), TextOf(xml), flags, user.vt, password.vt, sddl.vt, logon});
    if (FAILED(store_.register_hr)) return store_.register_hr;
    const Text path = Join(path_, TextOf(name));
    // The flags are recorded but not acted on: an existing task at this path is replaced whole,
    // and its last run goes back to not run. The definition is stored without being parsed, so a
    // test may pass any text.
    store_.tasks[path] = FakeTask{TextOf(xml)};
    // The caller may pass null when it does not want the task object.
    if (task) *task = new FakeRegisteredTask(store_, path);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFolder(BSTR, ITaskFolder**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFolders(LONG, ITaskFolderCollection**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR, ITaskDefinition*, LONG, VARIANT,
                                                   VARIANT, TASK_LOGON_TYPE, VARIANT,
                                                   IRegisteredTask**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }

 private:
  FakeStore& store_;
  Text path_;
};

// The entry point to the store: GetFolder leads to folders, and those to tasks, all sharing the
// one FakeStore by reference. The store must outlive them.
class FakeService final : public ComObject<ITaskService, &IID_ITaskService> {
 public:
  explicit FakeService(FakeStore& store) : store_(store) {}

  HRESULT STDMETHODCALLTYPE Connect(VARIANT, VARIANT, VARIANT, VARIANT) override {
    if (SUCCEEDED(store_.connect_hr)) connected_ = true;
    return store_.connect_hr;
  }
  HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
    // Enforces the order of the real service: without a successful Connect no folder can be
    // opened.
    if (!connected_) return HRESULT_FROM_WIN32(ERROR_ONLY_IF_CONNECTED);
    const Text text = TextOf(path);
    if (!store_.folders.count(text)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    *folder = new FakeFolder(store_, text);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD*) override { return E_NOTIMPL; }

 private:
  FakeStore& store_;
  bool connected_ = false;
};

class FakeComTaskSchedulerTest : public ::testing::Test {
 protected:
  // The lambda reads store_ through this, and store_ is declared after scheduler_ and so is
  // constructed later. The factory must therefore not be called while the scheduler is being made,
  // only once a method of it is used.
  std::unique_ptr<TaskScheduler> scheduler_ = MakeWin32TaskScheduler([this](ITaskService** out) {
    if (FAILED(store_.create_hr)) return store_.create_hr;
    *out = new FakeService(store_);
    return S_OK;
  });
  FakeStore store_;
};

// Turns a calendar time into the scheduler's DATE, whole days plus a fraction of a day: 21
// December 2026, 09:00 is 46377.375. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value.
DATE VariantTime(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  DATE date = 0;
  EXPECT_TRUE(::SystemTimeToVariantTime(&time, &date));
  return date;
}

TEST_F(FakeComTaskSchedulerTest, RegistersTheXmlAsItIsWithTheInteractiveToken) {
  // Not a valid definition on purpose of the comparison below: the text has to arrive character
  // for character, whatever it says.
  const Text xml = L"<Task>the definition</Task>";
  scheduler_->Register(L"\\Hostwick", L"Daily update", xml);
  ASSERT_EQ(store_.registrations.size(), 1u);
  const Registration& call = store_.registrations[0];
  EXPECT_EQ(call.folder, L"\\Hostwick");
  EXPECT_EQ(call.name, L"Daily update");
  EXPECT_EQ(call.xml, xml);
  EXPECT_EQ(call.flags, TASK_CREATE_OR_UPDATE);
  EXPECT_EQ(call.logon, TASK_LOGON_INTERACTIVE_TOKEN);
  // No user or password: the principal of the definition names the user, and none is stored.
  EXPECT_EQ(call.user, VT_EMPTY);
  EXPECT_EQ(call.password, VT_EMPTY);
  EXPECT_EQ(call.sddl, VT_EMPTY);
  EXPECT_TRUE(store_.folders.count(L"\\Hostwick"));

  const std::optional<RegisteredTask> task = scheduler_->Find(L"\\Hostwick", L"Daily update");
  ASSERT_TRUE(task);
  EXPECT_EQ(task->xml, xml);
}

TEST_F(FakeComTaskSchedulerTest, ReadsTheLastRunAsTheSchedulerReportsIt) {
  struct Case {
    const char* what;
    FakeTask task;
    std::optional<TaskRun> expected;
  };
  // The first two cases keep result_hr at E_NOTIMPL, so asking for the result of a task that has
  // not run would fail the test. 23:59 is 1439/1440 of a day, which a double cannot hold exactly;
  // it must still come back as 23:59, not 23:58 or the next day.
  const std::vector<Case> cases = {
      {"never run: no result is asked for (Wine has none to give)", {}, std::nullopt},
      {"never run, reported as time zero", {L"<Task/>", S_OK, 0}, std::nullopt},
      {"ran and succeeded", {L"<Task/>", S_OK, VariantTime(2026, 12, 21, 9, 0), S_OK, 0},
       TaskRun{{2026, 12, 21, 9, 0}, 0}},
      {"ran and failed", {L"<Task/>", S_OK, VariantTime(2027, 1, 2, 23, 59), S_OK, 12029},
       TaskRun{{2027, 1, 2, 23, 59}, 12029}},
      {"running", {L"<Task/>", S_OK, VariantTime(2026, 12, 22, 8, 1), S_OK, 0x00041301},
       TaskRun{{2026, 12, 22, 8, 1}, kTaskStillRunning}},
  };
  // The tasks are put straight into the store, not registered, so their folder has to be entered
  // by hand for GetFolder to find it.
  store_.folders.insert(L"\\Hostwick");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_.tasks[L"\\Hostwick\\Daily update"] = c.task;
    const std::optional<RegisteredTask> task = scheduler_->Find(L"\\Hostwick", L"Daily update");
    ASSERT_TRUE(task);
    ASSERT_EQ(task->last_run.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(task->last_run->time, c.expected->time);
      EXPECT_EQ(task->last_run->result, c.expected->result);
    }
  }
}

// Two different errors must both read as no task: first the folder is missing and GetFolder
// answers ERROR_PATH_NOT_FOUND, then the folder exists and GetTask answers ERROR_FILE_NOT_FOUND.
TEST_F(FakeComTaskSchedulerTest, FindsNothingWhereThereIsNothing) {
  EXPECT_FALSE(scheduler_->Find(L"\\Hostwick", L"Daily update"));
  store_.folders.insert(L"\\Hostwick");
  EXPECT_FALSE(scheduler_->Find(L"\\Hostwick", L"Daily update"));
}

// Each failure surfaces with its number: a Win32 error as itself, any other HRESULT as is.
TEST_F(FakeComTaskSchedulerTest, FailuresKeepTheirNumbers) {
  struct Case {
    const char* what;
    // A pointer to a member of the store, so that one table can choose which call fails.
    HRESULT FakeStore::*knob;
    HRESULT hr;
    // HRESULT_FROM_WIN32 puts 0x8007 in the upper half: ERROR_SERVICE_NOT_ACTIVE, 1062, travels as
    // 0x80070426 and must come out as 1062 again, and E_ACCESSDENIED, 0x80070005, as 5.
    // REGDB_E_CLASSNOTREG, 0x80040154, has another facility and keeps its full value.
    long number;
  };
  const std::vector<Case> cases = {
      {"the scheduler is not installed", &FakeStore::create_hr, REGDB_E_CLASSNOTREG,
       static_cast<long>(REGDB_E_CLASSNOTREG)},
      {"its service is not running", &FakeStore::connect_hr,
       HRESULT_FROM_WIN32(ERROR_SERVICE_NOT_ACTIVE), ERROR_SERVICE_NOT_ACTIVE},
      {"registering is denied", &FakeStore::register_hr, E_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {"the definition is refused", &FakeStore::register_hr, static_cast<HRESULT>(0x8004131Aul),
       static_cast<long>(0x8004131Aul)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStore fresh;
    // Assigned in place because the factory and the fakes refer to this very object. It clears the
    // previous case's folders, registrations and failure code.
    store_ = fresh;
    store_.*c.knob = c.hr;
    EXPECT_THAT([&] { scheduler_->Register(L"\\Hostwick", L"Daily update", L"<Task/>"); },
                testing::ThrowsFailure(c.number, ::testing::Not(::testing::IsEmpty())));
    // A folder made for the task goes with a registration that fails.
    EXPECT_FALSE(store_.folders.count(L"\\Hostwick"));
    EXPECT_TRUE(store_.tasks.empty());
  }
}

// The counterpart of the never-run cases: here there is a real run time, so the result is needed,
// and the error in reading it must surface rather than pass for a result of zero.
TEST_F(FakeComTaskSchedulerTest, ALastResultThatCannotBeReadIsAFailure) {
  store_.folders.insert(L"\\Hostwick");
  store_.tasks[L"\\Hostwick\\Daily update"] =
      FakeTask{L"<Task/>", S_OK, VariantTime(2026, 12, 21, 9, 0), E_NOTIMPL, 0};
  EXPECT_THAT([&] { scheduler_->Find(L"\\Hostwick", L"Daily update"); },
              testing::ThrowsFailure(static_cast<long>(E_NOTIMPL)));
}

TEST_F(FakeComTaskSchedulerTest, DeletingTheTaskTakesTheFolderOnlyWhenEmpty) {
  scheduler_->Register(L"\\Hostwick", L"Daily update", L"<Task/>");
  scheduler_->Register(L"\\Hostwick", L"Other", L"<Task/>");
  // "Other" is still in the folder, so the folder has to stay, and that must not turn the deletion
  // of the task into a failure.
  scheduler_->Delete(L"\\Hostwick", L"Daily update");
  EXPECT_TRUE(store_.folders.count(L"\\Hostwick"));
  scheduler_->Delete(L"\\Hostwick", L"Other");
  EXPECT_FALSE(store_.folders.count(L"\\Hostwick"));

  scheduler_->Register(L"\\Hostwick", L"Daily update", L"<Task/>");
  // Set after the registration, so that only the deletion is denied.
  store_.delete_task_hr = E_ACCESSDENIED;
  EXPECT_THAT([&] { scheduler_->Delete(L"\\Hostwick", L"Daily update"); },
              testing::ThrowsFailure(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(store_.tasks.count(L"\\Hostwick\\Daily update"));
}

// The daily update's own definition as the program registers it through the scheduler: the
// daily, logon and network triggers, the re-proof as what each run starts; an older version's
// task replaced by turning it on; turning it off leaves no task and no folder.
TEST_F(FakeComTaskSchedulerTest, TheDailyUpdatesDefinitionGoesInWholeAndComesOutWithTheTask) {
  testing::Journal journal;
  testing::FakeProgramInstaller installer{journal};
  testing::FakeUserSession session;
  const DailyUpdateServices daily{*scheduler_, installer, session, L"/refresh"};
  // An older version's task: the installed copy's "/update" on the daily and logon triggers.
  Text older = DailyTaskXml({installer.path, L"/update", session.user_sid, {2026, 1, 1, 8, 0}});
  const std::size_t from = older.find(L"<EventTrigger>");
  // Cuts the whole element: 15 is the length of the closing tag, which find alone would leave
  // behind. If the definition had no such element, erase would throw and stop the test.
  older.erase(from, older.find(L"</EventTrigger>") + 15 - from);
  // Placed directly in the store, so the list of registrations stays empty and the single one
  // expected below is the toggle's own.
  store_.folders.insert(L"\\Hostwick");
  store_.tasks[L"\\Hostwick\\Daily update"] = FakeTask{older};
  installer.installed = true;
  // Has to hold before the toggle: a task that read as current would be turned off instead of
  // replaced.
  ASSERT_FALSE(ReadDailyUpdate(daily).runs_installed_copy) << "the older task reads as current";

  ASSERT_TRUE(ToggleDailyUpdate(daily));
  ASSERT_EQ(store_.registrations.size(), 1u);
  EXPECT_EQ(store_.registrations[0].flags, TASK_CREATE_OR_UPDATE);
  const XmlElement task = ParseXml(store_.tasks.at(L"\\Hostwick\\Daily update").xml);
  const XmlElement* triggers = task.Child(L"Triggers");
  ASSERT_NE(triggers, nullptr);
  std::vector<Text> kinds;
  for (const XmlElement& trigger : triggers->children) kinds.push_back(trigger.name);
  // Checks number and order as well as names, so a trigger lost, doubled or left over from the
  // older task fails here.
  EXPECT_THAT(kinds, ::testing::ElementsAre(L"CalendarTrigger", L"LogonTrigger", L"EventTrigger"));
  const XmlElement* arguments = task.Find({L"Actions", L"Exec", L"Arguments"});
  ASSERT_NE(arguments, nullptr);
  EXPECT_EQ(arguments->text, L"/refresh");
  EXPECT_TRUE(ReadDailyUpdate(daily).runs_installed_copy);

  // The same call now turns the update off, because the task it finds is the current one.
  EXPECT_FALSE(ToggleDailyUpdate(daily));
  EXPECT_TRUE(store_.tasks.empty());
  EXPECT_FALSE(store_.folders.count(L"\\Hostwick"));
}

}  // namespace
}  // namespace hostwick
