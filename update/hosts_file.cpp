/*
 * Reads and replaces the hosts file through its store, with each write handing over the whole
 * content, and launches the command that flushes the DNS cache.
 */
#include "update/hosts_file.h"

#include "update/constants.h"

namespace hostwick {

Bytes ReadHostsFile(HostsFileStore& store) { return store.ReadAll(); }

void RewriteHostsFile(HostsFileStore& store, BytesView text) {
  // The empty check comes first because back() on an empty view is undefined; empty text is
  // written as a lone CRLF.
  if (!text.empty() && text.back() == '\n') {
    store.ReplaceAll(text);
    return;
  }
  Bytes content;
  content.reserve(text.size() + 2);
  content.append(text).append("\r\n");
  store.ReplaceAll(content);
}

void AppendToHostsFile(HostsFileStore& store, BytesView current, BytesView text) {
  Bytes content;
  content.reserve(current.size() + text.size() + 2);
  content.append(current).append(text).append("\r\n");
  store.ReplaceAll(content);
}

void FlushDnsCache(ProcessLauncher& launcher) {
  launcher.LaunchCommandLine(Text(FlushDnsCommand), ShowMode::kMinimized);
}

}  // namespace hostwick
