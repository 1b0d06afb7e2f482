// The program's own failure numbers, one entry each: HOSTWICK_FAILURE(Name, number), where
//   kName = number is the constant the code throws (platform/failure_numbers.h),
//   kNameSentence is the key of the report's sentence for it (app/texts.h), and
//   e2e/facts.py reads Name and number from the entries as "kName".
// Include it with HOSTWICK_FAILURE defined; it defines nothing else and has no include guard.
//
// Each number has bit 29 set, the bit Windows leaves to applications for codes of their own
// (APPLICATION_ERROR_MASK in <winnt.h>), so none equals a code that the program passes on:
// Win32 and WinINet error codes are below 16000, HTTP statuses below 1000, and HRESULTs are
// either failures (negative here) or success codes without that bit. win32_error_win.cpp checks
// this against the SDK's headers. A number once given is never given to another failure.

// Input the operation cannot work with: a downloaded list without its markers, a text that
// cannot be encoded or decoded, a malformed task definition.
HOSTWICK_FAILURE(InvalidArgument, 0x20000001)
// Work that was stopped because the person no longer wants it.
HOSTWICK_FAILURE(Cancelled, 0x20000002)
// An answer too large to be what was asked for.
HOSTWICK_FAILURE(AnswerTooLarge, 0x20000003)
// A request that got no whole answer in time.
HOSTWICK_FAILURE(NoAnswerInTime, 0x20000004)
// Another program changed the hosts file while the program was replacing it, twice over.
HOSTWICK_FAILURE(HostsFileChanged, 0x20000005)
// A command started while another Hostwick runs.
HOSTWICK_FAILURE(AnotherHostwickRuns, 0x20000006)
// A restore without a backup.
HOSTWICK_FAILURE(NoBackup, 0x20000007)
// Memory ran out (std::bad_alloc).
HOSTWICK_FAILURE(OutOfMemory, 0x20000008)
// An exception that is not a Failure: a fault of the program itself.
HOSTWICK_FAILURE(InternalError, 0x20000009)
// A removal from a hosts file that has no "# GitHub Host Start" block.
HOSTWICK_FAILURE(NoBlock, 0x2000000A)
// A hosts file whose "# GitHub Host Start" has no "# GitHub Host End" after it, so that its
// block can be neither replaced nor removed.
HOSTWICK_FAILURE(BlockWithoutEnd, 0x2000000B)
// The file the running program was started from was renamed and replaced since it started, so
// it is not copied where the daily update would start it with administrator rights.
HOSTWICK_FAILURE(ProgramFileReplaced, 0x2000000C)
// A downloaded list that names more hosts than one proof can carry.
HOSTWICK_FAILURE(ListTooManyNames, 0x2000000D)
