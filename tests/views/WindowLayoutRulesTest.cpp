// Where the keyboard goes next and how large the window opens.
#include "views/logic/ReadingOrder.h"
#include "views/logic/WindowFit.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase {
    const char* what;
    QList<QRect> boxes;
    QList<int> order;
};

class ReadingOrderCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReadingOrderCases, ReadsTopToBottomThenLeftToRight)
{
    EXPECT_EQ(ReadingOrder::sort(GetParam().boxes), GetParam().order) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ReadingOrderCases,
    ::testing::Values(
        OrderCase{"nothing", {}, {}},
        OrderCase{"a row built right to left", {{200, 0, 50, 20}, {100, 0, 50, 20}, {0, 0, 50, 20}}, {2, 1, 0}},
        // Pane buttons built after the bar below them still come first.
        OrderCase{"a column built bottom up", {{0, 500, 80, 30}, {0, 40, 80, 20}, {0, 0, 80, 20}}, {2, 1, 0}},
        // Controls of one row are centred on it, their tops a few pixels apart.
        OrderCase{"a row of unequal heights", {{300, 4, 40, 16}, {0, 0, 200, 24}, {220, 2, 60, 20}}, {1, 2, 0}},
        OrderCase{"two rows", {{100, 40, 50, 20}, {100, 0, 50, 20}, {0, 40, 50, 20}, {0, 0, 50, 20}}, {3, 1, 2, 0}},
        // A box whose middle lies below the first row's band starts a row of its own.
        OrderCase{"a lower box beside the row", {{0, 0, 100, 20}, {200, 15, 50, 20}}, {0, 1}},
        OrderCase{"equal boxes keep their order", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {0, 1}}));

struct FitCase {
    const char* what;
    WindowFit::Input input;
    WindowFit::Fit fit;
};

class WindowFitCases : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFitCases, OpensWithinTheScreensFreeArea)
{
    const WindowFit::Fit fit = WindowFit::fit(GetParam().input);
    EXPECT_EQ(fit.size, GetParam().fit.size) << GetParam().what;
    EXPECT_EQ(fit.minimum, GetParam().fit.minimum) << GetParam().what;
    EXPECT_EQ(fit.framePosition, GetParam().fit.framePosition) << GetParam().what;
}

const QSize preferred(1080, 680);
const QSize minimum(960, 560);

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowFitCases,
    ::testing::Values(
        FitCase{"a large screen changes nothing",
                {preferred, minimum, {0, 0, 1920, 1080}, {2, 24}, {100, 100}},
                {preferred, minimum, {100, 100}}},
        // 1024x768 with a frame of 2 by 24: the width gives way, the minimum with it.
        FitCase{"a small screen narrows the window and its minimum",
                {preferred, minimum, {0, 0, 1024, 768}, {2, 24}, {0, 0}},
                {{1022, 680}, {960, 560}, {0, 0}}},
        FitCase{"a screen narrower than the minimum",
                {preferred, minimum, {0, 0, 800, 600}, {2, 24}, {0, 0}},
                {{798, 576}, {798, 560}, {0, 0}}},
        // A panel at the top and the frame placed partly off the bottom right.
        FitCase{"moved back onto the free area",
                {preferred, minimum, {0, 30, 1280, 770}, {2, 24}, {400, 300}},
                {preferred, minimum, {198, 96}}},
        FitCase{"a frame above the free area comes down",
                {preferred, minimum, {0, 30, 1280, 770}, {0, 0}, {10, 0}},
                {preferred, minimum, {10, 30}}},
        FitCase{"a second screen to the right",
                {preferred, minimum, {1920, 0, 1024, 768}, {0, 0}, {1800, 0}},
                {{1024, 680}, {960, 560}, {1920, 0}}}));

} // namespace
