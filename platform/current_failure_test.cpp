/*
 * Checks the number and description CurrentFailure gives an exception: each table row throws from
 * a lambda, and FailureOf catches it and returns the result to compare.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace hostwick {
namespace {

Failure FailureOf(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    // CurrentFailure takes no argument, so it is called inside the handler, while the exception is
    // still current.
    return CurrentFailure();
  }
  // Reached only if `thrower` returns normally; ADD_FAILURE does not end the test, so a Failure is
  // still returned and later rows run.
  ADD_FAILURE() << "nothing was thrown";
  return Failure(0, L"");
}

TEST(CurrentFailureTest, GivesEveryExceptionANumberAndADescription) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    long number;
    Text description;
  } cases[] = {
      {"Failure", [] { throw Failure(12029, L"Cannot connect."); }, 12029, L"Cannot connect."},
      {"bad_alloc", [] { throw std::bad_alloc(); }, kOutOfMemory,
       L"Not enough memory to finish the action."},
      {"std::exception", [] { throw std::length_error("basic_string::append"); }, kInternalError,
       L"Unexpected error: basic_string::append"},
      {"anything else", [] { throw 42; }, kInternalError, L"Unexpected error of an unknown kind."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = FailureOf(c.thrower);
    EXPECT_EQ(failure.number(), c.number);
    EXPECT_EQ(failure.description(), c.description);
  }
}

}  // namespace
}  // namespace hostwick
