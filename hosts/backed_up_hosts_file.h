#pragma once

#include <optional>
#include <span>

#include "platform/hosts_file_store.h"
#include "platform/text.h"

namespace hostwick {

// The hosts file with a one-generation backup beside it: every replace that changes the file's
// bytes first keeps the bytes it replaces in the backup, so that the latest change can be taken
// back. Both files are written by their own atomic stores.
class BackedUpHostsFile final : public ReplaceableFile {
 public:
  // Neither store is owned; both must outlive this object.
  BackedUpHostsFile(HostsFileStore& hosts, HostsFileStore& backup)
      : hosts_(hosts), backup_(backup) {}

  // Both reads keep a copy of what they return: the bytes the next replace backs up.
  Bytes ReadAll() override;
  std::optional<Bytes> ReadExisting() override;

  // Writes the bytes the hosts file held at the last read (read now when nothing was read yet)
  // into the backup, unless `runs` leave them as they are, then replaces the hosts file. The
  // hosts store refuses the replace when the file changed since that read, so the backup holds
  // exactly what is replaced. Should the replace fail, the backup is taken back: given its
  // previous bytes, or deleted when there was none, so that a failed change leaves no backup
  // that was not there and costs no generation; the replace's failure is rethrown.
  using ReplaceableFile::ReplaceAll;
  void ReplaceAll(std::span<const BytesView> runs) override;

  // Returns the backup's bytes, or nullopt when there is no backup.
  std::optional<Bytes> ReadBackup() { return backup_.ReadExisting(); }

 private:
  HostsFileStore& hosts_;
  HostsFileStore& backup_;
  bool read_ = false;
  std::optional<Bytes> last_read_;  // nullopt: there was no file
};

}  // namespace hostwick
