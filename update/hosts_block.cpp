/*
 * Fixes the shared merge templates to two character types: wide text for the block and raw bytes
 * for the plan. A separate check refuses a list that lacks a start marker or an end marker after
 * it.
 */
#include "update/hosts_block.h"

#include "platform/failure.h"
#include "update/constants.h"
#include "update/hosts_block_plan.h"

namespace hostwick {

using internal::Plan;
using internal::Quoted;

Text HostsBlockText(TextView list) { return internal::BlockText<wchar_t>(list); }

ByteMergePlan PlanHostsMerge(BytesView current, BytesView list) {
  return Plan<char>(current, list);
}

void RequireListMarkers(TextView list) {
  const std::size_t start_at = list.find(BlockStartMarker);
  if (start_at == list.npos) {
    throw Failure(kInvalidArgument, L"The downloaded hosts list has no " +
                                        Quoted(BlockStartMarker) +
                                        L" marker; the hosts file was not changed.");
  }
  // The search begins past the start marker, so an end marker that comes only before it does not
  // count: a list reading end, then start, throws here.
  if (list.find(BlockEndMarker, start_at + BlockStartMarker.size()) == list.npos) {
    throw Failure(kInvalidArgument, L"The downloaded hosts list has no " +
                                        Quoted(BlockEndMarker) +
                                        L" marker after its start; the hosts file was not changed.");
  }
}

}  // namespace hostwick
