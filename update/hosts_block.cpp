#include "update/hosts_block.h"

#include "platform/failure.h"
#include "update/constants.h"
#include "update/remove_all.h"

namespace hostwick {
namespace {

// The markers are ASCII, so they widen or narrow to any character type unchanged.
template <class Char>
std::basic_string<Char> Ascii(TextView text) {
  return std::basic_string<Char>(text.begin(), text.end());
}

Text Quoted(TextView text) { return L"\"" + Text(text) + L"\""; }

// The one decision of the merge; MergeHostsBlock and PlanHostsMerge only shape its result.
template <class Char>
BasicMergePlan<Char> Plan(std::basic_string_view<Char> current,
                          std::basic_string_view<Char> list) {
  const std::basic_string<Char> start = Ascii<Char>(BlockStartMarker);
  const std::basic_string<Char> end = Ascii<Char>(BlockEndMarker);
  const std::size_t start_at = current.find(start);
  if (start_at == current.npos) {
    std::basic_string<Char> text = Ascii<Char>(L"\r\n");
    text.append(list);
    return {WriteMode::kAppend, current, std::move(text), {}};
  }
  // The old block begins right after the start marker; an end marker before it does not count.
  const std::size_t block_at = start_at + start.size();
  const std::size_t end_at = current.find(end, block_at);
  if (end_at == current.npos) {
    throw Failure(kInvalidArgument, L"The hosts file has a " + Quoted(BlockStartMarker) +
                                        L" line but no " + Quoted(BlockEndMarker) +
                                        L" after it, so its block cannot be replaced.");
  }
  return {WriteMode::kRewrite, current.substr(0, block_at),
          RemoveAll<Char>(RemoveAll<Char>(list, start), end), current.substr(end_at)};
}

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

}  // namespace

Text CleanHostsList(TextView list) {
  return RemoveAll(RemoveAll(list, ProjectPageUrl), StarPrompt);
}

MergeOutcome MergeHostsBlock(TextView current, TextView list) {
  return Merge<wchar_t>(current, list);
}

ByteMergeOutcome MergeHostsBlock(BytesView current, BytesView list) {
  return Merge<char>(current, list);
}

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
  if (list.find(BlockEndMarker, start_at + BlockStartMarker.size()) == list.npos) {
    throw Failure(kInvalidArgument, L"The downloaded hosts list has no " +
                                        Quoted(BlockEndMarker) +
                                        L" marker after its start; the hosts file was not changed.");
  }
}

}  // namespace hostwick
