#pragma once

// Factories for the Win32 implementations of the operating system's interfaces; the network's
// are in net/net_win.h. The implementations live
// in the *_win.cpp files beside this header; nothing here needs <windows.h>.

#include <memory>
#include <optional>
#include <vector>

#include "platform/code_page_encoder.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "platform/program_installer.h"
#include "platform/record_store.h"
#include "platform/task_scheduler.h"
#include "platform/text.h"
#include "platform/text_decoder.h"
#include "platform/user_session.h"

namespace hostwick {

// A decoder built on MultiByteToWideChar.
std::unique_ptr<TextDecoder> MakeWin32TextDecoder();

// The folder of the hosts file: <system folder>\drivers\etc, from GetSystemDirectoryW. Throws
// Failure when the system does not name its folder.
Text HostsFolder();

// The hosts file at `path`, read whole and replaced atomically.
std::unique_ptr<HostsFileStore> MakeWin32HostsFileStore(Text path);

// Converts to the system's ANSI code page, which Windows reads the hosts file in; no best fit.
std::unique_ptr<CodePageEncoder> MakeWin32CodePageEncoder();

// Starts programs of the system directory with CreateProcessW (or, elevated, through the shell).
std::unique_ptr<ProcessLauncher> MakeWin32ProcessLauncher();

// The local Task Scheduler through its COM interface, ITaskService.
std::unique_ptr<TaskScheduler> MakeWin32TaskScheduler();

// The copy at `folder`\Hostwick.exe of the file at `image`, which is opened and locked now and
// copied only once shown to be the file this process's image was mapped from; the copy's check
// accepts SYSTEM, Administrators, TrustedInstaller and the SIDs in `also_trusted` as writers.
std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller(Text folder, Text image,
                                                            std::vector<Text> also_trusted);

// The copy of the running program at `folder`\Hostwick.exe, e.g. L"C:\\Program Files\\Hostwick".
std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller(Text folder);

// The copy of the running program at DefaultInstallFolder(), looked up when first needed; the
// writers it accepts are the well-known ones and those an administrator named in the machine's
// registry (HKLM\SOFTWARE\Hostwick, DailyCopyWriters).
std::unique_ptr<ProgramInstaller> MakeWin32ProgramInstaller();

// The folder the daily update's copy goes to: %ProgramFiles%\Hostwick. Throws Failure when the
// system does not name a Program Files folder.
Text DefaultInstallFolder();

// The REG_SZ value `value` of HKLM\`key` (64-bit view); the key is made on the first write.
std::unique_ptr<RecordStore> MakeWin32RecordStore(Text key, Text value);

// Where the automatic runs leave their record: HKLM\SOFTWARE\Hostwick, LastAutomaticRun.
std::unique_ptr<RecordStore> MakeWin32AutomaticRunStore();

// The names of the networks the computer is connected to now, as Windows shows them
// (INetworkListManager), joined by "、"; nullopt when none can be named (no network, or a
// system that does not say). Never throws.
std::optional<Text> CurrentNetworkName() noexcept;

// The user of this process's token and the local clock.
std::unique_ptr<UserSession> MakeWin32UserSession();

}  // namespace hostwick
