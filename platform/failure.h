#pragma once

#include <exception>
#include <string>

#include "platform/failure_numbers.h"
#include "platform/text.h"

namespace hostwick {

// The one kind of failure: a number and a description that a person can read.
// Every action lets it propagate to the failure report unhandled.
class Failure : public std::exception {
 public:
  Failure(long number, Text description);

  // The failure's number: an HTTP status, a Win32 or WinINet error code, an HRESULT, or one of
  // the program's own (platform/failure_numbers.h).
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
