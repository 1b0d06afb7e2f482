#pragma once

namespace hostwick {

// The exit code of a program whose action succeeded, or whose window was closed.
inline constexpr int kSuccessExitCode = 0;
// The exit code of a program ended by a failure.
inline constexpr int kFailureExitCode = 1;
// The exit code of a program started with a command line it does not understand.
inline constexpr int kUsageExitCode = 2;

}  // namespace hostwick
