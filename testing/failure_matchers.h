#pragma once

// Test matchers for the one kind of failure.

#include <gmock/gmock.h>

#include "platform/failure.h"

namespace hostwick::testing {

// Matches a callable that throws a Failure numbered `number` whose description matches
// `description` (a matcher, or a value to compare with).
template <class DescriptionMatcher>
auto ThrowsFailure(long number, DescriptionMatcher description) {
  return ::testing::Throws<Failure>(::testing::AllOf(
      ::testing::Property("number", &Failure::number, number),
      ::testing::Property("description", &Failure::description,
                          ::testing::MatcherCast<const Text&>(description))));
}

// Matches a callable that throws a Failure numbered `number`, whatever its description.
inline auto ThrowsFailure(long number) { return ThrowsFailure(number, ::testing::_); }

}  // namespace hostwick::testing
