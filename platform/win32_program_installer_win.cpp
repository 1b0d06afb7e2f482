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
#include "platform/program_installer.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"
#include "platform/win32_program_installer_win.h"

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
    if (length == 0) throw LastErrorFailure("The running program's path could not be read");
    if (length < buffer.size()) return Text(buffer.data(), length);
    if (buffer.size() >= 32768) {
      throw Failure(ERROR_FILENAME_EXCED_RANGE, "The running program's path is too long.");
    }
    buffer.resize(buffer.size() * 2);
  }
}

// ntdll's NtAreMappedFilesTheSame: STATUS_SUCCESS (0) when the image mapped at the first
// address and the view at the second are views of one file. It compares the files themselves,
// not their names, which a rename of the running program changes or leaves stale.
using AreMappedFilesTheSameFunction = LONG(NTAPI*)(PVOID image, PVOID view);

// The file this process was started from, opened by the image's own path when the program
// starts and held for the process's life with a share mode that refuses writing, renaming and
// deleting it, so that what is proven once stays true until the copy is made.
class RunningImage {
 public:
  explicit RunningImage(Text path) : path_(std::move(path)) {
    file_.Reset(::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.IsValid()) open_error_ = ::GetLastError();
  }

  const Text& path() const { return path_; }

  // The held file, once shown to be the one the image in memory was mapped from; throws
  // Failure when it is not (it was renamed and replaced before it was opened) or cannot be
  // shown to be.
  HANDLE Proven() {
    if (!file_.IsValid()) {
      throw Failure(static_cast<long>(open_error_),
                    "The program file could not be opened and locked.")
          .About(path_);
    }
    const auto same = reinterpret_cast<AreMappedFilesTheSameFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtAreMappedFilesTheSame")));
    if (!same) {
      throw Failure(ERROR_PROC_NOT_FOUND,
                    "ntdll.dll has no NtAreMappedFilesTheSame, so the program file cannot be shown to be the running program; nothing was copied.");
    }
    // An empty or foreign file may not map at all: that, too, is not the running image.
    ScopedHandle mapping(::CreateFileMappingW(file_.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    ScopedMappedView view(mapping.IsValid()
                              ? ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0)
                              : nullptr);
    if (!view.IsValid() || same(::GetModuleHandleW(nullptr), view.Get()) != 0) {
      // The report says so in its own words, naming the file (app/texts.h).
      throw Failure(kProgramFileReplaced,
                    "The program file is no longer the running program.")
          .About(path_);
    }
    return file_.Get();
  }

  // The held file's identity, whether proven or not; false when it is not open.
  bool Identity(BY_HANDLE_FILE_INFORMATION& info) const {
    return file_.IsValid() && ::GetFileInformationByHandle(file_.Get(), &info);
  }

 private:
  Text path_;
  ScopedHandle file_;
  DWORD open_error_ = ERROR_SUCCESS;
};

// A security descriptor made from SDDL, as SECURITY_ATTRIBUTES for a new file or folder.
class SecurityAttributes {
 public:
  explicit SecurityAttributes(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
      throw LastErrorFailure("The access list for the program's copy could not be built");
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

// Whether `sid` may change the copy: administrators, the system and TrustedInstaller, and
// what an administrator named in `also_trusted`. Never the user's own account: under UAC's
// split token that is also the unelevated user, whose every program could then replace what
// the task runs elevated.
bool MayChange(PSID sid, const std::vector<Text>& also_trusted) {
  if (::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
      ::IsWellKnownSid(sid, WinLocalSystemSid)) {
    return true;
  }
  const Text text = SidText(sid);
  if (text == kTrustedInstallerSid) return true;
  for (const Text& trusted : also_trusted) {
    if (EqualsIgnoringAsciiCase(text, trusted)) return true;
  }
  return false;
}

// Where an administrator may name further accounts whose writing the copy's check accepts
// (SIDs separated by semicolons): HKLM\SOFTWARE\Hostwick, value DailyCopyWriters. Only
// administrators can create that key, so it widens nothing a standard user could reach; Wine,
// which gives every file to the user's own account, needs it for its test prefixes.
std::vector<Text> AdministratorsTrustedWriters() {
  wchar_t buffer[1024];
  DWORD size = sizeof(buffer);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Hostwick", L"DailyCopyWriters",
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return {};
  }
  std::vector<Text> sids;
  const TextView list(buffer);
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(L';', start);
    if (end == TextView::npos) end = list.size();
    if (end > start) sids.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return sids;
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
                "The path is a link (reparse point) to somewhere else.")
      .About(path);
}

}  // namespace

void CheckOnlyAdministratorsMayChange(PSID owner, PACL dacl,
                                      const std::vector<Text>& also_trusted) {
  // A program without administrator rights could replace what the task starts with them.
  if (!dacl) {
    throw Failure(ERROR_ACCESS_DENIED,
                  "The file or folder has no access list at all: anyone may change it.");
  }
  if (owner && !MayChange(owner, also_trusted)) {
    throw Failure(ERROR_ACCESS_DENIED,
                  "The file or folder is owned by someone who is not an administrator.");
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!::GetAce(dacl, i, &raw)) throw LastErrorFailure("An access list is damaged.");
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
      throw Failure(ERROR_ACCESS_DENIED,
                    "An access list has an entry of a kind this program does not read.");
    }
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    PSID sid = const_cast<DWORD*>(&ace->SidStart);
    if ((ace->Mask & kChangingRights) && !MayChange(sid, also_trusted)) {
      throw Failure(ERROR_ACCESS_DENIED,
                    "The file or folder may be changed by someone who is not an administrator.");
    }
  }
}

namespace {

// Throws unless the object open as `handle` is a plain folder or file that only administrators
// and the system can change.
void CheckAdminOnly(HANDLE handle, const Text& path, const std::vector<Text>& also_trusted) {
  if (IsReparsePoint(handle, path)) RefuseReparsePoint(path);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    throw ErrorFailure(error, "An access list could not be read.");
  }
  ScopedLocalMemory descriptor_owner(descriptor);
  CheckOnlyAdministratorsMayChange(owner, dacl, also_trusted);
}

// Whether the file at `path` is the one `image` holds (same volume and file index).
bool IsImageFile(const RunningImage& image, const Text& path) {
  BY_HANDLE_FILE_INFORMATION x{};
  if (!image.Identity(x)) return false;
  ScopedHandle other(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION y{};
  if (!other.IsValid() || !::GetFileInformationByHandle(other.Get(), &y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

// Copies the held image's bytes from its start, through the handle and never by name.
void CopyBytes(HANDLE source, TemporaryFileBeside& target) {
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) {
    throw LastErrorFailure("The running program could not be read.");
  }
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source, buffer.data(), kCopyChunk, &got, nullptr)) {
      throw LastErrorFailure("The running program could not be read.");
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
  Win32ProgramInstaller(Text folder, Text image, std::vector<Text> also_trusted)
      : folder_(std::move(folder)), image_(std::move(image)), also_trusted_(std::move(also_trusted)) {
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
    return IsImageFile(image_, target_);
  }

  void Install() override {
    Resolve();
    // First, before anything is made: a program file that is not the running image is refused.
    const HANDLE source = image_.Proven();
    InstallRollback rollback;
    {
      SecurityAttributes folder_security(kFolderSddl);
      if (::CreateDirectoryW(folder_.c_str(), folder_security.Get())) {
        rollback.FolderCreated(folder_);
      } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw LastErrorFailure("The folder could not be created.");
      }
    }
    // Held until the end, so that the checked folder is the one written to.
    ScopedHandle folder = OpenForCheck(folder_);
    if (!folder.IsValid())
      throw LastErrorFailure("The folder could not be opened.");
    CheckAdminOnly(folder.Get(), folder_, also_trusted_);
    BY_HANDLE_FILE_INFORMATION folder_info{};
    if (!::GetFileInformationByHandle(folder.Get(), &folder_info) ||
        !(folder_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw Failure(ERROR_DIRECTORY, "The path is not a folder.");
    }

    {
      ScopedHandle existing = OpenForCheck(target_);
      if (existing.IsValid()) {
        CheckAdminOnly(existing.Get(), target_, also_trusted_);
      } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw LastErrorFailure("The copy could not be opened.");
      }
    }
    if (IsImageFile(image_, target_)) {
      rollback.Done();  // the running program is the copy: nothing to write
      return;
    }

    RemoveLeftoverTemporaryFiles(target_, {L"."});
    {
      SecurityAttributes file_security(kFileSddl);
      // Deleted when it goes unless it has been moved into place.
      TemporaryFileBeside copy(target_, file_security.Get());
      CopyBytes(source, copy);
      copy.MoveIntoPlace("The copy could not be replaced (is the daily update running now?)");
    }
    rollback.FileCreated(target_);
    {
      ScopedHandle placed = OpenForCheck(target_);
      if (!placed.IsValid()) {
        throw LastErrorFailure("The copy could not be opened.");
      }
      CheckAdminOnly(placed.Get(), target_, also_trusted_);
    }
    rollback.Done();
  }

  void Remove() override {
    Resolve();
    if (IsRunningInstalledCopy()) {
      throw Failure(ERROR_ACCESS_DENIED,
                    "The copy is the running program and cannot be deleted.");
    }
    {
      ScopedHandle folder = OpenForCheck(folder_);
      if (!folder.IsValid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throw ErrorFailure(error, "The folder could not be opened.");
      }
      if (IsReparsePoint(folder.Get(), folder_)) RefuseReparsePoint(folder_);
      if (!::DeleteFileW(target_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        throw LastErrorFailure("The copy could not be deleted (is the daily update running right now?).");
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
  RunningImage image_;
  std::vector<Text> also_trusted_;
};

}  // namespace

std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller(Text folder, Text image,
                                                            std::vector<Text> also_trusted) {
  return std::make_unique<Win32ProgramInstaller>(std::move(folder), std::move(image),
                                                 std::move(also_trusted));
}

std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller(Text folder) {
  return MakeWin32ProgramInstaller(std::move(folder), RunningProgramPath(), {});
}

std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller() {
  return MakeWin32ProgramInstaller(Text(), RunningProgramPath(), AdministratorsTrustedWriters());
}

Text DefaultInstallFolder() {
  wchar_t* path = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path);
  Text folder;
  if (SUCCEEDED(hr) && path) folder = path;
  ::CoTaskMemFree(path);
  if (folder.empty()) {
    throw Failure(static_cast<long>(hr), "The system names no Program Files folder.");
  }
  return folder + L"\\Hostwick";
}

}  // namespace hostwick
