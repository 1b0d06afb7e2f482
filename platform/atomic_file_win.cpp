#include "platform/atomic_file_win.h"

#include <bcrypt.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "platform/failure.h"
#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

// What the new files are called: the target's name, this infix, 16 hex digits and the suffix.
constexpr wchar_t kTemporaryInfix[] = L".hostwick-";
constexpr wchar_t kTemporarySuffix[] = L".tmp";

Text FolderOf(const Text& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == Text::npos ? Text(L".") : path.substr(0, slash);
}

Text FileNameOf(const Text& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == Text::npos ? path : path.substr(slash + 1);
}

// 64 bits from the system's cryptographic generator, as 16 hex digits: a name that no other
// program can foresee and create first.
Text RandomHexDigits() {
  unsigned char bits[8];
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, bits, sizeof(bits), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    throw Failure(static_cast<long>(status),
                  "The system's random number generator failed, so no new file could be named.");
  }
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  Text digits;
  for (unsigned char bit : bits) {
    digits.push_back(kDigits[bit >> 4]);
    digits.push_back(kDigits[bit & 15]);
  }
  return digits;
}

// Whether `name` is `target_name`, `infix`, at least one character and kTemporarySuffix.
bool IsTemporaryName(const Text& name, const Text& target_name, const wchar_t* infix) {
  const Text prefix = target_name + infix;
  const size_t suffix = std::wcslen(kTemporarySuffix);
  return name.size() > prefix.size() + suffix && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

}  // namespace

TemporaryFileBeside::TemporaryFileBeside(Text target, SECURITY_ATTRIBUTES* security,
                                         DWORD access)
    : target_(std::move(target)) {
  const Text folder = FolderOf(target_);
  const Text prefix = folder + L"\\" + FileNameOf(target_) + kTemporaryInfix;
  for (unsigned attempt = 0;; ++attempt) {
    Text path = prefix + RandomHexDigits() + kTemporarySuffix;
    // CREATE_NEW never opens what is already there, a link included.
    ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE | access, 0, security, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (file.IsValid()) {
      path_ = std::move(path);
      file_ = std::move(file);
      break;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt >= 100) {
      throw LastErrorFailure("A new file could not be created in its folder.");
    }
  }
  // It must be what CREATE_NEW promises: one plain file with one name. Otherwise it is closed
  // and deleted (the link, not what it points to) by the destructor.
  BY_HANDLE_FILE_INFORMATION information{};
  const bool examined = ::GetFileInformationByHandle(file_.Get(), &information) != 0;
  const DWORD error = ::GetLastError();
  if (examined && !(information.dwFileAttributes &
                    (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
      information.nNumberOfLinks == 1) {
    return;
  }
  file_.Reset();
  ::DeleteFileW(path_.c_str());
  if (!examined) {
    throw ErrorFailure(error, "The new file could not be examined.");
  }
  throw Failure(kReparsePointEncountered, "The new file is not a plain file of its own, so Hostwick did not use it.");
}

TemporaryFileBeside::~TemporaryFileBeside() {
  file_.Reset();
  if (!path_.empty()) ::DeleteFileW(path_.c_str());
}

void TemporaryFileBeside::Write(BytesView bytes) {
  flushed_ = false;
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kFileIoChunk));
    DWORD written = 0;
    if (!::WriteFile(file_.Get(), bytes.data() + done, want, &written, nullptr)) {
      throw LastErrorFailure("The new file could not be written.");
    }
    done += written;
  }
}

void TemporaryFileBeside::Flush() {
  if (!::FlushFileBuffers(file_.Get())) {
    throw LastErrorFailure("The new file could not be written to disk.");
  }
  flushed_ = true;
}

void TemporaryFileBeside::MoveIntoPlace(const char* note) {
  if (!flushed_) Flush();
  file_.Reset();
  if (!::MoveFileExW(path_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw LastErrorFailure(note);
  }
  path_.clear();
}

void RemoveLeftoverTemporaryFiles(const Text& target,
                                  std::initializer_list<const wchar_t*> earlier_infixes) {
  const Text folder = FolderOf(target);
  const Text name = FileNameOf(target);
  WIN32_FIND_DATAW found;
  const ScopedFind search(::FindFirstFileW((folder + L"\\" + name + L".*").c_str(), &found));
  if (!search.IsValid()) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    bool leftover = IsTemporaryName(found.cFileName, name, kTemporaryInfix);
    for (const wchar_t* infix : earlier_infixes) {
      leftover = leftover || IsTemporaryName(found.cFileName, name, infix);
    }
    if (leftover) ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (::FindNextFileW(search.Get(), &found));
}

}  // namespace hostwick
