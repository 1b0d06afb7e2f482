/*
 * Converts UTF-16 text to the system's ANSI code page by calling WideCharToMultiByte twice, first
 * to measure and then to fill. Nothing is kept between calls, and a failure is thrown, so a caller
 * gets the whole result or none.
 */
#include <windows.h>

#include <climits>
#include <memory>

#include "platform/failure.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// The system's ANSI code page, which Windows reads the hosts file in.
class Win32CodePageEncoder final : public CodePageEncoder {
 public:
  Bytes Encode(TextView text) override {
    // WideCharToMultiByte fails on a zero length, so empty text is answered here.
    if (text.empty()) return {};
    const UINT code_page = ::GetACP();
    // These code pages represent every character and reject the best-fit and default flags.
    const bool complete = code_page == CP_UTF8 || code_page == 54936;
    const DWORD flags = complete ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* default_char = complete ? nullptr : "?";
    // At up to four bytes per UTF-16 unit, the limit of 536870911 units gives at most 2147483644
    // bytes, which still fits an int.
    if (text.size() > static_cast<size_t>(INT_MAX / 4)) {
      throw Failure(kInvalidArgument, "The text is too long for the hosts file.");
    }
    const int length = static_cast<int>(text.size());
    // With an explicit length, no terminating null is counted or written.
    const int size = ::WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0,
                                           default_char, nullptr);
    if (size <= 0) throw LastErrorFailure("The text could not be converted for the hosts file");
    Bytes bytes(static_cast<size_t>(size), '\0');
    if (::WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size,
                              default_char, nullptr) != size) {
      throw LastErrorFailure("The text could not be converted for the hosts file");
    }
    return bytes;
  }
};

}  // namespace

std::unique_ptr<CodePageEncoder> MakeWin32CodePageEncoder() {
  return std::make_unique<Win32CodePageEncoder>();
}

}  // namespace hostwick
