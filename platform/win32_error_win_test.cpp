#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

// Eight letters are enough to tell a sentence from a bare number, which has none.
bool HasWords(const Text& text) {
  int letters = 0;
  for (wchar_t c : text) letters += std::iswalpha(c) ? 1 : 0;
  return letters >= 8;
}

// The system's own words, which the report shows beside its own: for its codes they read as
// words on one line; for WinINet's it has none, and the report words those itself.
TEST(SystemDescriptionTest, GivesTheSystemsWordsOnOneLineAndNoneForWinInetCodes) {
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) {
    const Text said = SystemDescription(static_cast<long>(code));
    EXPECT_TRUE(HasWords(said)) << code;
    EXPECT_EQ(said.find_first_of(L"\r\n"), Text::npos) << code;
  }
  for (const long code : {12002L, 12007L, 12029L, 12030L, 12175L}) {
    EXPECT_EQ(SystemDescription(code), Text()) << code;
  }
}

// A failure is made without looking anything up: the code and the very note it was given.
TEST(ErrorFailureTest, CarriesTheCodeAndItsNoteAsGiven) {
  static constexpr char kNote[] = "The hosts file could not be opened.";
  ::SetLastError(ERROR_ACCESS_DENIED);
  const Failure failure = LastErrorFailure(kNote);
  EXPECT_EQ(failure.number(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(failure.note(), kNote);
  EXPECT_EQ(ErrorFailure(ERROR_SHARING_VIOLATION, kNote).number(), ERROR_SHARING_VIOLATION);
}

}  // namespace
}  // namespace hostwick
