// The zoom history's steps, bounds and growth, as a chart window walks them.
#include "views/ViewStack.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

class FakeAxes : public IViewAxes {
public:
    std::array<std::pair<double, double>, 4> standard{};
    std::vector<std::pair<double, double>> custom;

    void GetAxisRange(StandardAxis a, double& mn, double& mx) const override {
        mn = standard[a].first;
        mx = standard[a].second;
    }
    void SetAxisRange(StandardAxis a, double mn, double mx) override { standard[a] = {mn, mx}; }
    int CustomAxisCount() const override { return static_cast<int>(custom.size()); }
    void GetCustomAxisRange(int i, double& mn, double& mx) const override {
        mn = custom.at(static_cast<std::size_t>(i)).first;
        mx = custom.at(static_cast<std::size_t>(i)).second;
    }
    void SetCustomAxisRange(int i, double mn, double mx) override { custom.at(static_cast<std::size_t>(i)) = {mn, mx}; }

    // A view: every axis gets a range derived from k.
    void show(double k) {
        standard[Left] = {k, k + 1};
        standard[Right] = {k + 2, k + 3};
        standard[Bottom] = {k + 4, k + 5};
        standard[Top] = {k + 6, k + 7};
        for (std::size_t i = 0; i < custom.size(); ++i)
            custom[i] = {k * 10 + static_cast<double>(i), k * 10 + static_cast<double>(i) + 0.5};
    }
    void expectShows(double k) const {
        EXPECT_EQ(standard[Left], std::make_pair(k, k + 1));
        EXPECT_EQ(standard[Right], std::make_pair(k + 2, k + 3));
        EXPECT_EQ(standard[Bottom], std::make_pair(k + 4, k + 5));
        EXPECT_EQ(standard[Top], std::make_pair(k + 6, k + 7));
        for (std::size_t i = 0; i < custom.size(); ++i)
            EXPECT_EQ(custom[i], std::make_pair(k * 10 + static_cast<double>(i), k * 10 + static_cast<double>(i) + 0.5));
    }
};

} // namespace

// The history's edge cases in the order a user meets them.
TEST(ViewStackTest, ZoomOutZoomInAndANewZoomAsOneSequence) {
    FakeAxes axes;
    axes.custom.resize(2);
    TViewStack stack(axes);
    EXPECT_EQ(stack.Capacity(), 5);

    // Before the first draw the bottom axis has no range yet: nothing is recorded.
    axes.show(-5);
    stack.PushInitial();
    EXPECT_EQ(stack.GetCount(), 0);
    // A new window after its first draw: one step, both buttons off; later draws add nothing.
    axes.show(1);
    stack.PushInitial();
    stack.PushInitial();
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_FALSE(stack.CanRedo());

    // Zoom twice, Zoom Out once: Count 2, Mark 3, both enabled; Zoom In brings the second zoom back.
    axes.show(2);
    stack.Push();
    axes.show(3);
    stack.Push();
    stack.Restore(stack.GetCount() - 2);
    EXPECT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.GetMark(), 3);
    EXPECT_TRUE(stack.CanUndo());
    EXPECT_TRUE(stack.CanRedo());
    axes.expectShows(2);
    stack.Restore(stack.GetCount());
    axes.expectShows(3);
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_FALSE(stack.CanRedo());

    // An index at or beyond Mark changes nothing.
    axes.show(9);
    stack.Restore(3);
    stack.Restore(40);
    stack.Restore(-1);
    axes.expectShows(9);
    EXPECT_EQ(stack.GetCount(), 3);

    // Unzoom, then a new zoom: the old steps above are dropped.
    stack.Restore(0);
    axes.expectShows(1);
    axes.show(4);
    stack.Push();
    EXPECT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(stack.GetMark(), 2);
    EXPECT_FALSE(stack.CanRedo());

    // The sixth step grows the room from 5 to 9 without losing one.
    for (double k = 5; k <= 8; ++k) {
        axes.show(k);
        stack.Push();
    }
    EXPECT_EQ(stack.GetCount(), 6);
    EXPECT_EQ(stack.Capacity(), 9);
    for (int i = 5; i >= 1; --i) {
        stack.Restore(i);
        axes.expectShows(i + 3);
    }
    stack.Restore(0);
    axes.expectShows(1);
}

// Axes added or gone since a step was recorded: only the axes both have are set, and nothing
// is read beyond the step's entry.
TEST(ViewStackTest, RestoreSetsOnlyTheCustomAxesBothHave) {
    FakeAxes axes;
    axes.custom.resize(1);
    TViewStack stack(axes);
    axes.show(1);
    stack.Push();  // one custom axis recorded
    axes.custom.resize(3);
    axes.show(2);
    stack.Push();  // three recorded
    axes.custom[1] = {-7, -6};
    axes.custom[2] = {-9, -8};
    stack.Restore(0);
    EXPECT_EQ(axes.custom[0], std::make_pair(10.0, 10.5));
    EXPECT_EQ(axes.custom[1], std::make_pair(-7.0, -6.0));
    EXPECT_EQ(axes.custom[2], std::make_pair(-9.0, -8.0));

    axes.custom.resize(1);
    stack.Restore(1);  // the step holds three, the chart has one
    EXPECT_EQ(axes.custom[0], std::make_pair(20.0, 20.5));
}
