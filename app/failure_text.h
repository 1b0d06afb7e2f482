#pragma once

#include <optional>

#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// The system's own words for a code it gave (a Win32 or WinINet code, an HRESULT), in the
// user's language; empty when it has none. Supplied by the Win32 layer, by a fake in tests.
using SystemWords = Text (*)(long code);

// What `words` says of `code` without the line breaks and blanks it may end in; empty when
// `words` is null or has nothing for it.
Text SystemWordsOf(long code, SystemWords words);

// The program's own numbers (bit 29 set, platform/failure_numbers.h) as a user reads them out
// and searches for them: "H-" and the number below that bit in decimal, kNoBackup as "H-7". Any
// other number, the system's or an HTTP status, in decimal as Windows shows it.
Text FailureNumberText(long number);

// For a command that found nothing to act on (a restore without a backup, a removal from a hosts
// file without a block), the line that says so as information; nullopt for any other failure.
std::optional<Text> NothingToDoText(const Failure& failure);

// The failure report's text, lines joined by CR LF: one sentence of what failed and what was
// left as it was (app/texts.h; for a hosts file that may not be written, the file by its path),
// then what to do where the program knows (a file refused, or a download that failed at every
// address as an unreachable network fails), a blank line and the details: for a failure of
// several tries one line per reason, after its host or, when several tries failed alike, their
// count; for a code of the system its words (after "<subject>：" when the failure names one).
// Last, after a blank line, "（错误 <number>）" (FailureNumberText). A failure's note is never shown, so no
// English sentence of a lower layer.
Text FailureReportText(const Failure& failure, SystemWords words);

// The same on one line for the console, of about 160 characters at most: the sentence, the
// next step, as many details as fit (then "…"), and the number.
Text FailureLine(const Failure& failure, SystemWords words);

}  // namespace hostwick
