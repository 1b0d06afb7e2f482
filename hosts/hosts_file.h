#pragma once

#include <initializer_list>

#include "platform/hosts_file_store.h"
#include "platform/text.h"

namespace hostwick {

// Returns the hosts file's whole content as bytes, creating an empty file when there is none.
Bytes ReadHostsFile(ReplaceableFile& store);

// Makes the file hold `text`, given as runs to be written one after another, and a final line
// break: CR LF is added only when `text` does not already end with LF (alone or as the end of
// CR LF), so that repeated rewrites do not grow the file.
void RewriteHostsFile(ReplaceableFile& store, std::initializer_list<BytesView> text);

// Makes the file hold `current` (its content as read), then `text`, then CR LF, in one atomic
// replace, so that a failure never leaves half a list behind.
void AppendToHostsFile(ReplaceableFile& store, BytesView current, BytesView text);

}  // namespace hostwick
