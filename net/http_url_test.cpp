#include "net/http_url.h"

#include <gtest/gtest.h>

#include <string>

#include "net/internet_error_numbers.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

std::string Narrow(const Text& text) { return std::string(text.begin(), text.end()); }

TEST(ParseHttpUrlTest, TakesAddressesApart) {
  const struct {
    const wchar_t* url;
    bool https;
    const wchar_t* host;
    unsigned short port;
    const wchar_t* authority;
    const wchar_t* target;
  } cases[] = {
      {L"https://cdn.jsdelivr.net/gh/a/b/hosts?rNum=0.42", true, L"cdn.jsdelivr.net", 443,
       L"cdn.jsdelivr.net", L"/gh/a/b/hosts?rNum=0.42"},
      {L"HTTP://Example.com:8080", false, L"Example.com", 8080, L"Example.com:8080", L"/"},
      {L"https://[2606:50c0::153]:8443/x#part", true, L"2606:50c0::153", 8443,
       L"[2606:50c0::153]:8443", L"/x"},
      {L"https://[::1]/", true, L"::1", 443, L"[::1]", L"/"},
      {L"http://127.0.0.1?q=1", false, L"127.0.0.1", 80, L"127.0.0.1", L"/?q=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.url));
    const HttpUrl url = ParseHttpUrl(c.url);
    EXPECT_EQ(url.https, c.https);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.authority, c.authority);
    EXPECT_EQ(url.target, c.target);
  }
}

TEST(ParseHttpUrlTest, RefusesWhatCannotBeFetchedOrWouldSendCredentials) {
  const struct {
    const wchar_t* url;
    long number;
  } cases[] = {
      {L"ftp://example.com/list", kInternetUnrecognizedScheme},
      {L"file:///C:/hosts", kInternetUnrecognizedScheme},
      {L"example.com/list", kInternetInvalidUrl},
      {L"https://user:secret@example.com/", kInternetInvalidUrl},
      {L"https://", kInternetInvalidUrl},
      {L"https://:443/", kInternetInvalidUrl},
      {L"https://host:0/", kInternetInvalidUrl},
      {L"https://host:65536/", kInternetInvalidUrl},
      {L"https://host:44a/", kInternetInvalidUrl},
      {L"https://[::1/", kInternetInvalidUrl},
      {L"https://ho st/", kInternetInvalidUrl},
      {L"https://h\u00f6st/", kInternetInvalidUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.url));
    try {
      ParseHttpUrl(c.url);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << failure.what();
    }
  }
}

TEST(ResolveRedirectTest, MakesEveryFormOfLocationAbsolute) {
  const HttpUrl base = ParseHttpUrl(L"https://cdn.jsdelivr.net:8443/gh/a/hosts?rNum=1");
  const struct {
    const wchar_t* location;
    const wchar_t* resolved;
  } cases[] = {
      {L"http://other.example/x", L"http://other.example/x"},
      {L"HTTPS://other.example", L"HTTPS://other.example"},
      {L"//fastly.jsdelivr.net/y", L"https://fastly.jsdelivr.net/y"},
      {L"/list", L"https://cdn.jsdelivr.net:8443/list"},
      {L"?rNum=2", L"https://cdn.jsdelivr.net:8443/gh/a/hosts?rNum=2"},
      {L"other", L"https://cdn.jsdelivr.net:8443/gh/a/other"},
      // A colon after a slash is no scheme.
      {L"a/b:c", L"https://cdn.jsdelivr.net:8443/gh/a/a/b:c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveRedirect(base, c.location), c.resolved) << Narrow(c.location);
  }
}

TEST(PickProxyTest, ChoosesTheEntryForTheScheme) {
  const struct {
    const wchar_t* list;
    bool https;
    const wchar_t* host;  // nullptr: none
    unsigned short port;
  } cases[] = {
      {L"proxy.corp:3128", true, L"proxy.corp", 3128},
      {L"proxy.corp", true, L"proxy.corp", 80},
      {L"http=web:80;https=secure:8443", true, L"secure", 8443},
      {L"http=web:80;https=secure:8443", false, L"web", 80},
      {L"http=web:80", true, nullptr, 0},
      {L"socks=s:1080", true, nullptr, 0},
      {L"first:1 second:2", true, L"first", 1},
      {L"http://proxy.corp:8080", true, L"proxy.corp", 8080},
      {L"plain:1;https=secure:2", true, L"secure", 2},
      {L"bad:port:x;good:3", true, L"good", 3},
      {L"", true, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.list));
    const std::optional<HttpUrl> proxy = PickProxy(c.list, c.https);
    ASSERT_EQ(proxy.has_value(), c.host != nullptr);
    if (!proxy) continue;
    EXPECT_EQ(proxy->host, c.host);
    EXPECT_EQ(proxy->port, c.port);
  }
}

TEST(ProxyBypassedTest, MatchesLocalNamesAndPatterns) {
  const struct {
    const wchar_t* bypass;
    const wchar_t* host;
    bool bypassed;
  } cases[] = {
      {L"<local>", L"intranet", true},
      {L"<local>", L"cdn.jsdelivr.net", false},
      {L"*.jsdelivr.net", L"CDN.jsdelivr.net", true},
      {L"*.jsdelivr.net", L"jsdelivr.net", false},
      {L"github.com;*.corp", L"github.com", true},
      {L"github.com;*.corp", L"api.github.com", false},
      {L"10.*; 192.168.*", L"192.168.1.1", true},
      {L"*", L"anything", true},
      {L"", L"anything", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProxyBypassed(c.bypass, c.host), c.bypassed)
        << Narrow(c.bypass) << " / " << Narrow(c.host);
  }
}

}  // namespace
}  // namespace hostwick
