#pragma once

#include <optional>
#include <span>

#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// ReplaceAll found that another program changed the file after it was last read, and wrote
// nothing, so that the other program's change is not overwritten unseen.
class HostsFileChanged : public Failure {
 public:
  using Failure::Failure;
};

// A file as raw bytes: one whole read and one whole, atomic replace.
class ReplaceableFile {
 public:
  virtual ~ReplaceableFile() = default;

  // Returns the file's whole content; a missing file is created empty first. Refuses a file that
  // is a symbolic link or junction, which a replace would turn into a plain file.
  virtual Bytes ReadAll() = 0;

  // As ReadAll, but returns nullopt when there is no such file and creates nothing.
  virtual std::optional<Bytes> ReadExisting() = 0;

  // Makes the file hold exactly `runs`, one after another. Atomic: on failure or crash the file
  // holds either its old bytes or the new ones, never a mixture. Throws Failure and leaves the
  // file as it was; throws HostsFileChanged when the file's size or last-write time is no longer
  // what the last ReadAll or ReadExisting saw. Removes what earlier replaces that were killed
  // left behind.
  virtual void ReplaceAll(std::span<const BytesView> runs) = 0;

  // Makes the file hold exactly `content`, as above.
  void ReplaceAll(BytesView content) { ReplaceAll(std::span<const BytesView>(&content, 1)); }
};

// The hosts file or its backup as the system keeps it: a ReplaceableFile that can also be
// deleted, as a backup taken back is.
class HostsFileStore : public ReplaceableFile {
 public:
  // Deletes the file; one that does not exist is no failure. Throws Failure when it stays.
  virtual void Remove() = 0;
};

}  // namespace hostwick
