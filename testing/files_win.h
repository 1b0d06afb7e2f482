#pragma once

// How the Windows tests write and look at the files in the temporary folders they work in,
// going around the code under test.

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/scoped_handle_win.h"
#include "platform/text.h"

namespace hostwick::testing {

// Returns the names of everything in `folder`, without "." and ".."; none when it cannot be read.
inline std::vector<Text> NamesIn(const Text& folder) {
  std::vector<Text> names;
  WIN32_FIND_DATAW found;
  const ScopedFind search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!search.IsValid()) return names;
  do {
    const Text name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search.Get(), &found));
  return names;
}

// Returns the bytes of the file at `path`; fails the test (and returns none) when it cannot be
// opened.
inline Bytes ReadRaw(const Text& path) {
  ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.IsValid()) {
    ADD_FAILURE() << "cannot open the file: " << ::GetLastError();
    return {};
  }
  Bytes content;
  std::vector<char> buffer(1 << 16);
  DWORD got = 0;
  while (::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                    nullptr) &&
         got > 0) {
    content.append(buffer.data(), got);
  }
  return content;
}

// Makes the file at `path` hold exactly `content`.
inline void WriteRaw(const Text& path, BytesView content) {
  ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsValid()) << ::GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()),
                          &written, nullptr));
  ASSERT_EQ(written, content.size());
}

}  // namespace hostwick::testing
