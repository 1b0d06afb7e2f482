#pragma once

// The program's own failure numbers: those it reports for a failure that no system call gave
// a code for. Each has bit 29 set, the bit Windows leaves to applications for codes of their
// own (APPLICATION_ERROR_MASK in <winnt.h>), so none equals a code that the program passes on:
// Win32 and WinINet error codes are below 16000, HTTP statuses below 1000, and HRESULTs are
// either failures (negative here) or success codes without that bit. win32_error_win.cpp checks
// this against the SDK's headers; the end-to-end runner reads the numbers from this file, so
// each stands on a line of its own as "inline constexpr long <name> = <hex>;".

namespace hostwick {

// Input the operation cannot work with: a downloaded list without its markers, a text that
// cannot be encoded or decoded, a malformed task definition.
inline constexpr long kInvalidArgument = 0x20000001;
// Work that was stopped because the person no longer wants it.
inline constexpr long kCancelled = 0x20000002;
// An answer too large to be what was asked for.
inline constexpr long kAnswerTooLarge = 0x20000003;
// A request that got no whole answer in time.
inline constexpr long kNoAnswerInTime = 0x20000004;
// Another program changed the hosts file while the program was replacing it, twice over.
inline constexpr long kHostsFileChanged = 0x20000005;
// A command started while another Hostwick runs.
inline constexpr long kAnotherHostwickRuns = 0x20000006;
// A restore without a backup.
inline constexpr long kNoBackup = 0x20000007;
// Memory ran out (std::bad_alloc).
inline constexpr long kOutOfMemory = 0x20000008;
// An exception that is not a Failure: a fault of the program itself.
inline constexpr long kInternalError = 0x20000009;
// A removal from a hosts file that has no "# GitHub Host Start" block.
inline constexpr long kNoBlock = 0x2000000A;
// A hosts file whose "# GitHub Host Start" has no "# GitHub Host End" after it, so that its
// block can be neither replaced nor removed.
inline constexpr long kBlockWithoutEnd = 0x2000000B;
// The file the running program was started from was renamed and replaced since it started, so
// it is not copied where the daily update would start it with administrator rights.
inline constexpr long kProgramFileReplaced = 0x2000000C;
// A downloaded list that names more hosts than one proof can carry.
inline constexpr long kListTooManyNames = 0x2000000D;

// Every number above, for the checks that they differ from each other and from the system's.
inline constexpr long kOwnFailureNumbers[] = {
    kInvalidArgument, kCancelled,  kAnswerTooLarge, kNoAnswerInTime, kHostsFileChanged,
    kAnotherHostwickRuns, kNoBackup, kOutOfMemory,  kInternalError,   kNoBlock,
    kBlockWithoutEnd, kProgramFileReplaced, kListTooManyNames,
};

}  // namespace hostwick
