#pragma once

#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// The system's own words for a code it gave (a Win32 or WinINet code, an HRESULT), in the
// user's language; empty when it has none. Supplied by the Win32 layer, by a fake in tests.
using SystemWords = Text (*)(long code);

// What `words` says of `code` without the line breaks and blanks it may end in; empty when
// `words` is null or has nothing for it.
Text SystemWordsOf(long code, SystemWords words);

// The failure report's text, lines joined by CR LF: "错误 <number>", a blank line, one sentence
// of what failed and what was left as it was (app/texts.h), then for a failure of several
// tries one line per try ("<host>：<reason>"), or for a code of the system one line of its
// words (after "<subject>：" when the failure names one). Nothing else of the failure's
// description is shown, so no address, query or English sentence of a lower layer.
Text FailureReportText(const Failure& failure, SystemWords words);

// The same on one line, for the console: "错误 <number>：<sentence> <line> <line>...".
Text FailureLine(const Failure& failure, SystemWords words);

}  // namespace hostwick
