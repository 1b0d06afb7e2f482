// Runs against the loopback TLS servers of byte_stream_win_test.world.json, in a private network
// namespace (world_win_test.sh); the description passes their ports in the environment. Every
// server is reached by address, with cdn.jsdelivr.net as the name the certificate must be
// issued for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/byte_stream.h"
#include "platform/stop.h"

namespace hostwick {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const Text kHost = L"cdn.jsdelivr.net";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The port of the server the world's description named `name`, or 0 outside the world.
unsigned short Port(const std::string& name) {
  std::istringstream words(Environment("HOSTWICK_TEST_TLS_PORTS"));
  for (std::string word; words >> word;) {
    if (word.rfind(name + "=", 0) == 0) {
      return static_cast<unsigned short>(std::stoi(word.substr(name.size() + 1)));
    }
  }
  return 0;
}

IpAddress Loopback() { return *ParseIpAddress(L"127.0.0.1"); }

// The fault of a TLS connection to the loopback server `server` for `host` within `limits`;
// none when the server was proven.
std::optional<NetFault> ConnectFault(const std::string& server, const Text& host,
                                     const ConnectionLimits& limits);

ConnectionLimits Within(milliseconds time, StopToken stop = {}) {
  return ConnectionLimits{Clock::now() + time, std::move(stop)};
}

std::optional<NetFault> ConnectFault(const std::string& server, const Text& host,
                                     const ConnectionLimits& limits) {
  try {
    StartTls(ConnectTcp(Loopback(), Port(server), limits), host, limits);
    return std::nullopt;
  } catch (const ConnectionFailure& failure) {
    return failure.fault();
  }
}

class TlsConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Port("good") == 0) GTEST_SKIP() << "run by world_win_test.sh";
  }
};

TEST(IpAddressTest, TextBecomesItsBytes) {
  const std::optional<IpAddress> v4 = ParseIpAddress(L"140.82.112.3");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->family, IpAddress::Family::kV4);
  EXPECT_EQ(v4->bytes[0], 140);
  EXPECT_EQ(v4->bytes[3], 3);
  const std::optional<IpAddress> v6 = ParseIpAddress(L"2606:50c0::153");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->family, IpAddress::Family::kV6);
  EXPECT_EQ(v6->bytes[0], 0x26);
  EXPECT_EQ(v6->bytes[15], 0x53);
  for (const wchar_t* bad : {L"", L"github.com", L"999.1.1.1", L"1.2.3", L"::g"}) {
    EXPECT_FALSE(ParseIpAddress(bad)) << "accepted " << std::string(bad, bad + wcslen(bad));
  }
}

TEST_F(TlsConnectionTest, EachKindOfServerEndsInItsOwnOutcome) {
  WarmUpCertificateVerification();
  constexpr std::optional<NetFault> kProven;
  const struct {
    const char* server;
    std::optional<NetFault> fault;
    const wchar_t* host = kHost.c_str();
  } cases[] = {
      {"good", kProven},
      {"wrongname", NetFault::kWrongName},
      // Only the leaf is sent: the SSL policy alone would pass it under Wine.
      {"stranger", NetFault::kUntrusted},
      {"selfsigned", NetFault::kUntrusted},
      {"expired", NetFault::kExpired},
      {"refused", NetFault::kRefused},
      // The program's own checks, where Wine's SSL policy is laxer than Windows': a wildcard
      // stands for one whole label with two labels after it, *.jsdelivr.net here.
      {"wildcard", kProven},
      {"wildcard", NetFault::kWrongName, L"a.cdn.jsdelivr.net"},
      {"wildcard", NetFault::kWrongName, L"jsdelivr.net"},
      {"wildcardtld", NetFault::kWrongName, L"jsdelivr.net"},
      {"wildcardpartial", NetFault::kWrongName},
      // Every intermediate with an extended key usage must name server authentication.
      {"clientchain", NetFault::kUntrusted},
      {"serverchain", kProven},
      {"plainchain", kProven},
      // TLS 1.2 at least.
      {"oldtls", NetFault::kChannel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " for " + std::string(c.host, c.host + wcslen(c.host)));
    EXPECT_EQ(ConnectFault(c.server, c.host, Within(milliseconds(5000))), c.fault);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(TlsConnectionTest, ApplicationDataGoesBothWaysUnderTheServersName) {
  const std::unique_ptr<ByteStream> stream = StartTls(
      ConnectTcp(Loopback(), Port("good"), Within(milliseconds(5000))), kHost,
      Within(milliseconds(5000)));
  const std::string request =
      "GET /list?rNum=31 HTTP/1.1\r\nHost: cdn.jsdelivr.net\r\nConnection: close\r\n\r\n";
  stream->Send(request.data(), request.size(), Within(milliseconds(5000)));
  std::string answer;
  char buffer[100];  // small, so that one record is handed out in several pieces
  for (;;) {
    const size_t got = stream->Receive(buffer, sizeof(buffer), Within(milliseconds(5000)));
    if (got == 0) break;
    answer.append(buffer, got);
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\n\r\n# GitHub Host Start\r\n# GitHub Host End"), std::string::npos)
      << answer;
  EXPECT_NE(ReadFile(Environment("HOSTWICK_TEST_TLS_GOOD_LOG"))
                .find("{\"server_name\": \"cdn.jsdelivr.net\"}"),
            std::string::npos)
      << "the name was not sent in the handshake";
}

// A layer between TCP and TLS, as a proxy's tunnel is: it passes the bytes on and counts them.
class RelayStream final : public ByteStream {
 public:
  explicit RelayStream(std::unique_ptr<ByteStream> lower) : lower_(std::move(lower)) {}
  void Send(const char* data, size_t size, const ConnectionLimits& limits) override {
    lower_->Send(data, size, limits);
    sent += size;
  }
  size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) override {
    const size_t got = lower_->Receive(buffer, capacity, limits);
    received += got;
    return got;
  }
  size_t sent = 0;
  size_t received = 0;

 private:
  std::unique_ptr<ByteStream> lower_;
};

TEST_F(TlsConnectionTest, TlsRunsOverAnyStreamAndChecksTheServerAsOverTcp) {
  auto relay = std::make_unique<RelayStream>(
      ConnectTcp(Loopback(), Port("good"), Within(milliseconds(5000))));
  RelayStream& seen = *relay;
  const std::unique_ptr<ByteStream> tls =
      StartTls(std::move(relay), kHost, Within(milliseconds(5000)));
  EXPECT_GT(seen.sent, 0u);
  EXPECT_GT(seen.received, 0u);

  try {
    StartTls(std::make_unique<RelayStream>(
                 ConnectTcp(Loopback(), Port("wrongname"), Within(milliseconds(5000)))),
             kHost, Within(milliseconds(5000)));
    ADD_FAILURE() << "accepted another name's certificate";
  } catch (const ConnectionFailure& failure) {
    EXPECT_EQ(failure.fault(), NetFault::kWrongName) << failure.what();
  }
}

// Runs `work` on a thread of its own and returns how long after `stop_after` it ended, or
// fails the test when it did not end within `patience` of it.
template <typename Work>
Clock::duration EndsAfterStop(Work work, milliseconds stop_after, milliseconds patience) {
  StopSource stop;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([work, ended, token = stop.Token()] {
    work(token);
    *ended = true;
  });
  std::this_thread::sleep_for(stop_after);
  EXPECT_FALSE(*ended) << "ended before the stop";
  const auto stopped = Clock::now();
  stop.RequestStop();
  while (!*ended && Clock::now() - stopped < patience) std::this_thread::sleep_for(milliseconds(10));
  const auto took = Clock::now() - stopped;
  if (!*ended) {
    // A thread is never detached, and joining this one could wait for ever: the program ends
    // here, after the failure has been printed.
    ADD_FAILURE() << "still running " << patience.count() << " ms after the stop";
    std::fflush(stdout);
    std::_Exit(1);
  }
  worker.join();
  return took;
}

TEST_F(TlsConnectionTest, AServerThatNeverAnswersEndsAtTheDeadline) {
  const auto begun = Clock::now();
  const std::optional<NetFault> fault = ConnectFault("stall", kHost, Within(milliseconds(800)));
  const auto took = Clock::now() - begun;
  EXPECT_EQ(fault, NetFault::kTimedOut);
  EXPECT_GE(took, milliseconds(780));
  EXPECT_LT(took, milliseconds(1500));
}

TEST_F(TlsConnectionTest, AStopEndsAStalledHandshakeAndAStalledReceive) {
  auto outcome = std::make_shared<std::atomic<NetFault>>(NetFault::kOther);
  const auto handshake = EndsAfterStop(
      [outcome](StopToken stop) {
        *outcome = ConnectFault("stall", kHost, Within(milliseconds(60000), stop))
                       .value_or(NetFault::kOther);
      },
      milliseconds(700), milliseconds(2000));
  EXPECT_EQ(*outcome, NetFault::kStopped);
  EXPECT_LT(handshake, milliseconds(500));

  // A connection that is through its handshake and waits for an answer that never comes.
  *outcome = NetFault::kOther;
  const auto receive = EndsAfterStop(
      [outcome](StopToken stop) {
        try {
          const std::unique_ptr<ByteStream> stream = StartTls(
              ConnectTcp(Loopback(), Port("good"), Within(milliseconds(5000))), kHost,
              Within(milliseconds(5000)));
          char buffer[64];
          stream->Receive(buffer, sizeof(buffer), Within(milliseconds(60000), stop));
        } catch (const ConnectionFailure& failure) {
          *outcome = failure.fault();
        }
      },
      milliseconds(700), milliseconds(2000));
  EXPECT_EQ(*outcome, NetFault::kStopped);
  EXPECT_LT(receive, milliseconds(500));
}

// Verifications from many threads at once take turns; none fails or crashes for it.
TEST_F(TlsConnectionTest, ManyProbesAtOnceAllVerify) {
  WarmUpCertificateVerification();
  constexpr int kProbes = 24;
  std::vector<std::optional<NetFault>> faults(kProbes, NetFault::kOther);
  std::vector<std::thread> threads;
  for (int i = 0; i < kProbes; ++i) {
    threads.emplace_back([&faults, i] {
      faults[i] = ConnectFault("good", kHost, Within(milliseconds(10000)));
      // Wine's TLS fails about one handshake in a thousand run side by side with
      // SEC_E_INTERNAL_ERROR (testing/sandbox/wine_facts.md); the prober tries such a fault once
      // more, and so does this test. Verifications that did not take turns would fail again.
      if (faults[i] == NetFault::kChannel) {
        faults[i] = ConnectFault("good", kHost, Within(milliseconds(10000)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kProbes; ++i) EXPECT_EQ(faults[i], std::nullopt) << i;
}

TEST_F(TlsConnectionTest, NothingListeningOnIpv6LoopbackIsRefused) {
  const ConnectionLimits limits = Within(milliseconds(3000));
  try {
    ConnectTcp(*ParseIpAddress(L"::1"), Port("refused"), limits);
    ADD_FAILURE() << "connected";
  } catch (const ConnectionFailure& failure) {
    EXPECT_EQ(failure.fault(), NetFault::kRefused) << failure.what();
  }
}

}  // namespace
}  // namespace hostwick
