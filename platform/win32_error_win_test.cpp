#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

bool HasWords(const Text& text) {
  int letters = 0;
  for (wchar_t c : text) letters += std::iswalpha(c) ? 1 : 0;
  return letters >= 8;
}

// The network failures a user meets: the system has no words for them, so each description
// names its number, on one line (the report words them itself, app/texts.h).
class NetworkErrorDescriptionTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(NetworkErrorDescriptionTest, IsReadable) {
  const Text description = ErrorDescription(GetParam());
  EXPECT_TRUE(HasWords(description)) << GetParam();
  EXPECT_NE(description.find(std::to_wstring(GetParam())), Text::npos) << GetParam();
  EXPECT_EQ(description.find(L'\r'), Text::npos);
  EXPECT_EQ(description.find(L'\n'), Text::npos);
}

INSTANTIATE_TEST_SUITE_P(CommonCodes, NetworkErrorDescriptionTest,
                         ::testing::Values(12002, 12007, 12029, 12030, 12031, 12152, 12157,
                                           12175, 12037, 12038, 12045));

TEST(ErrorDescriptionTest, SystemCodesUseTheSystemsText) {
  EXPECT_TRUE(HasWords(ErrorDescription(ERROR_FILE_NOT_FOUND)));
  EXPECT_TRUE(HasWords(ErrorDescription(ERROR_SHARING_VIOLATION)));
}

TEST(ErrorDescriptionTest, UnknownCodeStillSaysSomething) {
  const Text description = ErrorDescription(12999);
  EXPECT_NE(description.find(L"12999"), Text::npos);
  EXPECT_TRUE(HasWords(description));
}

TEST(ErrorFailureTest, CarriesTheCodeAndPutsTheContextFirst) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  const Failure failure = LastErrorFailure("The hosts file could not be opened");
  EXPECT_EQ(failure.number(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(failure.description().rfind(L"The hosts file could not be opened: ", 0), 0u);
  EXPECT_GT(failure.description().size(), 40u);
}

}  // namespace
}  // namespace hostwick
