#pragma once

// Where Form1's parts sit, in twips (1/1440 inch) from the client area's top-left corner. The
// window turns them into pixels at its own DPI, so the form keeps its size on every screen.

namespace hostwick {

// A rectangle in twips.
struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

// The controls' places, in tab order.
inline constexpr TwipsRect kCommand1Twips{600, 720, 2415, 495};
// Starts below the client area's bottom edge, so it shows only in an enlarged window.
inline constexpr TwipsRect kText1Twips{5760, 4560, 6495, 3255};
inline constexpr TwipsRect kTipTwips{840, 1320, 5295, 615};
inline constexpr TwipsRect kCommand2Twips{3480, 720, 2295, 495};

// 查看更改, shown under the label once an update has moved names, at the label's left and this
// far below its bottom.
inline constexpr TwipsRect kShowChangesTwips{840, 0, 1455, 375};
inline constexpr int kShowChangesGapTwips = 60;
// The row of the features under the label (app/feature_row_win.h): the check's and the
// restore's buttons side by side, the daily update's check box under them, and its state,
// four lines of the message font, under that.
inline constexpr int kFeatureRowTopTwips = kTipTwips.top + kTipTwips.height + 105;
inline constexpr TwipsRect kCheckButtonTwips{840, kFeatureRowTopTwips, 1935, 375};
inline constexpr TwipsRect kRestoreButtonTwips{2895, kFeatureRowTopTwips, 2535, 375};
inline constexpr TwipsRect kDailyCheckBoxTwips{840, kFeatureRowTopTwips + 480, 5295, 300};
inline constexpr TwipsRect kDailyStateTwips{1080, kFeatureRowTopTwips + 810, 5055, 1020};

// The client area's size in twips: the form's width, and room under the daily update's state.
inline constexpr int kForm1ClientWidthTwips = 6255;
inline constexpr int kForm1ClientHeightTwips = kDailyStateTwips.top + kDailyStateTwips.height + 90;

// The label's font size in hundredths of a point.
inline constexpr int kTipFontCentipoints = 1425;

}  // namespace hostwick
