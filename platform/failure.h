#pragma once

#include <exception>
#include <string>

#include "platform/text.h"

namespace hostwick {

// Number used for an argument the operation cannot work with.
inline constexpr long kInvalidArgument = 5;
// Number of work that was stopped because the person no longer wants it (Win32's ERROR_CANCELLED).
inline constexpr long kCancelled = 1223;
// Number of an answer too large to be what was asked for (Win32's ERROR_FILE_TOO_LARGE).
inline constexpr long kAnswerTooLarge = 223;
// Number of a request that got no answer in time (WinINet's ERROR_INTERNET_TIMEOUT).
inline constexpr long kNoAnswerInTime = 12002;

// The one kind of failure: a number and a description that a person can read.
// Every action lets it propagate to the failure report unhandled.
class Failure : public std::exception {
 public:
  Failure(long number, Text description);

  // The failure's number: an HTTP status, a Win32 or WinINet error code, or kInvalidArgument.
  long number() const noexcept { return number_; }

  // What went wrong, in words.
  const Text& description() const noexcept { return description_; }

  // "<number>: <description>", each character outside printable ASCII shown as '?', for logs
  // and test output.
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  long number_;
  Text description_;
  std::string narrow_;
};

}  // namespace hostwick
