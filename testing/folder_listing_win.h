#pragma once

// What the Windows tests look at in the temporary folders they work in.

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace hostwick::testing {

// Returns the names of everything in `folder`, without "." and ".."; none when it cannot be read.
inline std::vector<Text> NamesIn(const Text& folder) {
  std::vector<Text> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const Text name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

}  // namespace hostwick::testing
