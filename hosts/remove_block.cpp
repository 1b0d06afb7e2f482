#include "hosts/remove_block.h"

#include "hosts/constants.h"
#include "hosts/hosts_text.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// The length of the line break (CR LF or LF) that begins at `at`, or 0.
size_t BreakAt(BytesView text, size_t at) {
  if (text.substr(at, 2) == "\r\n") return 2;
  if (text.substr(at, 1) == "\n") return 1;
  return 0;
}

// The length of the line break (CR LF or LF) that ends right before `at`, or 0.
size_t BreakBefore(BytesView text, size_t at) {
  if (at >= 2 && text.substr(at - 2, 2) == "\r\n") return 2;
  if (at >= 1 && text[at - 1] == '\n') return 1;
  return 0;
}

}  // namespace

bool HasHostsBlock(BytesView hosts) { return FindHostsBlock(hosts).found(); }

BlockRemoval PlanBlockRemoval(BytesView hosts) {
  const HostsBlockAt block = FindHostsBlock(hosts);
  if (!block.found()) {
    throw Failure(kNoBlock,
                  "The hosts file has no \"# GitHub Host Start\" block, so there is nothing to "
                  "remove.");
  }
  if (!block.ended()) {
    throw Failure(kBlockWithoutEnd,
                  "The hosts file has a \"# GitHub Host Start\" line but no \"# GitHub Host "
                  "End\" after it, so its block cannot be removed; the file was not changed.");
  }
  // After the end marker: its own line break, then the one the append wrote after the list. A
  // list that ends in the marker has only the latter; taking an empty line never joins two.
  size_t to = block.end + BlockEndMarker.size();
  const size_t own_break = BreakAt(hosts, to);
  to += own_break;
  if (own_break != 0) to += BreakAt(hosts, to);

  // Before the start marker: the CR LF the append wrote before the list. Where the file ended
  // without a line break, that break ends its last line; it goes only when nothing follows the
  // block, so that the lines on either side are never joined.
  size_t from = block.start;
  const size_t break_before = BreakBefore(hosts, from);
  if (break_before != 0) {
    const bool nothing_after = to == hosts.size();
    const bool empty_line = from - break_before == 0 ||
                            BreakBefore(hosts, from - break_before) != 0;
    if (nothing_after || empty_line) from -= break_before;
  }
  return {hosts.substr(0, from), hosts.substr(to)};
}

}  // namespace hostwick
