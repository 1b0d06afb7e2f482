#pragma once

// Small in-memory stand-ins for the platform interfaces, shared by the tests of every layer.
// Each records what was asked of it in a common journal, so tests can check the order of steps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/http_client.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/code_page_encoder.h"
#include "platform/failure.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "platform/program_installer.h"
#include "platform/random_source.h"
#include "platform/stop.h"
#include "platform/task_scheduler.h"
#include "platform/text_decoder.h"
#include "platform/user_session.h"
#include "testing/fake_address_prober.h"
#include "testing/fake_dns_client.h"
#include "testing/fake_proxy_routes.h"
#include "testing/thread_waits.h"

namespace hostwick::testing {

using Journal = std::vector<std::string>;

// Answers every request at once with `response` or `failure`.
class FakeHttpClient final : public HttpClient {
 public:
  explicit FakeHttpClient(Journal& journal) : journal_(journal) {}

  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    const std::lock_guard lock(mutex_);
    journal_.push_back("http.get");
    requests.push_back(url);
    max_bodies.push_back(limits.max_body);
    if (failure) throw *failure;
    return response;
  }

  HttpResponse response{200, {}};
  std::optional<Failure> failure;
  std::vector<Text> requests;
  std::vector<size_t> max_bodies;

 private:
  Journal& journal_;
  std::mutex mutex_;
};

// Each request blocks until the test answers it (Answer) or, unless it is told to ignore them
// as a stalled system call would, until its stop is requested.
class GatedHttpClient final : public HttpClient {
 public:
  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    std::unique_lock lock(mutex_);
    const size_t index = calls_.size();
    calls_.push_back(Call{url, limits.stop, limits.max_body, std::nullopt, std::nullopt});
    changed_.notify_all();
    Call& call = calls_[index];
    const auto answered = [&call] { return call.answer || call.failure; };
    if (ignore_stop) {
      changed_.wait(lock, answered);
    } else {
      WaitUnlessStopped(changed_, lock, call.stop, answered);
    }
    ++returned_;
    changed_.notify_all();
    if (call.answer) return *call.answer;
    if (call.failure) throw *call.failure;
    throw Failure(kCancelled, "stopped");
  }

  // Waits (ten real seconds at most) until `count` requests have been made; false if they were not.
  bool WaitForCalls(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return calls_.size() >= count; });
  }

  // Waits until `count` requests have returned; false if they did not in time.
  bool WaitForReturns(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return returned_ >= count; });
  }

  void Answer(size_t index, HttpResponse response) {
    const std::lock_guard lock(mutex_);
    calls_.at(index).answer.emplace(std::move(response));
    changed_.notify_all();
  }

  void Fail(size_t index, Failure failure) {
    const std::lock_guard lock(mutex_);
    calls_.at(index).failure.emplace(std::move(failure));
    changed_.notify_all();
  }

  size_t calls() {
    const std::lock_guard lock(mutex_);
    return calls_.size();
  }

  Text url(size_t index) {
    const std::lock_guard lock(mutex_);
    return calls_.at(index).url;
  }

  bool stop_requested(size_t index) {
    const std::lock_guard lock(mutex_);
    return calls_.at(index).stop.StopRequested();
  }

  size_t max_body(size_t index) {
    const std::lock_guard lock(mutex_);
    return calls_.at(index).max_body;
  }

  // Like a request stuck in the system, ignore stops: only an answer ends a call.
  std::atomic<bool> ignore_stop{false};

 private:
  struct Call {
    Text url;
    StopToken stop;
    size_t max_body;
    std::optional<HttpResponse> answer;
    std::optional<Failure> failure;
  };
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Call> calls_;
  int returned_ = 0;
};

// Time moves only when the test says. Waits recheck it every real millisecond, so a wait
// ends soon after the test has moved time past its deadline.
class FakeClock final : public Clock {
 public:
  Ticks Now() override { return Ticks(now_ms_.load()); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Ticks deadline) override {
    if (Now() >= deadline) return;
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }

  void Advance(Ticks by) { now_ms_ += by.count(); }
  void Set(Ticks to) { now_ms_ = to.count(); }

 private:
  std::atomic<long long> now_ms_{1000000};
};

// Decodes "UTF-8" by widening each byte: enough for the ASCII the core's tests feed it.
class FakeTextDecoder final : public TextDecoder {
 public:
  explicit FakeTextDecoder(Journal& journal) : journal_(journal) {}

  Text Decode(BytesView bytes, TextView charset) override {
    journal_.push_back("decode");
    charsets.emplace_back(charset);
    if (failure) throw *failure;
    Text text;
    for (unsigned char c : bytes) text.push_back(static_cast<wchar_t>(c));
    return text;
  }

  std::optional<Failure> failure;
  std::vector<Text> charsets;

 private:
  Journal& journal_;
};

// Hands out the given values in order, then repeats the last one for as long as it is asked.
class FakeRandom final : public RandomSource {
 public:
  explicit FakeRandom(std::deque<float> values = {0.5f}) : values_(std::move(values)) {}

  float NextSingle() override {
    const float value = values_.front();
    if (values_.size() > 1) values_.pop_front();
    return value;
  }

 private:
  std::deque<float> values_;
};

// An in-memory hosts file. Its journal entries begin with `name`, "hosts" unless told.
class FakeHostsFileStore final : public HostsFileStore {
 public:
  explicit FakeHostsFileStore(Journal& journal, std::string name = "hosts")
      : journal_(journal), name_(std::move(name)) {}

  Bytes ReadAll() override {
    journal_.push_back(name_ + ".read");
    if (read_failure) throw *read_failure;
    if (!content) content.emplace();
    return *content;
  }

  std::optional<Bytes> ReadExisting() override {
    journal_.push_back(name_ + ".read_existing");
    if (read_failure) throw *read_failure;
    return content;
  }

  using HostsFileStore::ReplaceAll;
  void ReplaceAll(std::span<const BytesView> runs) override {
    journal_.push_back(name_ + ".replace");
    if (write_failure) throw *write_failure;
    if (!changes_by_another_program.empty()) {
      content = changes_by_another_program.front();
      changes_by_another_program.pop_front();
      throw HostsFileChanged(kHostsFileChanged, "Another program changed the hosts file.");
    }
    content.emplace();
    for (BytesView run : runs) content->append(run);
    ++writes;
  }

  void Remove() override {
    journal_.push_back(name_ + ".remove");
    if (remove_failure) throw *remove_failure;
    content.reset();
  }

  std::optional<Bytes> content;  // nullopt: the file does not exist
  std::optional<Failure> read_failure;
  std::optional<Failure> write_failure;
  std::optional<Failure> remove_failure;
  // What another program writes, one per replace, just before each of the next replaces; each
  // of them then fails as the real store's does.
  std::deque<Bytes> changes_by_another_program;
  int writes = 0;

 private:
  Journal& journal_;
  std::string name_;
};

// Narrows characters below 0x80 and writes '?' for the rest, like an ANSI code page that only
// knows ASCII.
class FakeCodePageEncoder final : public CodePageEncoder {
 public:
  Bytes Encode(TextView text) override {
    Bytes bytes;
    for (wchar_t c : text) bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return bytes;
  }
};

class FakeProcessLauncher final : public ProcessLauncher {
 public:
  struct Launch {
    Text command_line;
    ShowMode show;
    bool as_desktop_user;
  };

  explicit FakeProcessLauncher(Journal& journal) : journal_(journal) {}

  void LaunchCommandLine(const Text& commandLine, ShowMode show) override {
    Record(commandLine, show, false);
  }

  void LaunchAsDesktopUser(const Text& commandLine, ShowMode show) override {
    Record(commandLine, show, true);
  }

  std::optional<Failure> failure;
  std::vector<Launch> launches;

 private:
  void Record(const Text& commandLine, ShowMode show, bool as_desktop_user) {
    journal_.push_back("launch");
    if (failure) throw *failure;
    launches.push_back({commandLine, show, as_desktop_user});
  }

  Journal& journal_;
};

// Tasks in memory, keyed by folder and name. A registered task reports back the XML it was
// registered with, unless `reported_xml` says otherwise (as Wine's scheduler, which keeps only
// some of a definition).
class FakeTaskScheduler final : public TaskScheduler {
 public:
  using Key = std::pair<Text, Text>;

  explicit FakeTaskScheduler(Journal& journal) : journal_(journal) {}

  std::optional<RegisteredTask> Find(TextView folder, TextView name) override {
    journal_.push_back("tasks.find");
    if (find_failure) throw *find_failure;
    const auto task = tasks.find(Key(folder, name));
    if (task == tasks.end()) return std::nullopt;
    RegisteredTask found = task->second;
    if (reported_xml) found.xml = *reported_xml;
    return found;
  }

  void Register(TextView folder, TextView name, const Text& xml) override {
    journal_.push_back("tasks.register");
    if (register_failure) throw *register_failure;
    tasks[Key(folder, name)] = RegisteredTask{xml, std::nullopt};
  }

  void Delete(TextView folder, TextView name) override {
    journal_.push_back("tasks.delete");
    if (delete_failure) throw *delete_failure;
    tasks.erase(Key(folder, name));
  }

  // The XML of the one task at `folder` and `name`; empty when there is none.
  Text XmlOf(TextView folder, TextView name) const {
    const auto task = tasks.find(Key(folder, name));
    return task == tasks.end() ? Text() : task->second.xml;
  }

  std::map<Key, RegisteredTask> tasks;
  std::optional<Text> reported_xml;
  std::optional<Failure> find_failure;
  std::optional<Failure> register_failure;
  std::optional<Failure> delete_failure;

 private:
  Journal& journal_;
};

// The installed copy as one flag.
class FakeProgramInstaller final : public ProgramInstaller {
 public:
  explicit FakeProgramInstaller(Journal& journal) : journal_(journal) {}

  Text InstalledPath() override { return path; }
  bool IsInstalled() override { return installed; }
  bool IsRunningInstalledCopy() override { return running_copy; }

  void Install() override {
    journal_.push_back("copy.install");
    if (install_failure) throw *install_failure;
    installed = true;
  }

  void Remove() override {
    journal_.push_back("copy.remove");
    if (remove_failure) throw *remove_failure;
    if (running_copy) throw Failure(kInvalidArgument, "The copy is the running program.");
    installed = false;
  }

  Text path = L"C:\\Program Files\\Hostwick\\Hostwick.exe";
  bool installed = false;
  bool running_copy = false;
  std::optional<Failure> install_failure;
  std::optional<Failure> remove_failure;

 private:
  Journal& journal_;
};

class FakeUserSession final : public UserSession {
 public:
  Text UserSid() override { return user_sid; }
  LocalTime Now() override { return now; }

  Text user_sid = L"S-1-5-21-1-2-3-1001";
  LocalTime now{2026, 12, 21, 9, 0};
};

// One of each fake, wired to one journal.
struct FakePlatform {
  Journal journal;
  FakeHttpClient http{journal};
  FakeTextDecoder decoder{journal};
  FakeRandom random;
  FakeClock clock;
  FakeHostsFileStore hosts{journal};
  FakeHostsFileStore backup{journal, "backup"};  // the backup beside the hosts file
  FakeCodePageEncoder encoder;
  FakeProcessLauncher launcher{journal};
  FakeTaskScheduler tasks{journal};
  FakeProgramInstaller installer{journal};
  FakeUserSession session;
  // Every probe is refused and every DNS server knows no name, unless the test says otherwise.
  FakeAddressProber prober;
  FakeDnsClient dns;
  // Nothing goes through a proxy, unless the test says otherwise.
  FakeProxyRoutes proxy;
  // Last, so that it ends first: its end stops and joins the work still running on the fakes.
  BackgroundWork work;
};

}  // namespace hostwick::testing
