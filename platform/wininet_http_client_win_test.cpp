// Runs against the loopback servers that wininet_http_client_win_test.sh starts in a private
// network namespace; the script passes their addresses and request logs in the environment.

#include <windows.h>

#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <thread>
#include <cwctype>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

constexpr char kListBody[] = "# GitHub Host Start\r\n140.82.112.4 github.com\r\n# GitHub Host End";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Text Widen(const std::string& text) { return Text(text.begin(), text.end()); }

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The log lines, one JSON object each, of the requests whose path is exactly `path`.
std::vector<std::string> LoggedRequests(const std::string& log, const std::string& path) {
  std::vector<std::string> found;
  std::istringstream lines(ReadFile(log));
  const std::string needle = "\"path\": \"" + path + "\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasWords(const Text& text) {
  return std::count_if(text.begin(), text.end(), [](wchar_t c) { return std::iswalpha(c); }) >= 8;
}

struct Server {
  const char* name;
  const char* url_variable;
  const char* log_variable;
};

class HttpClientTest : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    base_ = Environment(GetParam().url_variable);
    log_ = Environment(GetParam().log_variable);
    if (base_.empty()) GTEST_SKIP() << "run by wininet_http_client_win_test.sh";
  }

  HttpResponse Get(const std::string& path) {
    return MakeWinInetHttpClient()->Get(Widen(base_ + path), {});
  }

  std::string base_;
  std::string log_;
};

TEST_P(HttpClientTest, SendsOnePlainGetAndReturnsTheWholeBody) {
  const HttpResponse response = Get("/list?rNum=4321");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, kListBody);

  const std::vector<std::string> requests = LoggedRequests(log_, "/list?rNum=4321");
  ASSERT_EQ(requests.size(), 1u);
  const std::string request = Lower(requests[0]);
  EXPECT_NE(request.find("\"method\": \"get\""), std::string::npos) << request;
  EXPECT_NE(request.find("\"body_length\": 0"), std::string::npos) << request;
  EXPECT_EQ(request.find("authorization"), std::string::npos) << request;
  EXPECT_EQ(request.find("cookie"), std::string::npos) << request;
  EXPECT_NE(request.find("[\"pragma\", \"no-cache\"]"), std::string::npos) << request;
}

TEST_P(HttpClientTest, TheSameAddressAgainReachesTheServerAgain) {
  Get("/list?rNum=77");
  Get("/list?rNum=77");
  EXPECT_EQ(LoggedRequests(log_, "/list?rNum=77").size(), 2u) << "an answer came from a cache";
}

TEST_P(HttpClientTest, ErrorStatusesComeBackWithTheirBodies) {
  const struct {
    const char* path;
    long status;
    const char* body;
  } cases[] = {{"/missing?rNum=1", 404, "no such file"}, {"/error?rNum=2", 500, "it broke"}};
  for (const auto& c : cases) {
    const HttpResponse response = Get(c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.body, c.body) << c.path;
  }
}

TEST_P(HttpClientTest, SeveralMegabytesArrivingInPiecesComeBackWhole) {
  const std::string expected = ReadFile(Environment("HOSTWICK_TEST_BIG_BODY"));
  ASSERT_GT(expected.size(), 4u << 20);
  const HttpResponse response = Get("/big?rNum=3");
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(response.body.size(), expected.size());
  EXPECT_TRUE(response.body == expected);
}

// Only an announced length shows that a body broke off: WinINet reports a chunked body whose
// connection closes early as complete, and offers no way to tell.
TEST_P(HttpClientTest, AnAnswerThatBreaksOffBeforeItsLengthIsAFailure) {
  try {
    const HttpResponse response = Get("/cut?rNum=10");
    ADD_FAILURE() << response.body.size() << " bytes of a broken answer came back as a body";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 12030) << failure.what();
    EXPECT_TRUE(HasWords(failure.description())) << failure.what();
  }
}

// An answer without end is refused once it passes the limit, having held no more than that.
TEST_P(HttpClientTest, BodiesPastTheLimitAreRefusedAsSoonAsTheyPassIt) {
  const struct {
    const char* path;
    size_t max_body;
  } cases[] = {{"/endless?rNum=20", 2u << 20}, {"/list?rNum=21", 10}, {"/big?rNum=22", 1u << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto begun = std::chrono::steady_clock::now();
    try {
      const HttpResponse response =
          MakeWinInetHttpClient()->Get(Widen(base_ + c.path), HttpRequestLimits{{}, c.max_body, 0});
      ADD_FAILURE() << response.body.size() << " bytes came back";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kAnswerTooLarge) << failure.what();
      EXPECT_TRUE(HasWords(failure.description())) << failure.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
  }
}

TEST_P(HttpClientTest, RedirectOnTheSameSchemeIsFollowed) {
  const HttpResponse response = Get("/hop?rNum=5");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, kListBody);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpClientTest,
    ::testing::Values(Server{"Http", "HOSTWICK_TEST_HTTP_URL", "HOSTWICK_TEST_HTTP_LOG"},
                      Server{"Https", "HOSTWICK_TEST_HTTPS_URL", "HOSTWICK_TEST_HTTPS_LOG"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Runs `url` and expects a Failure whose number is one of `numbers`, explained in words.
void ExpectFailure(const std::string& url, std::initializer_list<long> numbers) {
  if (url.empty()) GTEST_SKIP() << "run by wininet_http_client_win_test.sh";
  try {
    const HttpResponse response = MakeWinInetHttpClient()->Get(Widen(url), {});
    ADD_FAILURE() << url << " answered " << response.status;
  } catch (const Failure& failure) {
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), failure.number()), numbers.end())
        << failure.what();
    EXPECT_TRUE(HasWords(failure.description())) << failure.what();
  }
}

TEST(HttpClientFailureTest, HttpsRedirectToHttpIsRefusedNotFollowed) {
  const std::string https = Environment("HOSTWICK_TEST_HTTPS_URL");
  ExpectFailure(https.empty() ? "" : https + "/to-http?rNum=6", {12040});
  EXPECT_TRUE(LoggedRequests(Environment("HOSTWICK_TEST_HTTP_LOG"), "/list?from=redirect").empty())
      << "the insecure address was fetched";
}

TEST(HttpClientFailureTest, UntrustedCertificateIsAFailure) {
  const std::string url = Environment("HOSTWICK_TEST_UNTRUSTED_URL");
  ExpectFailure(url.empty() ? "" : url + "/list?rNum=7", {12045});
  EXPECT_TRUE(LoggedRequests(Environment("HOSTWICK_TEST_UNTRUSTED_LOG"), "/list?rNum=7").empty())
      << "the request went out over the untrusted channel";
}

TEST(HttpClientFailureTest, ConnectionRefusedIsAFailure) {
  ExpectFailure(Environment("HOSTWICK_TEST_REFUSED_URL"), {12029});
}

// A host that holds the connection, the files by which its server says that it holds one and
// is told to let go (see wininet_http_client_win_test.sh), and the test's name.
struct HeldHost {
  const char* url_variable;
  const char* underway_variable;
  const char* release_variable;
  const char* name;
};

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  const Text wide = Widen(path);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A request to a host that never answers, on a thread of its own as the download runs it, and
// stopped from the test's thread once the host holds it.
class StoppedRequestTest : public ::testing::TestWithParam<HeldHost> {};

TEST_P(StoppedRequestTest, AStopReturnsAtOnceAndTheRequestEndsCancelled) {
  const std::string url = Environment(GetParam().url_variable);
  if (url.empty()) GTEST_SKIP() << "run by wininet_http_client_win_test.sh";
  // Shared with the request's thread, which outlives this test if the request never ends.
  struct Outcome {
    std::atomic<long> number{0};
    std::promise<void> ended;
  };
  auto outcome = std::make_shared<Outcome>();
  std::future<void> ended = outcome->ended.get_future();
  std::stop_source stop;
  // Long enough that nothing but the stop can end the request in this test.
  constexpr unsigned kTimeoutMs = 120000;
  std::thread([outcome, token = stop.get_token(), address = Widen(url)] {
    try {
      MakeWinInetHttpClient()->Get(address, HttpRequestLimits{token, 2u << 20, kTimeoutMs});
    } catch (const Failure& failure) {
      outcome->number = failure.number();
    }
    outcome->ended.set_value();
  }).detach();
  ASSERT_TRUE(WaitForFile(Environment(GetParam().underway_variable), std::chrono::seconds(20)))
      << "the host never got the request";
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the host answered after all: " << outcome->number;

  const auto begun = std::chrono::steady_clock::now();
  stop.request_stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1))
      << "stopping held the stopping thread";
  // Where the system lets the blocked call go at the stop, the request has ended already;
  // where it does not (Wine, in a stalled handshake or a connect whose SYNs are dropped), the
  // host now lets the connection fail, and the call returns. Either way it must end as
  // cancelled, not with the connection's own failure nor with an answer.
  std::ofstream(Environment(GetParam().release_variable)) << "go\n";
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the request did not end once the host let go";
  EXPECT_EQ(outcome->number, ERROR_INTERNET_OPERATION_CANCELLED) << outcome->number;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, StoppedRequestTest,
    ::testing::Values(HeldHost{"HOSTWICK_TEST_STALLED_URL", "HOSTWICK_TEST_STALLED_UNDERWAY",
                               "HOSTWICK_TEST_STALLED_RELEASE", "AcceptsAndNeverAnswers"},
                      HeldHost{"HOSTWICK_TEST_DROPPING_URL", "HOSTWICK_TEST_DROPPING_UNDERWAY",
                               "HOSTWICK_TEST_DROPPING_RELEASE", "DropsConnectionAttempts"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HttpClientFailureTest, UnresolvableNameIsAFailure) {
  const bool sandboxed = !Environment("HOSTWICK_TEST_HTTP_URL").empty();
  ExpectFailure(sandboxed ? "http://hostwick-test.invalid/list?rNum=8" : "", {12007});
}

}  // namespace
}  // namespace hostwick
