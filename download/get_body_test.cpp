/*
 * Runs GetBody against the fakes in FakePlatform, so no network is needed. Each test sets what the
 * fake client, random source or decoder will give, calls GetBody, and checks the text or Failure
 * that comes out; some also check the addresses and character sets the fakes recorded.
 */
#include "download/get_body.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakePlatform;
using testing::ThrowsFailure;

class GetBodyTest : public ::testing::Test {
 protected:
  // The struct holds references, so what a test changes in `fake` is seen by the next GetBody
  // call.
  DownloadServices services() { return {fake.http, fake.decoder, fake.random, fake.clock}; }
  FakePlatform fake;
};

TEST_F(GetBodyTest, FetchesWithAFreshNumberAndDecodesUtf8) {
  // One draw per call: 0.0 must give rNum=1 and 0.5 rNum=5000, which shows that the second call
  // draws anew.
  fake.random = testing::FakeRandom({0.0f, 0.5f});
  fake.http.response = {200, "body"};

  EXPECT_EQ(GetBody(services(), L"https://h/list"), L"body");
  EXPECT_EQ(GetBody(services(), L"https://h/list"), L"body");

  EXPECT_THAT(fake.http.requests, ElementsAre(L"https://h/list?rNum=1", L"https://h/list?rNum=5000"));
  EXPECT_THAT(fake.decoder.charsets, ElementsAre(L"UTF-8", L"UTF-8"));
}

class GetBodyStatusTest : public GetBodyTest, public ::testing::WithParamInterface<long> {};

TEST_P(GetBodyStatusTest, NonSuccessStatusIsAFailureNamingStatusAndAddress) {
  fake.http.response = {GetParam(), "<html>error page</html>"};
  EXPECT_THAT([&] { GetBody(services(), L"https://h/list"); },
              ThrowsFailure(GetParam(), ::testing::AllOf(HasSubstr(std::to_wstring(GetParam())),
                                                         HasSubstr(L"https://h/list?rNum=5000"))));
  EXPECT_TRUE(fake.decoder.charsets.empty()) << "an error page must not be decoded as the list";
}

// 199 lies just below the accepted range, and the redirects 301 and 304 count as failures too.
INSTANTIATE_TEST_SUITE_P(Statuses, GetBodyStatusTest,
                         ::testing::Values(0L, 199L, 301L, 304L, 404L, 500L, 503L));

TEST_F(GetBodyTest, AnySuccessStatusIsAccepted) {
  // 200 and 299 are the two ends of the accepted range.
  for (long status : {200L, 203L, 299L}) {
    fake.http.response = {status, "x"};
    EXPECT_EQ(GetBody(services(), L"u"), L"x") << status;
  }
}

TEST_F(GetBodyTest, TransportAndDecoderFailuresPropagateUnchanged) {
  fake.http.failure = Failure(12029, L"cannot connect");
  EXPECT_THAT([&] { GetBody(services(), L"u"); }, ThrowsFailure(12029, L"cannot connect"));
  // The fetch comes before the decoding, so its failure must be cleared for the second call to
  // reach the decoder.
  fake.http.failure.reset();
  fake.decoder.failure = Failure(87, L"bad charset");
  EXPECT_THAT([&] { GetBody(services(), L"u"); }, ThrowsFailure(87, L"bad charset"));
}

}  // namespace
}  // namespace hostwick
