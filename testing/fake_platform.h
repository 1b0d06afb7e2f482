#pragma once

// Small in-memory stand-ins for the platform interfaces, shared by the tests of every layer.
// Each records what was asked of it in a common journal, so tests can check the order of steps.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/hosts_file_store.h"
#include "platform/http_client.h"
#include "platform/process_launcher.h"
#include "platform/random_source.h"
#include "platform/text_decoder.h"

namespace hostwick::testing {

using Journal = std::vector<std::string>;

class FakeHttpClient final : public HttpClient {
 public:
  explicit FakeHttpClient(Journal& journal) : journal_(journal) {}

  HttpResponse Get(const Text& url) override {
    journal_.push_back("http.get");
    requests.push_back(url);
    if (failure) throw *failure;
    return response;
  }

  HttpResponse response{200, {}};
  std::optional<Failure> failure;
  std::vector<Text> requests;

 private:
  Journal& journal_;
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

// An in-memory hosts file. Encode narrows characters below 0x80 and writes '?' for the rest,
// like an ANSI code page that only knows ASCII.
class FakeHostsFileStore final : public HostsFileStore {
 public:
  explicit FakeHostsFileStore(Journal& journal) : journal_(journal) {}

  Bytes ReadAll() override {
    journal_.push_back("hosts.read");
    if (read_failure) throw *read_failure;
    if (!content) content.emplace();
    return *content;
  }

  using HostsFileStore::ReplaceAll;
  void ReplaceAll(std::span<const BytesView> runs) override {
    journal_.push_back("hosts.replace");
    if (write_failure) throw *write_failure;
    if (!changes_by_another_program.empty()) {
      content = changes_by_another_program.front();
      changes_by_another_program.pop_front();
      throw HostsFileChanged(kHostsFileChanged, L"Another program changed the hosts file.");
    }
    content.emplace();
    for (BytesView run : runs) content->append(run);
    ++writes;
  }

  Bytes Encode(TextView text) override {
    Bytes bytes;
    for (wchar_t c : text) bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return bytes;
  }

  std::optional<Bytes> content;  // nullopt: the file does not exist
  std::optional<Failure> read_failure;
  std::optional<Failure> write_failure;
  // What another program writes, one per replace, just before each of the next replaces; each
  // of them then fails as the real store's does.
  std::deque<Bytes> changes_by_another_program;
  int writes = 0;

 private:
  Journal& journal_;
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

// One of each fake, wired to one journal.
struct FakePlatform {
  Journal journal;
  FakeHttpClient http{journal};
  FakeTextDecoder decoder{journal};
  FakeRandom random;
  FakeHostsFileStore hosts{journal};
  FakeProcessLauncher launcher{journal};
};

}  // namespace hostwick::testing
