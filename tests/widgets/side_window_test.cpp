// Where a side window goes beside the main window: a plain function of the
// main window's frame, the side window's size and the screen.

#include "SideWindow.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

// Checks two functions on plain rectangles, with no window opened: besidePosition gives the top
// left corner of a side window, and fittedSize the size it gets when the room beside the main
// window is short. Each has a table of cases, a parameterised fixture that carries one row, and a
// test body that runs once per row. The position test compares the corner and then checks rules
// that hold for the whole table, while the size test compares the size alone. Both tables share a
// screen and a main window.
struct PlaceCase {
    const char *name;
    // May reach past the screen: one row has its top at -50 on a screen that starts at 30, and the
    // side window is then expected at 30.
    QRect mainFrame;
    QSize frameSize;
    // Need not start at 0,0: the second screen begins at x = 1328, so distances are taken from
    // this rectangle's own edges.
    QRect available;
    QPoint expected;
};

class BesidePosition : public ::testing::TestWithParam<PlaceCase>
{
};

// With kMain the right side has 1279 - 706 = 573 pixels, so a 560 wide window goes there, at 707.
// With a main window at x = 700 only 1279 - 1114 = 165 are left, so it goes left, at 700 - 560 =
// 140.
TEST_P(BesidePosition, NeverCoversTheMainWindowWhenTheScreenHasRoomAndStaysOnTheScreen)
{
    const PlaceCase &c = GetParam();
    const QPoint at = sidewindow::besidePosition(c.mainFrame, c.frameSize, c.available);
    EXPECT_EQ(at, c.expected) << "at " << at.x() << "," << at.y();
    const QRect placed(at, c.frameSize);
    // A window larger than the screen cannot lie inside it, as with 560x2000 on 1024 rows, so this
    // is asked only when both dimensions fit.
    if (c.frameSize.width() <= c.available.width() &&
        c.frameSize.height() <= c.available.height()) {
        EXPECT_TRUE(c.available.contains(placed)) << "off the screen";
    }
    // QRect::right() is the last pixel covered, left + width - 1. A main window 720 wide at 0 ends
    // at 719, and 1279 - 719 = 560 just holds a 560 wide window.
    const bool room = c.mainFrame.left() - c.available.left() >= c.frameSize.width() ||
                      c.available.right() - c.mainFrame.right() >= c.frameSize.width();
    // Without room an overlap is expected: beside a main window over 250 to 949 the right has 330
    // pixels and the left 250, so the window ends at the right edge, at 1280 - 560 = 720.
    if (room) {
        EXPECT_FALSE(placed.intersects(c.mainFrame)) << "over the main window";
    }
}

const QRect kScreen(0, 0, 1280, 1024);
// The main window of the report, 415x443 at 292,180, with a frame about it.
const QRect kMain(292, 180, 415, 470);

// The lambda at the end makes each name the test's suffix, so names must be unique in the table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BesidePosition,
    ::testing::Values(
        PlaceCase{"RightOfTheMainWindowTopsLevel", kMain, {560, 400}, kScreen, {707, 180}},
        PlaceCase{"CheckWindowToo", kMain, {570, 440}, kScreen, {707, 180}},
        PlaceCase{"LeftWhenTheRightHasNoRoom",
                  QRect(700, 100, 415, 470),
                  {560, 400},
                  kScreen,
                  {140, 100}},
        PlaceCase{
            "RightFitsExactlyToTheLastPixel", QRect(0, 0, 720, 470), {560, 400}, kScreen, {720, 0}},
        PlaceCase{"LeftFitsExactlyFromTheFirstPixel",
                  QRect(560, 0, 721, 470),
                  {560, 400},
                  kScreen,
                  {0, 0}},
        PlaceCase{"NeitherSideHasRoomTheWiderSideOverlapsLeast",
                  QRect(250, 100, 700, 470),
                  {560, 400},
                  kScreen,
                  {720, 100}},
        PlaceCase{"NeitherSideHasRoomTheLeftIsWider",
                  QRect(500, 100, 700, 470),
                  {560, 400},
                  kScreen,
                  {0, 100}},
        PlaceCase{"ABottomEdgeBelowTheScreenIsPulledUp",
                  QRect(100, 800, 415, 470),
                  {560, 400},
                  kScreen,
                  {515, 624}},
        PlaceCase{"AMainWindowAboveTheScreenTopStaysBelowIt",
                  QRect(100, -50, 415, 470),
                  {560, 400},
                  QRect(0, 30, 1280, 994),
                  {515, 30}},
        PlaceCase{"ATallerWindowThanTheScreenStartsAtItsTop",
                  QRect(100, 100, 415, 470),
                  {560, 2000},
                  kScreen,
                  {515, 0}},
        PlaceCase{"AWiderWindowThanTheScreenStartsAtItsLeft",
                  QRect(100, 100, 415, 470),
                  {1500, 400},
                  kScreen,
                  {0, 100}},
        // A second screen to the right of the first, its panel on the left.
        PlaceCase{"OnASecondScreenWithItsOwnOrigin",
                  QRect(1400, 200, 415, 470),
                  {560, 400},
                  QRect(1328, 0, 1872, 1200),
                  {1815, 200}},
        PlaceCase{"OnASecondScreenLeftStaysOnIt",
                  QRect(2700, 200, 415, 470),
                  {560, 400},
                  QRect(1328, 0, 1872, 1200),
                  {2140, 200}},
        PlaceCase{
            "ASmallScreen", QRect(0, 0, 415, 470), {560, 400}, QRect(0, 0, 800, 600), {240, 0}}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return info.param.name; });

struct FitCase {
    const char *name;
    QRect mainFrame;
    QSize frameSize;
    // With 550 pixels left and a minimum width of 551, the window keeps its full 560 and is not
    // cut to 551.
    QSize minimumFrameSize;
    QRect available;
    QSize expected;
};

class FittedSize : public ::testing::TestWithParam<FitCase>
{
};

// A 560 wide window may shrink to three quarters, 420, and 1279 - 859 = 420 still passes. The
// height is cut apart from that, from 1200 to the screen's 1024.
TEST_P(FittedSize, NarrowsOnlyWhatWouldCoverTheMainWindowAndNeverBelowTheMinimum)
{
    const FitCase &c = GetParam();
    const QSize fitted =
        sidewindow::fittedSize(c.mainFrame, c.frameSize, c.minimumFrameSize, c.available);
    EXPECT_EQ(fitted, c.expected) << fitted.width() << "x" << fitted.height();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FittedSize,
    ::testing::Values(
        FitCase{"RoomOnTheRightKeepsTheSize", kMain, {560, 400}, {200, 150}, kScreen, {560, 400}},
        // The check window of the report beside that main window: 573 pixels
        // are left on the right, not 600.
        FitCase{"NoRoomNarrowsToTheWiderSide", kMain, {600, 440}, {200, 150}, kScreen, {573, 440}},
        FitCase{"NeverBelowTheMinimum",
                QRect(0, 100, 730, 470),
                {560, 400},
                {551, 150},
                kScreen,
                {560, 400}},
        // An 800-pixel screen beside a main window in the middle: squeezed
        // into 190 pixels the window would be of no use.
        FitCase{"NeverBelowThreeQuartersOfItsWidth",
                QRect(190, 0, 417, 470),
                {560, 400},
                {200, 150},
                QRect(0, 0, 800, 600),
                {560, 400}},
        FitCase{"ThreeQuartersExactly",
                QRect(0, 0, 860, 470),
                {560, 400},
                {200, 150},
                kScreen,
                {420, 400}},
        FitCase{"TallerThanTheScreenTakesItsHeight",
                kMain,
                {560, 1200},
                {200, 150},
                kScreen,
                {560, 1024}}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return info.param.name; });

} // namespace
