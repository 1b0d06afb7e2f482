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

// Where the first block of a hosts text lies.
struct BlockSpan {
  std::size_t begin;  // right after the start marker
  std::size_t end;    // where the end marker begins
};

// Returns false when `current` has no block; throws when its block has no end marker.
template <class Char>
bool FindBlock(std::basic_string_view<Char> current, BlockSpan& span) {
  const std::basic_string<Char> start = Ascii<Char>(BlockStartMarker);
  const std::basic_string<Char> end = Ascii<Char>(BlockEndMarker);
  const std::size_t start_at = current.find(start);
  if (start_at == current.npos) return false;
  span.begin = start_at + start.size();
  span.end = current.find(end, span.begin);
  if (span.end == current.npos) {
    throw Failure(kInvalidArgument, L"The hosts file has a " + Quoted(BlockStartMarker) +
                                        L" line but no " + Quoted(BlockEndMarker) +
                                        L" after it, so its block cannot be replaced.");
  }
  return true;
}

template <class Char>
BasicMergeOutcome<Char> AppendOutcome(std::basic_string_view<Char> list) {
  const std::basic_string<Char> crlf = Ascii<Char>(L"\r\n");
  std::basic_string<Char> text;
  text.reserve(crlf.size() + list.size());
  text.append(crlf).append(list);
  return {WriteMode::kAppend, std::move(text), std::basic_string<Char>(list)};
}

template <class Char>
std::basic_string<Char> NewBlock(std::basic_string_view<Char> list) {
  return RemoveAll<Char>(RemoveAll<Char>(list, Ascii<Char>(BlockStartMarker)),
                         Ascii<Char>(BlockEndMarker));
}

// Returns `current` with the block at `span` replaced by `block`, in a new string.
template <class Char>
std::basic_string<Char> Rewritten(std::basic_string_view<Char> current, const BlockSpan& span,
                                  std::basic_string_view<Char> block) {
  std::basic_string<Char> text;
  text.reserve(span.begin + block.size() + (current.size() - span.end));
  text.append(current.substr(0, span.begin)).append(block).append(current.substr(span.end));
  return text;
}

template <class Char>
BasicMergeOutcome<Char> Merge(std::basic_string_view<Char> current,
                              std::basic_string_view<Char> list) {
  BlockSpan span;
  if (!FindBlock(current, span)) return AppendOutcome(list);
  std::basic_string<Char> block = NewBlock(list);
  std::basic_string<Char> text = Rewritten<Char>(current, span, block);
  return {WriteMode::kRewrite, std::move(text), std::move(block)};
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
  BlockSpan span;
  if (!FindBlock(current, span)) {
    return {WriteMode::kAppend, current, AppendOutcome(list).text, BytesView()};
  }
  return {WriteMode::kRewrite, current.substr(0, span.begin), NewBlock(list),
          current.substr(span.end)};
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
