#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/atomic_file_win.h"
#include "platform/failure.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// The attributes a replaced file carries over; the rest describe the file's storage.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What shows that another program wrote the file.
struct FileState {
  ULONGLONG size = 0;
  ULONGLONG last_write = 0;
  bool operator==(const FileState&) const = default;
};

ULONGLONG Combine(DWORD high, DWORD low) { return static_cast<ULONGLONG>(high) << 32 | low; }

// What the replacement takes over from the file it replaces.
struct KeptProperties {
  ScopedLocalMemory descriptor;  // as GetSecurityInfo allocated it
  PACL dacl = nullptr;  // points into `descriptor`
  bool dacl_protected = false;
  DWORD attributes = 0;
};

Failure LinkRefused() {
  // A replace would put a plain file in the link's place.
  return Failure(kReparsePointEncountered,
                 "The hosts file is a symbolic link or a junction; not changed.");
}

class Win32HostsFileStore final : public HostsFileStore {
 public:
  explicit Win32HostsFileStore(Text path) : path_(std::move(path)) {}

  Bytes ReadAll() override {
    return AboutThisFile([&] { return *Read(OPEN_ALWAYS); });
  }

  std::optional<Bytes> ReadExisting() override {
    return AboutThisFile([&] { return Read(OPEN_EXISTING); });
  }

  using HostsFileStore::ReplaceAll;
  void ReplaceAll(std::span<const BytesView> runs) override {
    AboutThisFile([&] { Replace(runs); });
  }

  void Remove() override {
    AboutThisFile([&] {
      if (!::DeleteFileW(path_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw LastErrorFailure("The file could not be deleted.");
      }
    });
    read_state_.reset();
  }

 private:
  // Runs `step`; a failure of it names this file as what it concerns, so that the report can
  // say which file was refused and what to do about it. The changed file's own failure, which
  // the update tells apart by its type, goes on as it is.
  template <class Step>
  auto AboutThisFile(Step step) -> decltype(step()) {
    try {
      return step();
    } catch (const HostsFileChanged&) {
      throw;
    } catch (const Failure& failure) {
      throw failure.About(path_);
    }
  }

  void Replace(std::span<const BytesView> runs) {
    KeptProperties kept;
    const bool exists = ReadKeptProperties(kept);
    RemoveLeftoverTemporaryFiles(path_);
    TemporaryFileBeside temporary(path_, nullptr, WRITE_DAC | READ_CONTROL);
    Write(temporary, runs, exists ? &kept : nullptr);
    // As late as can be: what another program writes from here on is lost, as with any two
    // programs writing one file.
    if (read_state_ && CurrentState() != read_state_) {
      throw HostsFileChanged(kHostsFileChanged,
                             "Another program changed the hosts file while Hostwick was updating it, so Hostwick did not replace it.");
    }
    temporary.MoveIntoPlace("The hosts file could not be replaced.");
    read_state_.reset();
  }

  // Reads the whole file, opened with `disposition`, and notes its size and last-write time
  // for ReplaceAll; nullopt when OPEN_EXISTING finds no file.
  std::optional<Bytes> Read(DWORD disposition) {
    read_state_.reset();
    // The link itself is opened, not what it points to, so that it can be refused.
    ScopedHandle file(::CreateFileW(path_.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsValid()) {
      const DWORD error = ::GetLastError();
      if (disposition == OPEN_EXISTING &&
          (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        return std::nullopt;
      }
      throw ErrorFailure(error, "The file could not be opened.");
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file.Get(), &information)) {
      throw LastErrorFailure("The size of the file could not be read.");
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) throw LinkRefused();
    read_state_ = FileState{Combine(information.nFileSizeHigh, information.nFileSizeLow),
                            Combine(information.ftLastWriteTime.dwHighDateTime,
                                    information.ftLastWriteTime.dwLowDateTime)};
    Bytes content(static_cast<size_t>(read_state_->size), '\0');
    size_t done = 0;
    while (done < content.size()) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, kFileIoChunk));
      DWORD got = 0;
      if (!::ReadFile(file.Get(), content.data() + done, want, &got, nullptr)) {
        throw LastErrorFailure("The file could not be read.");
      }
      if (got == 0) break;  // the file shrank while being read
      done += got;
    }
    content.resize(done);
    return content;
  }

  // Reads the security and attributes the replacement must keep; returns false when the file
  // does not exist. Refuses a read-only file and one that another program holds.
  bool ReadKeptProperties(KeptProperties& kept) {
    const DWORD attributes = ::GetFileAttributesW(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return false;
      throw ErrorFailure(error, "The hosts file could not be examined.");
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw LinkRefused();
    // Windows would refuse the replace, but Wine run as root would not; either way the user
    // set the attribute to protect the file, so it is not ours to clear.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      // The report names the file and says what to do.
      throw Failure(ERROR_ACCESS_DENIED, "The hosts file is read-only.");
    }
    kept.attributes = attributes & kKeptAttributes;
    // Opening it for writing shows whether another program holds it without sharing.
    ScopedHandle file(::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) throw LastErrorFailure("The hosts file could not be opened.");
    const DWORD error =
        ::GetSecurityInfo(file.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, &kept.dacl, nullptr, kept.descriptor.Receive());
    if (error != ERROR_SUCCESS) {
      throw ErrorFailure(error, "The permissions of the hosts file could not be read.");
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(kept.descriptor.Get(), &control, &revision)) {
      kept.dacl_protected = (control & SE_DACL_PROTECTED) != 0;
    }
    return true;
  }

  // The file's size and last-write time now; a missing file has neither.
  std::optional<FileState> CurrentState() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
      return std::nullopt;
    }
    return FileState{Combine(data.nFileSizeHigh, data.nFileSizeLow),
                     Combine(data.ftLastWriteTime.dwHighDateTime,
                             data.ftLastWriteTime.dwLowDateTime)};
  }

  // Writes `runs` to `file`, flushes it to the disk and gives it `kept`.
  static void Write(TemporaryFileBeside& file, std::span<const BytesView> runs,
                    KeptProperties* kept) {
    for (BytesView run : runs) file.Write(run);
    file.Flush();
    if (kept) {
      const SECURITY_INFORMATION which =
          DACL_SECURITY_INFORMATION | (kept->dacl_protected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
      const DWORD error = ::SetSecurityInfo(file.handle(), SE_FILE_OBJECT, which, nullptr,
                                            nullptr, kept->dacl, nullptr);
      if (error != ERROR_SUCCESS) {
        throw ErrorFailure(error, "The permissions of the hosts file could not be kept");
      }
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = kept->attributes == 0 ? FILE_ATTRIBUTE_NORMAL : kept->attributes;
      if (!::SetFileInformationByHandle(file.handle(), FileBasicInfo, &basic, sizeof(basic))) {
        throw LastErrorFailure("The attributes of the hosts file could not be kept");
      }
    }
  }

  Text path_;
  // What the last ReadAll saw, until a replace makes it stale.
  std::optional<FileState> read_state_;
};

}  // namespace

std::unique_ptr<HostsFileStore> MakeWin32HostsFileStore(Text path) {
  return std::make_unique<Win32HostsFileStore>(std::move(path));
}

}  // namespace hostwick
