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

template <class Char>
BasicMergeOutcome<Char> Merge(std::basic_string_view<Char> current,
                              std::basic_string_view<Char> list) {
  using String = std::basic_string<Char>;
  const String start = Ascii<Char>(BlockStartMarker);
  const String end = Ascii<Char>(BlockEndMarker);
  const String crlf = Ascii<Char>(L"\r\n");

  const std::size_t start_at = current.find(start);
  if (start_at == current.npos) {
    String text;
    text.reserve(crlf.size() + list.size());
    text.append(crlf).append(list);
    return {WriteMode::kAppend, std::move(text), String(list)};
  }

  String block = RemoveAll<Char>(RemoveAll<Char>(list, start), end);
  const std::size_t old_block_at = start_at + start.size();
  const std::size_t end_at = current.find(end, old_block_at);
  if (end_at == current.npos) {
    throw Failure(kInvalidArgument, L"The hosts file has a " + Quoted(BlockStartMarker) +
                                        L" line but no " + Quoted(BlockEndMarker) +
                                        L" after it, so its block cannot be replaced.");
  }
  String text;
  text.reserve(old_block_at + block.size() + (current.size() - end_at));
  text.append(current.substr(0, old_block_at)).append(block).append(current.substr(end_at));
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
