#include "fuzz/merged_text.h"

#include <utility>

#include "update/hosts_block_plan.h"
#include "update/update_hosts.h"
#include "update/update_view.h"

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
  return {WriteMode::kRewrite, std::move(text), std::move(plan.middle)};
}

// Shows nothing.
class NoView final : public UpdateView {
 public:
  void ShowStep(UpdateStep, const Text&) override {}
  void SetWorkingCopy(const Text&) override {}
  void ShowOutcome(const CommandOutcome&) override {}
  void ShowCheck(std::span<const CheckRow>) override {}
};

}  // namespace

Text CleanHostsList(TextView list) { return CleanHostsList(list, nullptr); }

MergeOutcome MergeHostsBlock(TextView current, TextView list) {
  return Merge<wchar_t>(current, list);
}

ByteMergeOutcome MergeHostsBlock(BytesView current, BytesView list) {
  return Merge<char>(current, list);
}

}  // namespace hostwick
