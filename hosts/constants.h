#pragma once

#include "platform/text.h"

namespace hostwick {

// Marks the start of the block that the update owns in the hosts file.
inline constexpr TextView BlockStartMarker = L"# GitHub Host Start";
// Marks the end of that block.
inline constexpr TextView BlockEndMarker = L"# GitHub Host End";
// A request to star the project, which the published list carries and the hosts file doesn't need.
inline constexpr TextView StarPrompt = L"# Please Star:";
// The list project's page, removed from the list with the prompt.
inline constexpr TextView ProjectPageUrl = L"https://github.com/vantorel/github-hosts";
// The Windows hosts file's name, in its folder of the system folder (HostsFolder).
inline constexpr TextView HostsFileName = L"hosts";
// Beside the hosts file, with this added to its name: the file as it was before the latest change.
inline constexpr TextView HostsBackupSuffix = L".hostwick.bak";
// Empties the DNS resolver cache so that the new addresses apply at once. The program itself,
// with no command interpreter between: cmd would look "ipconfig" up through PATH and PATHEXT,
// which any program of the user can set in HKCU\Environment. The launcher starts it by its full
// path in the system folder.
inline constexpr TextView FlushDnsCommand = L"ipconfig.exe /flushdns";

}  // namespace hostwick
