#pragma once

// The merge's one decision, shared by the two files that shape its result: hosts_block.cpp
// (the plan the update writes) and fuzz/merged_text.cpp (the merged text, which only the tests,
// the fuzzer and the benchmark use, so that the shipped program does not carry it).

#include <string>
#include <string_view>

#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "hosts/hosts_text.h"
#include "hosts/remove_all.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick::internal {


// `list` without any marker copy: what a rewrite puts between the markers.
template <class Char>
inline std::basic_string<Char> BlockText(std::basic_string_view<Char> list) {
  return RemoveAll<Char>(RemoveAll<Char>(list, StartMarkerOf<Char>()), EndMarkerOf<Char>());
}

// The one decision of the merge; PlanHostsMerge and MergeHostsBlock only shape its result.
template <class Char>
inline BasicMergePlan<Char> Plan(std::basic_string_view<Char> current,
                                 std::basic_string_view<Char> list) {
  const HostsBlockAt block = FindHostsBlock(current);
  if (!block.found()) {
    std::basic_string<Char> text{Char('\r'), Char('\n')};
    text.append(list);
    return {WriteMode::kAppend, current, std::move(text), {}};
  }
  if (!block.ended()) {
    throw Failure(kBlockWithoutEnd,
                  "The hosts file has a start marker but no end marker after it.");
  }
  // The old block begins right after the start marker.
  return {WriteMode::kRewrite, current.substr(0, block.inside), BlockText<Char>(list),
          current.substr(block.end)};
}

}  // namespace hostwick::internal
