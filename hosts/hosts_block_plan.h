#pragma once

// The merge's one decision, shared by the two files that shape its result: hosts_block.cpp
// (the plan the update writes) and fuzz/merged_text.cpp (the merged text, which only the tests,
// the fuzzer and the benchmark use, so that the shipped program does not carry it).

#include <string>
#include <string_view>

#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "hosts/remove_all.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick::internal {

// The markers are ASCII, so they widen or narrow to any character type unchanged.
template <class Char>
inline std::basic_string<Char> Ascii(TextView text) {
  return std::basic_string<Char>(text.begin(), text.end());
}

// `list` without any marker copy: what a rewrite puts between the markers.
template <class Char>
inline std::basic_string<Char> BlockText(std::basic_string_view<Char> list) {
  return RemoveAll<Char>(RemoveAll<Char>(list, Ascii<Char>(BlockStartMarker)),
                         Ascii<Char>(BlockEndMarker));
}

// The one decision of the merge; PlanHostsMerge and MergeHostsBlock only shape its result.
template <class Char>
inline BasicMergePlan<Char> Plan(std::basic_string_view<Char> current,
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
    throw Failure(kBlockWithoutEnd,
                  "The hosts file has a start marker but no end marker after it.");
  }
  return {WriteMode::kRewrite, current.substr(0, block_at), BlockText<Char>(list),
          current.substr(end_at)};
}

}  // namespace hostwick::internal
