#pragma once

namespace hostwick {

// The exit code of a program whose action succeeded, or whose window was closed.
inline constexpr int kSuccessExitCode = 0;
// The exit code of a program ended by a failure.
inline constexpr int kFailureExitCode = 1;
// The exit code of a program started with a command line it does not understand.
inline constexpr int kUsageExitCode = 2;
// The exit code of a restore without a backup or a removal without a block: nothing to act on,
// and nothing changed.
inline constexpr int kNothingToDoExitCode = 3;

}  // namespace hostwick
