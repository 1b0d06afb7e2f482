#pragma once

// The one way this program replaces a file: a new file is written beside it under a random name,
// flushed to the disk and moved into its place in one step, so that the file is always either
// what it was or the whole new content, never half written.

#include <windows.h>

#include <initializer_list>

#include "platform/scoped_handle_win.h"
#include "platform/text.h"

namespace hostwick {

// ReadFile and WriteFile take a DWORD count; large contents move in pieces of this size.
inline constexpr DWORD kFileIoChunk = 1 << 20;

// A new file beside `target`, open for writing, that either takes the target's place or is
// deleted when it goes.
class TemporaryFileBeside {
 public:
  // Creates the file in `target`'s folder, named `target`'s name, ".hostwick-", 16 hex digits
  // from the system's cryptographic generator and ".tmp": a name no other program can foresee.
  // CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT never opens what is already there, a link
  // included, and the new file must be one plain file with one name, or it is deleted and
  // refused. `security` (null: what the folder passes on) is the new file's; `access` is what
  // the handle may do besides writing. Throws Failure when it cannot.
  explicit TemporaryFileBeside(Text target, SECURITY_ATTRIBUTES* security = nullptr,
                               DWORD access = 0);
  ~TemporaryFileBeside();
  TemporaryFileBeside(const TemporaryFileBeside&) = delete;
  TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;

  // The new file's path.
  const Text& path() const { return path_; }

  // The open file, until MoveIntoPlace.
  HANDLE handle() const { return file_.Get(); }

  // Appends `bytes`.
  void Write(BytesView bytes);

  // Makes the system write what the file holds to the disk, so that a crash after the move
  // leaves the new content rather than a file whose data never got there.
  void Flush();

  // Flushes the file unless Flush has run since the last Write, closes it and moves it over the
  // target in one step. From then on the file is the target and nothing is deleted. Throws
  // Failure with the system's code and `note` when the move fails.
  void MoveIntoPlace(const char* note);

 private:
  Text target_;
  Text path_;
  ScopedHandle file_;
  bool flushed_ = false;
};

// Deletes the new files that replaces killed before their end left beside `target`: those named
// as TemporaryFileBeside names them, and those whose name is `target`'s, one of `earlier_infixes`
// (as earlier versions named them), anything, and ".tmp". A leftover that cannot be deleted now
// is tried again at the next replace. Only one Hostwick runs at a time, so none of them is still
// being written.
void RemoveLeftoverTemporaryFiles(const Text& target,
                                  std::initializer_list<const wchar_t*> earlier_infixes = {});

}  // namespace hostwick
