#include "hosts/hosts_block.h"

#include "hosts/constants.h"
#include "hosts/hosts_block_plan.h"
#include "platform/failure.h"

namespace hostwick {

using internal::Plan;

Text CleanHostsList(TextView list) {
  Text cleaned(list);
  for (TextView removal : kListRemovals) cleaned = RemoveAll(cleaned, removal);
  return cleaned;
}

ByteMergePlan PlanHostsMerge(BytesView current, BytesView list) {
  return Plan<char>(current, list);
}

}  // namespace hostwick
