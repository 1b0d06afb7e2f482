/*
 * Strips the project's address and the star prompt from a downloaded list, and plans the merge of
 * list bytes into hosts file bytes through the shared Plan template.
 */
#include "hosts/hosts_block.h"

#include "hosts/constants.h"
#include "hosts/hosts_block_plan.h"
#include "hosts/hosts_text.h"
#include "hosts/remove_all.h"
#include "platform/failure.h"

namespace hostwick {

using internal::Plan;

namespace {

// Whether the line of `text` goes on at `at` with anything but blanks and CRs before its LF.
bool LineGoesOn(TextView text, std::size_t at) {
  for (; at < text.size() && text[at] != L'\n'; ++at) {
    if (!IsBlank(text[at]) && text[at] != L'\r') return true;
  }
  return false;
}

}  // namespace

Text CleanHostsList(TextView list) {
  const Text without_address = RemoveAll(list, ProjectPageUrl);
  const TextView text = without_address;
  Text cleaned;
  cleaned.reserve(text.size());
  // Text before `from` is already copied or dropped; the next search and copy start there.
  std::size_t from = 0;
  for (std::size_t at = text.find(StarPrompt); at != text.npos; at = text.find(StarPrompt, from)) {
    cleaned.append(text.substr(from, at - from));
    from = at + StarPrompt.size();
    // "# Please Star: x" becomes "# x"; with only blanks after the prompt, no '#' is put back.
    if (LineGoesOn(text, from)) cleaned += StarPrompt.front();
  }
  cleaned.append(text.substr(from));
  return cleaned;
}

ByteMergePlan PlanHostsMerge(BytesView current, BytesView list) {
  return Plan<char>(current, list);
}

}  // namespace hostwick
