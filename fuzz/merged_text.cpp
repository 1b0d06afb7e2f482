/*
 * Joins the pieces of a merge plan into whole strings, with one template serving both the
 * wide-text and the byte overload.
 */
#include "fuzz/merged_text.h"

#include <utility>

#include "hosts/hosts_block_plan.h"

namespace hostwick {
namespace {

using internal::Plan;

template <class Char>
BasicMergeOutcome<Char> Merge(std::basic_string_view<Char> current,
                              std::basic_string_view<Char> list) {
  BasicMergePlan<Char> plan = Plan(current, list);
  if (plan.mode == WriteMode::kAppend) {
    return {WriteMode::kAppend, std::move(plan.middle), std::basic_string<Char>(list)};
  }
  std::basic_string<Char> text;
  text.reserve(plan.head.size() + plan.middle.size() + plan.tail.size());
  text.append(plan.head).append(plan.middle).append(plan.tail);
  // The middle is moved out only after the text has taken its copy; moved earlier, the text would
  // lose the block.
  return {WriteMode::kRewrite, std::move(text), std::move(plan.middle)};
}

}  // namespace

MergeOutcome MergeHostsBlock(TextView current, TextView list) {
  return Merge<wchar_t>(current, list);
}

ByteMergeOutcome MergeHostsBlock(BytesView current, BytesView list) {
  return Merge<char>(current, list);
}

}  // namespace hostwick
