#include "app/shown_block.h"

#include <algorithm>
#include <string>

#include "app/texts.h"

namespace hostwick {

Text ShownBlock(TextView written) {
  if (written.size() <= kMaxShownBlock) return Text(written);
  // Cut after the last line break within the bound, so that no line is shown in part.
  const std::size_t last_break = written.rfind(L'\n', kMaxShownBlock - 1);
  const std::size_t cut = last_break == TextView::npos ? 0 : last_break + 1;
  const TextView rest = written.substr(cut);
  std::size_t lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), L'\n'));
  if (!rest.empty() && rest.back() != L'\n') ++lines;
  Text shown(written.substr(0, cut));
  shown += kBlockCutBefore + DecimalText(lines) + kBlockCutAfter;
  return shown;
}

}  // namespace hostwick
