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
// The Windows hosts file.
inline constexpr TextView HostsFilePath = L"C:\\Windows\\system32\\drivers\\etc\\hosts";
// Beside the hosts file, with this added to its name: the file as it was before the latest change.
inline constexpr TextView HostsBackupSuffix = L".hostwick.bak";
// Empties the DNS resolver cache so that the new addresses apply at once. /d keeps out the
// AutoRun commands that any program of the user can set in the registry; the launcher starts it
// in the system folder, so that cmd finds system32's ipconfig before any other.
inline constexpr TextView FlushDnsCommand = L"cmd.exe /d /c ipconfig /flushdns";
// Shown in the window once an update has succeeded.
inline constexpr TextView SuccessMessage =
    L"\u606D\u559C\u6210\u529F\uFF01\u8BB0\u5F97\u6700\u597D\u6BCF\u5929\u66F4\u65B0\u4E00\u4E0B"
    L"\u54DF~~";
// Shown in the window once the backup has been put back.
inline constexpr TextView RestoredMessage =
    L"\u5DF2\u6062\u590D\u66F4\u65B0\u524D\u7684 hosts \u6587\u4EF6";
// Shown in the window once the block has been taken out of the hosts file.
inline constexpr TextView RemovedMessage = L"\u5DF2\u79FB\u9664 GitHub \u533A\u5757";

}  // namespace hostwick
