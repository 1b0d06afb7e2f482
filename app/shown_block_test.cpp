#include "app/shown_block.h"

#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"

namespace hostwick {
namespace {

// `count` lines of `width` characters each, with their breaks.
Text Lines(std::size_t count, std::size_t width, TextView line_break = L"\r\n") {
  Text text;
  for (std::size_t i = 0; i < count; ++i) text += Text(width, L'x') + Text(line_break);
  return text;
}

TEST(ShownBlockTest, ShowsTheBlockWholeUpToTheBoundAndWholeLinesBeyondIt) {
  const std::size_t width = 98;  // 100 characters a line with its CR LF
  const struct {
    const char* what;
    Text written;
    Text shown;
  } cases[] = {
      {"a block of a published list", L"# GitHub Host Start\n140.82.112.3 github.com\n# GitHub Host End\n",
       L"# GitHub Host Start\n140.82.112.3 github.com\n# GitHub Host End\n"},
      {"exactly the bound", Text(kMaxShownBlock, L'#'), Text(kMaxShownBlock, L'#')},
      {"one line more than fits: cut before it",
       Lines(kMaxShownBlock / 100, width) + Lines(1, width),
       Lines(kMaxShownBlock / 100, width) + kBlockCutBefore + L"1" + kBlockCutAfter},
      {"a line across the bound is left out whole, a last line without a break counted",
       Lines(kMaxShownBlock / 100, width) + Lines(3, width, L"\n") + L"# GitHub Host End",
       Lines(kMaxShownBlock / 100, width) + kBlockCutBefore + L"4" + kBlockCutAfter},
      {"one line longer than the bound", Text(kMaxShownBlock + 1, L'#'),
       kBlockCutBefore + Text(L"1") + kBlockCutAfter},
  };
  for (const auto& test : cases) EXPECT_EQ(ShownBlock(test.written), test.shown) << test.what;
}

}  // namespace
}  // namespace hostwick
