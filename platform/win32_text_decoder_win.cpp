/*
 * Turns the bytes of a text in a named character set into wide characters. The name is looked up
 * in a fixed table first, so an unknown one throws before the bytes are looked at, even when there
 * are none. The system's converter then runs twice over the same input, once to measure and once
 * to fill a string of exactly that size. Nothing is kept between calls.
 */
#include <windows.h>

#include <climits>
#include <memory>

#include "platform/failure.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

struct CharsetCodePage {
  const wchar_t* name;
  UINT code_page;
};

// The names a web server or a caller is likely to use, as ADODB.Stream knows them.
constexpr CharsetCodePage kCharsets[] = {
    {L"utf-8", CP_UTF8},        {L"utf8", CP_UTF8},          {L"us-ascii", 20127},
    {L"ascii", 20127},          {L"gb2312", 936},            {L"gbk", 936},
    {L"cp936", 936},            {L"gb18030", 54936},         {L"big5", 950},
    {L"shift_jis", 932},        {L"iso-8859-1", 28591},      {L"latin1", 28591},
    {L"windows-1252", 1252},    {L"euc-kr", 949},            {L"ks_c_5601-1987", 949},
};

UINT CodePageOf(TextView charset) {
  for (const CharsetCodePage& entry : kCharsets) {
    if (EqualsIgnoringAsciiCase(charset, entry.name)) return entry.code_page;
  }
  throw Failure(kInvalidArgument, "The character set is not known.");
}

class Win32TextDecoder final : public TextDecoder {
 public:
  Text Decode(BytesView bytes, TextView charset) override {
    const UINT code_page = CodePageOf(charset);
    // The converter would keep a leading byte order mark as U+FEFF, so it is cut off here. This
    // comes before the empty check because a body of those three bytes alone has nothing left.
    if (code_page == CP_UTF8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // MultiByteToWideChar fails on a length of 0, so an empty body must not reach it.
    if (bytes.empty()) return {};
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
      throw Failure(kInvalidArgument, "The text is too long to decode.");
    }
    const int byte_count = static_cast<int>(bytes.size());
    // Without MB_ERR_INVALID_CHARS, invalid sequences decode to U+FFFD instead of failing.
    const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), byte_count, nullptr, 0);
    if (length <= 0) throw LastErrorFailure("The text could not be decoded");
    Text text(static_cast<size_t>(length), L'\0');
    if (::MultiByteToWideChar(code_page, 0, bytes.data(), byte_count, text.data(), length) !=
        length) {
      throw LastErrorFailure("The text could not be decoded");
    }
    return text;
  }
};

}  // namespace

std::unique_ptr<TextDecoder> MakeWin32TextDecoder() {
  return std::make_unique<Win32TextDecoder>();
}

}  // namespace hostwick
