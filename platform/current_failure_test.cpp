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
    return CurrentFailure();
  }
  ADD_FAILURE() << "nothing was thrown";
  return Failure(0, "");
}

TEST(CurrentFailureTest, GivesEveryExceptionANumberAndANote) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    long number;
    const char* note;
  } cases[] = {
      {"Failure", [] { throw Failure(12029, "Cannot connect."); }, 12029, "Cannot connect."},
      {"bad_alloc", [] { throw std::bad_alloc(); }, kOutOfMemory,
       "Not enough memory to finish the action."},
      {"std::exception", [] { throw std::length_error("basic_string::append"); }, kInternalError,
       "Unexpected error of the C++ library."},
      {"anything else", [] { throw 42; }, kInternalError, "Unexpected error of an unknown kind."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Failure failure = FailureOf(c.thrower);
    EXPECT_EQ(failure.number(), c.number);
    EXPECT_STREQ(failure.note(), c.note);
  }
}

}  // namespace
}  // namespace hostwick
