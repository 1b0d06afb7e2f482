// Runs against the loopback servers of winsock_http_client_win_test.world.json, in a private
// network namespace (world_win_test.sh) whose DNS points cdn.jsdelivr.net, a name of the
// certificate, at the loopback: Wine checks a certificate's DNS names only. The description
// passes the servers' addresses and request logs in the environment.

#include <windows.h>

#include <wininet.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/internet_error_numbers.h"
#include "net/net_win.h"
#include "platform/background_work.h"
#include "platform/failure.h"
#include "platform/stop.h"

namespace hostwick {
namespace {

// Runs the clients' name lookups; joined when the test program ends.
BackgroundWork& LookupWork() {
  static BackgroundWork work;
  return work;
}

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
    if (base_.empty()) GTEST_SKIP() << "run by world_win_test.sh";
  }

  HttpResponse Get(const std::string& path) {
    return MakeWinsockHttpClient(LookupWork())->Get(Widen(base_ + path), {});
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

// Half a list would be merged as if it were the whole: a body that ends before its announced
// length or its last chunk is a failure.
TEST_P(HttpClientTest, AnAnswerThatBreaksOffBeforeItsEndIsAFailure) {
  for (const char* path : {"/cut?rNum=10", "/cut-chunks?rNum=13"}) {
    SCOPED_TRACE(path);
    try {
      const HttpResponse response = Get(path);
      ADD_FAILURE() << response.body.size() << " bytes of a broken answer came back as a body";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kInternetConnectionAborted) << failure.what();
    }
  }
}

TEST_P(HttpClientTest, ABodyWithoutLengthEndsWhereTheConnectionCloses) {
  const HttpResponse response = Get("/until-close?rNum=14");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "# GitHub Host Start\r\n# GitHub Host End");
}

// Headers without end are refused once they pass 64 KB, quickly, having held no more than that.
TEST_P(HttpClientTest, HeadersPastTheirLimitAreRefused) {
  const auto begun = std::chrono::steady_clock::now();
  try {
    // A time limit, so that a client without the bound fails rather than fills the memory.
    const HttpResponse response =
        MakeWinsockHttpClient(LookupWork())
            ->Get(Widen(base_ + "/endless-headers?rNum=15"), HttpRequestLimits{{}, 2u << 20, 3000});
    ADD_FAILURE() << "answered " << response.status;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kAnswerTooLarge) << failure.what();
    EXPECT_THAT(failure.note(), ::testing::HasSubstr("headers")) << failure.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
}

// A server that always has more to send is held to the time limit too, not only one that
// makes the client wait.
TEST_P(HttpClientTest, AnAnswerThatNeverPausesEndsAtTheTimeLimit) {
  const auto begun = std::chrono::steady_clock::now();
  try {
    const HttpResponse response =
        MakeWinsockHttpClient(LookupWork())
            ->Get(Widen(base_ + "/endless?rNum=19"), HttpRequestLimits{{}, 256u << 20, 500});
    ADD_FAILURE() << response.body.size() << " bytes came back";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kNoAnswerInTime) << failure.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(1000));
}

TEST_P(HttpClientTest, ARedirectLoopEndsAfterAFewHops) {
  try {
    const HttpResponse response = Get("/loop?rNum=16");
    ADD_FAILURE() << "answered " << response.status;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kInternetRedirectFailed) << failure.what();
  }
  const size_t hops = LoggedRequests(log_, "/loop?again=1").size();
  EXPECT_GE(hops, 2u);
  EXPECT_LE(hops, 10u);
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
          MakeWinsockHttpClient(LookupWork())
              ->Get(Widen(base_ + c.path), HttpRequestLimits{{}, c.max_body, 0});
      ADD_FAILURE() << response.body.size() << " bytes came back";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kAnswerTooLarge) << failure.what();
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

// Runs `url` and expects a Failure whose number is one of `numbers`.
void ExpectFailure(const std::string& url, std::initializer_list<long> numbers) {
  if (url.empty()) GTEST_SKIP() << "run by world_win_test.sh";
  try {
    const HttpResponse response = MakeWinsockHttpClient(LookupWork())->Get(Widen(url), {});
    ADD_FAILURE() << url << " answered " << response.status;
  } catch (const Failure& failure) {
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), failure.number()), numbers.end())
        << failure.what();
  }
}

TEST(HttpClientFailureTest, HttpsRedirectToHttpIsRefusedNotFollowed) {
  const std::string https = Environment("HOSTWICK_TEST_HTTPS_URL");
  ExpectFailure(https.empty() ? "" : https + "/to-http?rNum=6", {kInternetHttpsToHttp});
  EXPECT_TRUE(LoggedRequests(Environment("HOSTWICK_TEST_HTTP_LOG"), "/list?from=redirect").empty())
      << "the insecure address was fetched";
}

// The refused address is named in the message without the control characters it came with.
TEST(HttpClientFailureTest, ARedirectsControlCharactersDoNotReachTheMessage) {
  const std::string https = Environment("HOSTWICK_TEST_HTTPS_URL");
  if (https.empty()) GTEST_SKIP() << "run by world_win_test.sh";
  try {
    MakeWinsockHttpClient(LookupWork())->Get(Widen(https + "/to-http-escaped?rNum=8"), {});
    ADD_FAILURE() << "the redirect to http was followed";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kInternetHttpsToHttp) << failure.what();
    // Nothing the server sent reaches the failure: its note is the program's own.
    EXPECT_EQ(std::string(failure.note()).find("127.0.0.1"), std::string::npos) << failure.what();
    EXPECT_TRUE(failure.subject().empty());
  }
}

TEST(HttpClientFailureTest, UntrustedCertificateIsAFailure) {
  const std::string url = Environment("HOSTWICK_TEST_UNTRUSTED_URL");
  ExpectFailure(url.empty() ? "" : url + "/list?rNum=7", {kInternetUntrustedAuthority});
  EXPECT_TRUE(LoggedRequests(Environment("HOSTWICK_TEST_UNTRUSTED_LOG"), "/list?rNum=7").empty())
      << "the request went out over the untrusted channel";
}

TEST(HttpClientFailureTest, ConnectionRefusedIsAFailure) {
  ExpectFailure(Environment("HOSTWICK_TEST_REFUSED_URL"), {kInternetCannotConnect});
}

// A host that never answers, and how the test learns that it holds the request: a file its
// server writes once it holds a connection.
struct HeldHost {
  const char* url_variable;       // empty: the HTTPS server's slow-headers route
  const char* underway_variable;  // the file, or empty where there is none
  const char* name;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string HeldUrl(const HeldHost& host, const char* rnum) {
  if (*host.url_variable) return Environment(host.url_variable);
  const std::string https = Environment("HOSTWICK_TEST_HTTPS_URL");
  return https.empty() ? "" : https + "/slow-headers?rNum=" + rnum;
}

// A request to such a host, on a thread of its own as the download runs it, stopped from the
// test's thread once the host holds it: the stop returns at once and the request's thread ends
// within 2 s, cancelled.
class StoppedRequestTest : public ::testing::TestWithParam<HeldHost> {};

TEST_P(StoppedRequestTest, AStopEndsTheRequestWithinTwoSeconds) {
  const HeldHost& host = GetParam();
  const std::string url = HeldUrl(host, "17");
  if (url.empty()) GTEST_SKIP() << "run by world_win_test.sh";
  struct Outcome {
    std::atomic<bool> ended{false};
    std::atomic<long> number{0};
  };
  auto outcome = std::make_shared<Outcome>();
  StopSource stop;
  std::thread request([outcome, token = stop.Token(), address = Widen(url)] {
    try {
      MakeWinsockHttpClient(LookupWork())->Get(address, HttpRequestLimits{token, 2u << 20, 60000});
    } catch (const Failure& failure) {
      outcome->number = failure.number();
    }
    outcome->ended = true;
  });
  // The slow-headers route has no such signal: its headers take far longer than this test to
  // overflow, so a stop at any moment meets the request under way or before it began.
  if (*host.underway_variable) {
    const Text underway = Widen(Environment(host.underway_variable));
    EXPECT_TRUE(WaitFor(
        [&] { return ::GetFileAttributesW(underway.c_str()) != INVALID_FILE_ATTRIBUTES; },
        std::chrono::seconds(20)))
        << "the host never got the request";
  }
  EXPECT_FALSE(outcome->ended) << "the host answered after all: " << outcome->number;

  const auto begun = std::chrono::steady_clock::now();
  stop.RequestStop();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1))
      << "stopping held the stopping thread";
  WaitFor([&] { return outcome->ended.load(); }, std::chrono::seconds(2));
  ASSERT_TRUE(outcome->ended) << "the request went on after its stop";
  request.join();
  EXPECT_EQ(outcome->number, ERROR_INTERNET_OPERATION_CANCELLED);
}

// With a time limit and no stop, each such request ends at its limit.
TEST_P(StoppedRequestTest, TheTimeLimitEndsTheRequest) {
  const std::string url = HeldUrl(GetParam(), "18");
  if (url.empty()) GTEST_SKIP() << "run by world_win_test.sh";
  const auto begun = std::chrono::steady_clock::now();
  try {
    MakeWinsockHttpClient(LookupWork())->Get(Widen(url), HttpRequestLimits{{}, 2u << 20, 1000});
    ADD_FAILURE() << "answered";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kNoAnswerInTime) << failure.what();
  }
  const auto took = std::chrono::steady_clock::now() - begun;
  EXPECT_GE(took, std::chrono::milliseconds(990));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, StoppedRequestTest,
    ::testing::Values(
        HeldHost{"HOSTWICK_TEST_STALLED_URL", "HOSTWICK_TEST_STALLED_UNDERWAY",
                 "AcceptsAndNeverAnswers"},
        HeldHost{"HOSTWICK_TEST_DROPPING_URL", "HOSTWICK_TEST_DROPPING_UNDERWAY",
                 "DropsConnectionAttempts"},
        HeldHost{"", "", "SendsHeadersSlowly"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HttpClientFailureTest, UnresolvableNameIsAFailure) {
  const bool sandboxed = !Environment("HOSTWICK_TEST_HTTP_URL").empty();
  ExpectFailure(sandboxed ? "http://hostwick-test.invalid/list?rNum=8" : "",
                {kInternetNameNotResolved});
}

}  // namespace
}  // namespace hostwick
