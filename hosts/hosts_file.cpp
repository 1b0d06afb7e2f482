/*
 * Reads the hosts file whole and replaces it whole: each writer gathers views of the caller's
 * bytes and passes them to the store in a single ReplaceAll.
 */
#include "hosts/hosts_file.h"

#include <algorithm>
#include <vector>

#include "hosts/constants.h"

namespace hostwick {

Bytes ReadHostsFile(ReplaceableFile& store) { return store.ReadAll(); }

void RewriteHostsFile(ReplaceableFile& store, std::initializer_list<BytesView> text) {
  std::vector<BytesView> runs(text);
  // Empty runs are passed over, so {"b\n", ""} counts as ending in LF; when no run holds anything,
  // a lone CR LF is written.
  const auto last = std::find_if(runs.rbegin(), runs.rend(),
                                 [](BytesView run) { return !run.empty(); });
  if (last == runs.rend() || last->back() != '\n') runs.push_back("\r\n");
  store.ReplaceAll(runs);
}

void AppendToHostsFile(ReplaceableFile& store, BytesView current, BytesView text) {
  const BytesView runs[] = {current, text, "\r\n"};
  store.ReplaceAll(runs);
}

}  // namespace hostwick
