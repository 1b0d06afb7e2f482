#include "hosts/backed_up_hosts_file.h"

#include <utility>

namespace hostwick {
namespace {

bool SameBytes(BytesView content, std::span<const BytesView> runs) {
  for (BytesView run : runs) {
    if (content.substr(0, run.size()) != run) return false;
    content.remove_prefix(run.size());
  }
  return content.empty();
}

}  // namespace

Bytes BackedUpHostsFile::ReadAll() {
  Bytes content = hosts_.ReadAll();
  last_read_ = content;
  read_ = true;
  return content;
}

std::optional<Bytes> BackedUpHostsFile::ReadExisting() {
  std::optional<Bytes> content = hosts_.ReadExisting();
  last_read_ = content;
  read_ = true;
  return content;
}

void BackedUpHostsFile::ReplaceAll(std::span<const BytesView> runs) {
  if (!read_) ReadExisting();
  // A later change backs up what it reads anew.
  read_ = false;
  const std::optional<Bytes> replaced = std::exchange(last_read_, std::nullopt);
  if (!replaced || SameBytes(*replaced, runs)) {
    hosts_.ReplaceAll(runs);
    return;
  }
  // The backup comes first, so that the hosts file is never changed without one; it is taken
  // back completely when the change does not happen after all.
  const std::optional<Bytes> previous_backup = backup_.ReadExisting();
  backup_.ReplaceAll(*replaced);
  try {
    hosts_.ReplaceAll(runs);
  } catch (...) {
    try {
      if (previous_backup) {
        backup_.ReplaceAll(*previous_backup);
      } else {
        // Left in place it would offer to "restore" a file that was never changed.
        backup_.Remove();
      }
    } catch (...) {
      // The change's own failure is the one to report; the backup then holds the file as it
      // still is.
    }
    throw;
  }
}

}  // namespace hostwick
