#pragma once

#include <exception>
#include <vector>

#include "platform/failure_numbers.h"
#include "platform/text.h"

namespace hostwick {

// The one kind of failure: a number, what it concerns, and the tries it is made of. Every action
// lets it propagate to the failure report unhandled, which words it from the number and the
// subject (app/texts.h). Beside them it carries a note for developers, a fixed sentence in ASCII
// that says where it arose, for test output: nobody is shown it, so it is never composed at run
// time.
class Failure : public std::exception {
 public:
  // `note` must be a string literal (or live as long as the program does).
  Failure(long number, const char* note) noexcept : number_(number), note_(note) {}
  // A failure made of the failures of several tries, each with what it concerns as its subject
  // (the host of each address the list was asked at).
  Failure(long number, const char* note, std::vector<Failure> causes);

  // The failure's number: an HTTP status, a Win32 or WinINet error code, an HRESULT, or one of
  // the program's own (platform/failure_list.h).
  long number() const noexcept { return number_; }

  // Where the failure arose, for developers: a fixed sentence in ASCII.
  const char* note() const noexcept { return note_; }
  const char* what() const noexcept override { return note_; }

  // A failure whose number is the HTTP status of an answer, not a code of the system (the two
  // share the numbers 100-599).
  static Failure HttpStatus(long status, const char* note);
  // Whether the number is an answer's HTTP status.
  bool http_status() const noexcept { return http_status_; }

  // What the failure concerns, as data: a host name, a path, a library; empty when the action
  // says it. Nested subjects read from the outermost in, each followed by "：".
  const Text& subject() const noexcept { return subject_; }
  // This failure with `subject` as what it concerns, before any subject it had.
  Failure About(TextView subject) const;

  // The tries this failure is made of, in the order they were made; empty for a single one.
  const std::vector<Failure>& causes() const noexcept { return causes_; }

 private:
  long number_;
  const char* note_;
  Text subject_;
  std::vector<Failure> causes_;
  bool http_status_ = false;
};

// The failure that the exception being handled stands for: a Failure as it is, anything else
// with a number and a fixed note of its own (kOutOfMemory for std::bad_alloc, kInternalError
// otherwise). Call it only inside a catch block.
Failure CurrentFailure();

}  // namespace hostwick
