/*
 * Builds synthetic hosts texts and downloaded lists of controlled size for benchmarks of the
 * merge. MakeHostsText wraps OldBlock in numbered filler lines, while MakeDownloadedList measures
 * OldBlock to size a list against it, so both rest on the same block. Sizes count characters,
 * which equal bytes here because the generated content is ASCII.
 */
#include "bench/hosts_fixture.h"

#include <string>

#include "hosts/constants.h"

namespace hostwick::bench {
namespace {

Bytes Narrow(TextView text) { return Bytes(text.begin(), text.end()); }

}  // namespace

const char* BlockPlaceName(BlockPlace place) {
  switch (place) {
    case BlockPlace::kStart:
      return "start";
    case BlockPlace::kMiddle:
      return "middle";
    case BlockPlace::kEnd:
      return "end";
  }
  return "?";
}

// The size is a total for `out`, not an amount to add, so a text already that long stays
// unchanged; the last line may overshoot it.
void AppendFillerLines(Bytes& out, std::size_t size) {
  // Numbering continues across calls, so that a file written in pieces has no repeated lines.
  static unsigned long line = 0;
  while (out.size() < size) {
    ++line;
    if (line % 40 == 0) {
      out += "# section " + std::to_string(line / 40) + "\r\n";
    } else {
      out += "0.0.0.0 ad-" + std::to_string(line) + ".tracker.example\r\n";
    }
  }
}

Bytes OldBlock() {
  Bytes block = Narrow(BlockStartMarker) + "\r\n";
  for (int i = 0; block.size() < 3000; ++i) {
    block += "140.82.112." + std::to_string(i % 250) + " old-" + std::to_string(i) +
             ".github.com\r\n";
  }
  return block + Narrow(BlockEndMarker) + "\r\n";
}

Bytes MakeHostsText(std::size_t size, BlockPlace place) {
  const Bytes block = OldBlock();
  // A size below the block's, such as 1024 against 3000 and more, leaves no filler, and the text
  // comes out longer than asked.
  const std::size_t filler = size > block.size() ? size - block.size() : 0;
  std::size_t before = 0;
  if (place == BlockPlace::kStart) before = filler < 64 ? filler : 64;
  if (place == BlockPlace::kMiddle) before = filler / 2;
  if (place == BlockPlace::kEnd) before = filler < 64 ? 0 : filler - 64;

  Bytes text;
  text.reserve(size + 256);
  text = "# Copyright (c) 1993-2009 Microsoft Corp.\r\n";
  AppendFillerLines(text, before);
  text += block;
  AppendFillerLines(text, size);
  return text;
}

Text MakeDownloadedList(int growth) {
  const Text tail = L"\n# Update time: 2026-12-22T04:00:00+08:00\n" + Text(StarPrompt) + L" " +
                    Text(ProjectPageUrl) + L"\n" + Text(BlockEndMarker) + L"\n";
  // What the merge keeps of the list: everything but the markers, the prompt and the address.
  const std::size_t dropped = BlockStartMarker.size() + BlockEndMarker.size() + StarPrompt.size() +
                              ProjectPageUrl.size();
  // What remains is the content between the markers, including the CR LF after the start marker.
  const std::size_t old_content = OldBlock().size() - BlockStartMarker.size() -
                                  BlockEndMarker.size() - 2;  // the end marker's CR LF stays out
  // A negative growth wraps when cast, but the unsigned sum wraps back: -100 gives a total 100
  // smaller.
  const std::size_t wanted = old_content + dropped + static_cast<std::size_t>(growth);

  static const wchar_t* const kNames[] = {L"github.com", L"api.github.com", L"gist.github.com",
                                          L"raw.githubusercontent.com",
                                          L"avatars.githubusercontent.com"};
  Text list = Text(BlockStartMarker) + L"\n";
  for (int i = 0;; ++i) {
    const Text line = L"185.199.108." + std::to_wstring(i % 250) + L" " + kNames[i % 5] + L"\n";
    if (list.size() + line.size() + tail.size() > wanted) break;
    list += line;
  }
  // The tail's leading line break ends this padding, keeping it apart from the update time.
  list.append(wanted - list.size() - tail.size(), L'#');  // exact length, as a comment
  return list + tail;
}

}  // namespace hostwick::bench
