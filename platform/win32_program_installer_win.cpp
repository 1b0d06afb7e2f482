#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file_win.h"
#include "platform/failure.h"
#include "platform/process_user_win.h"
#include "platform/program_installer.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

constexpr wchar_t kProgramFileName[] = L"Hostwick.exe";
constexpr DWORD kCopyChunk = 1 << 20;

// Owner Administrators; a protected list (nothing inherited from above): the system and
// administrators may do anything, users may read and run.
constexpr wchar_t kFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr wchar_t kFileSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

// Any of these lets its holder change the folder's files or the file's bytes, or give itself
// that right.
constexpr ACCESS_MASK kChangingRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD |
    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// The SDDL of TrustedInstaller, which owns what Windows installs in Program Files.
constexpr wchar_t kTrustedInstallerSid[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

Text RunningProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw LastErrorFailure(L"The running program's path could not be read");
    if (length < buffer.size()) return Text(buffer.data(), length);
    if (buffer.size() >= 32768) {
      throw Failure(ERROR_FILENAME_EXCED_RANGE, L"The running program's path is too long.");
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A security descriptor made from SDDL, as SECURITY_ATTRIBUTES for a new file or folder.
class SecurityAttributes {
 public:
  explicit SecurityAttributes(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
      throw LastErrorFailure(L"The access list for the program's copy could not be built");
    }
    descriptor_.Reset(descriptor);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = descriptor;
    attributes_.bInheritHandle = FALSE;
  }

  SECURITY_ATTRIBUTES* Get() { return &attributes_; }

 private:
  ScopedLocalMemory descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

Text SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
  ScopedLocalMemory owner(text);
  return Text(text);
}

// The user of this process's token, as a SID string; empty when it cannot be read, so that
// only the well-known accounts may change the copy.
Text ProcessUserSidOrNone() {
  try {
    return ProcessUserSid();
  } catch (const Failure&) {
    return {};
  }
}

// Whether `sid` may change the copy: administrators, the system, TrustedInstaller, and the
// account this program runs as. That account is elevated now; Wine, which has no other kind of
// file, gives it full control of every file, and Windows does only where an administrator set
// the folder up that way (the folders made here name administrators instead).
bool MayChange(PSID sid, const Text& process_user) {
  if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      ::IsWellKnownSid(sid, WinLocalSystemSid)) {
    return true;
  }
  const Text text = SidText(sid);
  return text == kTrustedInstallerSid || (!process_user.empty() && text == process_user);
}

// Opens `path` itself, never what a link there points to, for reading its attributes and
// security. The handle shares no deletion, so the object cannot be renamed or replaced while
// it is open. Returns an invalid handle when nothing is there.
ScopedHandle OpenForCheck(const Text& path, DWORD extra_access = 0) {
  return ScopedHandle(
      ::CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES | extra_access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsReparsePoint(HANDLE handle, const Text& path) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  // Wine reports a symbolic link of the host system only through the path's attributes.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

[[noreturn]] void RefuseReparsePoint(const Text& path) {
  throw Failure(ERROR_CANT_ACCESS_FILE,
                path +
                    L" is a link (reparse point) to somewhere else; the daily update will "
                    L"not install or remove a program through it.")
      .About(path);
}

// Throws unless the object open as `handle` is a plain folder or file that only administrators,
// the system and this program's own account can change.
void CheckAdminOnly(HANDLE handle, const Text& path) {
  if (IsReparsePoint(handle, path)) RefuseReparsePoint(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    throw ErrorFailure(error, L"The access list of " + path + L" could not be read");
  }
  ScopedLocalMemory descriptor_owner(descriptor);
  const Text process_user = ProcessUserSidOrNone();
  const Text refusal =
      L" so a program without administrator rights could replace the program "
      L"that the daily update starts with them; the daily update is not "
      L"turned on from there.";
  if (!dacl) {
    throw Failure(ERROR_ACCESS_DENIED,
                  path + L" has no access list at all (anyone may change it)," + refusal);
  }
  if (owner && !MayChange(owner, process_user)) {
    throw Failure(ERROR_ACCESS_DENIED, path + L" is owned by " + SidText(owner) +
                                           L", who is not an administrator," + refusal);
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(dacl, i, &raw))
      throw LastErrorFailure(L"The access list of " + path + L" is damaged");
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // applies to what is created inside
    if (header->AceType == ACCESS_DENIED_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
        header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE) {
      continue;  // these only ever take rights away
    }
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      // Files do not carry other kinds; one that does is not read as harmless.
      throw Failure(ERROR_ACCESS_DENIED, path +
                                             L" has an access entry of a kind this program "
                                             L"does not read (" +
                                             std::to_wstring(header->AceType) + L")," + refusal);
    }
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if ((ace->Mask & kChangingRights) && !MayChange(sid, process_user)) {
      throw Failure(ERROR_ACCESS_DENIED, path + L" may be changed by " + SidText(sid) +
                                             L", who is not an administrator," + refusal);
    }
  }
}

bool SameFile(const Text& a, const Text& b) {
  auto open = [](const Text& path) {
    return ScopedHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  };
  ScopedHandle first = open(a);
  ScopedHandle second = open(b);
  if (!first.IsValid() || !second.IsValid()) return false;
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  if (!::GetFileInformationByHandle(first.Get(), &x) ||
      !::GetFileInformationByHandle(second.Get(), &y)) {
    return false;
  }
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

void CopyBytes(const Text& source_path, TemporaryFileBeside& target) {
  ScopedHandle source(::CreateFileW(source_path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source.IsValid()) {
    throw LastErrorFailure(L"The running program " + source_path + L" could not be read");
  }
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source.Get(), buffer.data(), kCopyChunk, &got, nullptr)) {
      throw LastErrorFailure(L"The running program " + source_path + L" could not be read");
    }
    if (got == 0) break;
    target.Write(BytesView(buffer.data(), got));
  }
}

// Undoes what an install made when it does not get to the end.
class InstallRollback {
 public:
  InstallRollback() = default;
  InstallRollback(const InstallRollback&) = delete;
  InstallRollback& operator=(const InstallRollback&) = delete;
  ~InstallRollback() {
    if (done_) return;
    for (const Text& file : files_) ::DeleteFileW(file.c_str());
    if (!folder_.empty()) ::RemoveDirectoryW(folder_.c_str());
  }

  void FolderCreated(Text folder) { folder_ = std::move(folder); }
  void FileCreated(Text file) { files_.push_back(std::move(file)); }
  void Done() { done_ = true; }

 private:
  Text folder_;
  std::vector<Text> files_;
  bool done_ = false;
};

class Win32ProgramInstaller final : public ProgramInstaller {
 public:
  // An empty `folder` stands for DefaultInstallFolder(), looked up at the first use, so that a
  // system without a Program Files folder fails only the daily update, not the program's start.
  explicit Win32ProgramInstaller(Text folder) : folder_(std::move(folder)) {
    if (!folder_.empty()) target_ = folder_ + L"\\" + kProgramFileName;
  }

  Text InstalledPath() override {
    Resolve();
    return target_;
  }

  bool IsInstalled() override {
    Resolve();
    return ::GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsRunningInstalledCopy() override {
    Resolve();
    return SameFile(RunningProgramPath(), target_);
  }

  void Install() override {
    Resolve();
    const Text source = RunningProgramPath();
    InstallRollback rollback;
    {
      SecurityAttributes folder_security(kFolderSddl);
      if (::CreateDirectoryW(folder_.c_str(), folder_security.Get())) {
        rollback.FolderCreated(folder_);
      } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw LastErrorFailure(L"The folder " + folder_ + L" could not be created");
      }
    }
    // Held until the end, so that the checked folder is the one written to.
    ScopedHandle folder = OpenForCheck(folder_);
    if (!folder.IsValid())
      throw LastErrorFailure(L"The folder " + folder_ + L" could not be opened");
    CheckAdminOnly(folder.Get(), folder_);
    BY_HANDLE_FILE_INFORMATION folder_info{};
    if (!::GetFileInformationByHandle(folder.Get(), &folder_info) ||
        !(folder_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw Failure(ERROR_DIRECTORY, folder_ + L" is not a folder.");
    }

    {
      ScopedHandle existing = OpenForCheck(target_);
      if (existing.IsValid()) {
        CheckAdminOnly(existing.Get(), target_);
      } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw LastErrorFailure(L"The copy " + target_ + L" could not be opened");
      }
    }
    if (SameFile(source, target_)) {
      rollback.Done();  // the running program is the copy: nothing to write
      return;
    }

    RemoveLeftoverTemporaryFiles(target_, {L"."});
    {
      SecurityAttributes file_security(kFileSddl);
      // Deleted when it goes unless it has been moved into place.
      TemporaryFileBeside copy(target_, L"copy of the program", file_security.Get());
      CopyBytes(source, copy);
      copy.MoveIntoPlace(L"The copy " + target_ +
                         L" could not be replaced (is the daily update running right now?)");
    }
    rollback.FileCreated(target_);
    {
      ScopedHandle placed = OpenForCheck(target_);
      if (!placed.IsValid()) {
        throw LastErrorFailure(L"The copy " + target_ + L" could not be opened");
      }
      CheckAdminOnly(placed.Get(), target_);
    }
    rollback.Done();
  }

  void Remove() override {
    Resolve();
    if (IsRunningInstalledCopy()) {
      throw Failure(ERROR_ACCESS_DENIED,
                    target_ + L" is the running program and cannot be deleted.");
    }
    {
      ScopedHandle folder = OpenForCheck(folder_);
      if (!folder.IsValid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throw ErrorFailure(error, L"The folder " + folder_ + L" could not be opened");
      }
      if (IsReparsePoint(folder.Get(), folder_)) RefuseReparsePoint(folder_);
      if (!::DeleteFileW(target_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw LastErrorFailure(L"The copy " + target_ +
                               L" could not be deleted (is the daily update running right now?)");
      }
      // Earlier versions named them with the process id and the time after a dot.
      RemoveLeftoverTemporaryFiles(target_, {L"."});
    }
    // Only an empty folder goes; one that still holds something is simply left.
    ::RemoveDirectoryW(folder_.c_str());
  }

 private:
  void Resolve() {
    if (!folder_.empty()) return;
    folder_ = DefaultInstallFolder();
    target_ = folder_ + L"\\" + kProgramFileName;
  }

  Text folder_;
  Text target_;
};

}  // namespace

std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller(Text folder) {
  return std::make_unique<Win32ProgramInstaller>(std::move(folder));
}

std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller() {
  return std::make_unique<Win32ProgramInstaller>(Text());
}

Text DefaultInstallFolder() {
  wchar_t* path = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path);
  Text folder;
  if (SUCCEEDED(hr) && path) folder = path;
  ::CoTaskMemFree(path);
  if (folder.empty()) {
    throw Failure(static_cast<long>(hr), L"The system names no Program Files folder.");
  }
  return folder + L"\\Hostwick";
}

}  // namespace hostwick
