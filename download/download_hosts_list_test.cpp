/*
 * Tests the hosts list download at three levels: judging a single answer, downloading from one
 * address, and racing the default addresses. The race tests run the download on its own thread and
 * drive it step by step: they set a fake clock or settle a request, then wait until the next
 * request has arrived before touching it by its index. Without that wait the test thread would run
 * ahead of the download. The other tests call straight through, with fakes that need no such
 * steering.
 */
#include "download/download_hosts_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using std::chrono::milliseconds;
using testing::FakePlatform;
using testing::GatedHttpClient;

const char kList[] = "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n";

// Stands in for the update's check of the list's markers.
void RequireStart(TextView list) {
  // Looks for the start marker only, which is enough to tell kList from the HTML pages used below.
  if (list.find(L"# GitHub Host Start") == TextView::npos) {
    throw Failure(kInvalidArgument, "no \"# GitHub Host Start\" marker");
  }
}
// What kList decodes to. It is all ASCII, so its characters are as many as kList's bytes.
const wchar_t kListText[] = L"# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n";

// A download on a thread of its own, as the window runs it, against requests the test answers.
class DownloadRaceTest : public ::testing::Test {
 protected:
  void Start() {
    // The async policy forces a thread of its own; a deferred call would not begin until get(),
    // and the tests would wait for requests that never come.
    result_ = std::async(std::launch::async, [this] {
      return DownloadHostsList({gated_, fake_.decoder, fake_.random, fake_.clock, work_},
                               RequireStart, stop_.Token(), [this](const Text& host) {
                                 // Runs on the download's thread. The test that reads asked_ does
                                 // so without the lock, but only after Result has returned, when
                                 // no more calls can come.
                                 const std::lock_guard lock(mutex_);
                                 asked_.push_back(host);
                               });
    });
  }

  // The download's result, waited for ten real seconds at most.
  Text Result() {
    EXPECT_EQ(result_.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the download did not end";
    // Rethrows on the test's thread whatever ended the download, which is how ResultFailure gets
    // to catch its Failure.
    return result_.get();
  }

  Failure ResultFailure() {
    try {
      const Text text = Result();
      ADD_FAILURE() << "the download succeeded";
    } catch (const Failure& failure) {
      return failure;
    }
    // Reached only after the unexpected success was reported above; the value merely completes the
    // function.
    return Failure(0, "");
  }

  // Moves the clock to `ms` after the start and waits for the request that is then due.
  void AdvanceTo(int ms, size_t calls_expected) {
    // The time is counted from start_, not from the last call, so successive calls name points in
    // time rather than steps.
    fake_.clock.Set(start_ + milliseconds(ms));
    ASSERT_TRUE(gated_.WaitForCalls(calls_expected)) << "no request " << calls_expected << " at "
                                                      << ms << " ms";
  }

  FakePlatform fake_;
  GatedHttpClient gated_;
  BackgroundWork work_;  // ends before the client its requests use
  StopSource stop_;
  std::mutex mutex_;
  std::vector<Text> asked_;
  // Declared after everything the download uses, so it is destroyed first. The destructor of a
  // future from std::async waits for its thread, which therefore cannot outlive the mutex, the
  // stop source or the fakes.
  std::future<Text> result_;
  // Initialised after fake_, whose clock it reads, and before a test can move that clock.
  const milliseconds start_ = fake_.clock.Now();
};

TEST_F(DownloadRaceTest, AStalledFirstAddressIsOvertakenAfter2SAndLeftBehindUnharmed) {
  gated_.ignore_stop = true;  // as WinINet does in a stalled handshake
  Start();
  ASSERT_TRUE(gated_.WaitForCalls(1));
  // The first request is neither answered nor failed, so only the passing of 2000 ms can bring the
  // second.
  AdvanceTo(2000, 2);
  EXPECT_THAT(gated_.url(0), StartsWith(L"https://cdn.jsdelivr.net/gh/vantorel/github-hosts/hosts?rNum="));
  EXPECT_THAT(gated_.url(1),
              StartsWith(L"https://fastly.jsdelivr.net/gh/vantorel/github-hosts/hosts?rNum="));
  // The default policy's limit must reach the client: 2 << 20 is 2,097,152 bytes.
  EXPECT_EQ(gated_.max_body(1), 2u << 20);
  gated_.Answer(1, {200, kList});

  EXPECT_EQ(Result(), kListText);
  EXPECT_TRUE(gated_.stop_requested(0)) << "the loser was not cancelled";
  EXPECT_THAT(asked_, ElementsAre(L"cdn.jsdelivr.net", L"fastly.jsdelivr.net"));
  // The abandoned request ends long after the download returned; it must find its state intact
  // (run under the sanitizers, a use after free shows here).
  gated_.Answer(0, {200, "late"});
  EXPECT_TRUE(gated_.WaitForReturns(2));
  EXPECT_EQ(gated_.calls(), 2u);
}

TEST_F(DownloadRaceTest, StoppingFromOutsideEndsItAtOnceWithoutWaitingForTheRequest) {
  gated_.ignore_stop = true;
  Start();
  ASSERT_TRUE(gated_.WaitForCalls(1));
  stop_.RequestStop();

  const Failure failure = ResultFailure();
  EXPECT_EQ(failure.number(), kCancelled);
  // Each request has a stop source of its own, so this shows that the download passed the outer
  // stop on.
  EXPECT_TRUE(gated_.stop_requested(0));
  // The request is let go only after the download has thrown, so the throw cannot have depended on
  // its return. The calls are counted after that, to catch a late start.
  gated_.Answer(0, {200, kList});
  EXPECT_TRUE(gated_.WaitForReturns(1));
  EXPECT_EQ(gated_.calls(), 1u) << "a request started after the stop";
}

TEST_F(DownloadRaceTest, EveryAddressStalledFailsOnTimeNamingEachWithoutAnyRequestReturning) {
  gated_.ignore_stop = true;
  Start();
  ASSERT_TRUE(gated_.WaitForCalls(1));
  // The remaining four addresses start at 2000, 4000, 6000 and 8000 ms, which brings the calls
  // from two up to five.
  for (int i = 1; i < 5; ++i) AdvanceTo(2000 * i, i + 1);
  // This is 10 s after the last request started at 8000 ms; by then every address is expected to
  // have passed its limit.
  fake_.clock.Set(start_ + milliseconds(18000));

  const Failure failure = ResultFailure();
  EXPECT_EQ(failure.number(), kNoAnswerInTime);
  // Each address is named by its try, in order, each given up at its own limit.
  ASSERT_EQ(failure.causes().size(), 5u);
  const wchar_t* const hosts[] = {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net",
                                  L"gcore.jsdelivr.net", L"testingcf.jsdelivr.net",
                                  L"raw.githubusercontent.com"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(failure.causes()[i].subject(), hosts[i]);
    EXPECT_EQ(failure.causes()[i].number(), kNoAnswerInTime);
    EXPECT_THAT(failure.causes()[i].note(), HasSubstr("address's limit"));
  }
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(gated_.stop_requested(i)) << i;
  // Releases the held requests. Their status no longer matters, as the result has already been
  // taken.
  for (size_t i = 0; i < 5; ++i) gated_.Answer(i, {500, ""});
  EXPECT_TRUE(gated_.WaitForReturns(5));
}

TEST_F(DownloadRaceTest, AFailureStartsTheNextAddressAtOnceAndAnUnusableAnswerIsNoWin) {
  Start();
  ASSERT_TRUE(gated_.WaitForCalls(1));
  // The clock is not moved in this test, so each further request can only come from the failure
  // before it.
  gated_.Fail(0, Failure(12029, "A connection with the server could not be established."));
  ASSERT_TRUE(gated_.WaitForCalls(2));
  // A success status with a body that RequireStart refuses: the download reports it to the race as
  // a failure, and the third address is asked.
  gated_.Answer(1, {200, "<html>a captive portal</html>"});
  ASSERT_TRUE(gated_.WaitForCalls(3));
  gated_.Answer(2, {200, kList});
  EXPECT_EQ(Result(), kListText);
  EXPECT_EQ(fake_.clock.Now(), start_) << "no time had to pass";
}

// What counts as a usable answer, and the reason given for one that is not.
TEST(UsableListTest, AcceptsOnlyAWholeListWithinTheLimit) {
  // The padding leaves the marker in place, so the size alone decides. A limit equal to the size
  // passes, and one byte less is refused.
  const std::string at_limit = std::string(kList) + std::string(100, '#');
  const struct {
    const char* name;
    HttpResponse response;
    size_t max_body;
    long number;  // 0: usable
    bool http_status;  // the number is the answer's status, not a code of the system
  } cases[] = {
      {"a list", {200, kList}, 2u << 20, 0, false},
      {"a list exactly at the limit", {203, at_limit}, at_limit.size(), 0, false},
      {"one byte past the limit", {200, at_limit}, at_limit.size() - 1, kAnswerTooLarge, false},
      {"a 404 page", {404, "<html>Not Found</html>"}, 2u << 20, 404, true},
      {"a redirect left unfollowed", {302, ""}, 2u << 20, 302, true},
      {"a page the list's check refuses", {200, "<html>hi</html>"}, 2u << 20, kInvalidArgument,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    try {
      const Text list = UsableList(fake.decoder, c.response, c.max_body, RequireStart);
      // Reached only when no Failure was thrown, so a case that expects a number fails here.
      EXPECT_EQ(c.number, 0) << "taken as a list";
      EXPECT_EQ(list.size(), c.response.body.size());
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << failure.what();
      EXPECT_EQ(failure.http_status(), c.http_status);
    }
  }
}

// Takes any text as the list.
void AcceptAnything(TextView) {}

// The check takes anything, so only the status can cause the refusal. The fake decoder notes each
// charset it is asked for, and an empty list shows that the status was tested first.
TEST(UsableListTest, AnyStatusOutside2xxIsRefusedBeforeTheBodyIsDecoded) {
  for (long status : {0L, 199L, 301L, 304L, 404L, 500L, 503L}) {
    SCOPED_TRACE(status);
    FakePlatform fake;
    try {
      UsableList(fake.decoder, {status, "<html>error page</html>"}, 2u << 20, AcceptAnything);
      ADD_FAILURE() << "taken as a list";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), status);
      EXPECT_TRUE(failure.http_status());
    }
    EXPECT_TRUE(fake.decoder.charsets.empty()) << "an error page must not be decoded as the list";
  }
}

TEST(UsableListTest, AnySuccessStatusIsTakenAndTheBodyDecodedAsUtf8) {
  // 200 and 299 are the two ends of the success range.
  for (long status : {200L, 203L, 299L}) {
    FakePlatform fake;
    EXPECT_EQ(UsableList(fake.decoder, {status, "x"}, 2u << 20, AcceptAnything), L"x") << status;
    EXPECT_THAT(fake.decoder.charsets, ElementsAre(L"UTF-8")) << status;
  }
}

// The status and the body are both good, so the only Failure that can arrive is the one planted in
// the decoder.
TEST(UsableListTest, TheDecodersFailureIsPassedOnUnchanged) {
  FakePlatform fake;
  fake.decoder.failure = Failure(87, "bad charset");
  try {
    UsableList(fake.decoder, {200, kList}, 2u << 20, AcceptAnything);
    ADD_FAILURE() << "taken as a list";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 87);
    EXPECT_STREQ(failure.note(), "bad charset");
  }
}

// The download from one address, with the fakes answering at once.
class OneAddressDownloadTest : public ::testing::Test {
 protected:
  Text Download() {
    // The array lives only for this call. That is enough, because each request owns the full
    // address built for it.
    const TextView addresses[] = {L"https://list.example/list"};
    return DownloadHostsList({fake.http, fake.decoder, fake.random, fake.clock, fake.work},
                             addresses, RacePolicy{}, AcceptAnything, {});
  }

  FakePlatform fake;
};

TEST_F(OneAddressDownloadTest, EachDownloadAsksWithAFreshNumberAndDecodesUtf8) {
  // The numbers come from floor(r * 9999 + 1): 0.0 gives 1, and 0.5 gives floor(5000.5), which is
  // 5000. Both downloads share this source, so the second draws the second value.
  fake.random = testing::FakeRandom({0.0f, 0.5f});
  fake.http.response = {200, "body"};

  EXPECT_EQ(Download(), L"body");
  EXPECT_EQ(Download(), L"body");

  EXPECT_THAT(fake.http.requests,
              ElementsAre(L"https://list.example/list?rNum=1",
                          L"https://list.example/list?rNum=5000"));
  EXPECT_THAT(fake.decoder.charsets, ElementsAre(L"UTF-8", L"UTF-8"));
}

TEST_F(OneAddressDownloadTest, AFailedAnswerKeepsItsNumberAndNamesTheAddress) {
  const struct {
    const char* name;
    std::optional<Failure> transport;
    long status;
    long number;
    bool http_status;
  } cases[] = {
      {"cannot connect", Failure(12029, "cannot connect"), 200, 12029, false},
      {"an error page", std::nullopt, 503, 503, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same fixture, so each sets both fields; the nullopt of the second clears
    // the failure left by the first.
    fake.http.failure = c.transport;
    fake.http.response = {c.status, "<html>error page</html>"};
    try {
      Download();
      ADD_FAILURE() << "the download succeeded";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
      // Even with a single address the Failure is the race's own: it carries the cause's number
      // and lists the address's failure under its host.
      ASSERT_EQ(failure.causes().size(), 1u);
      EXPECT_EQ(failure.causes()[0].subject(), L"list.example");
      EXPECT_EQ(failure.causes()[0].number(), c.number);
      EXPECT_EQ(failure.causes()[0].http_status(), c.http_status);
    }
  }
}

TEST(HostOfTest, TakesTheAuthorityOfAnAddress) {
  EXPECT_EQ(HostOf(L"https://cdn.jsdelivr.net/gh/x"), L"cdn.jsdelivr.net");
  EXPECT_EQ(HostOf(L"https://cdn.jsdelivr.net:8443/gh/x"), L"cdn.jsdelivr.net:8443");
  // The host starts at 8, after "://", and the '?' at 9 ends it although there is no path.
  EXPECT_EQ(HostOf(L"https://h?q"), L"h");
  // With neither a scheme nor a delimiter, the whole text is the host.
  EXPECT_EQ(HostOf(L"h"), L"h");
}

}  // namespace
}  // namespace hostwick
