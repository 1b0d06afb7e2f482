#pragma once

// Test matchers for the one kind of failure.

#include <gmock/gmock.h>

#include <string>

#include "platform/failure.h"

namespace hostwick::testing {

// Matches a callable that throws a Failure numbered `number` whose note matches `note` (a
// matcher of a std::string, or a value to compare with).
template <class NoteMatcher>
auto ThrowsFailure(long number, NoteMatcher note) {
  return ::testing::Throws<Failure>(::testing::AllOf(
      ::testing::Property("number", &Failure::number, number),
      ::testing::ResultOf(
          "note", [](const Failure& failure) { return std::string(failure.note()); },
          ::testing::MatcherCast<std::string>(note))));
}

// Matches a callable that throws a Failure numbered `number`, whatever its note.
inline auto ThrowsFailure(long number) { return ThrowsFailure(number, ::testing::_); }

}  // namespace hostwick::testing
