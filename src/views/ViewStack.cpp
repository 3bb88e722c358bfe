/*
 * Stores axis ranges in parallel arrays indexed by step, reading them from the chart on a push and
 * writing them back on a restore. count_ is one past the step on show and mark_ one past the
 * newest step within reach. Push sets both to the same value while Restore moves only count_, and
 * that gap is what Zoom In walks through: going back is Restore(GetCount() - 2), going forward
 * Restore(GetCount()).
 */
#include "views/ViewStack.h"

#include <algorithm>

TViewStack::TViewStack(IViewAxes& Chart) : chart_(Chart) {
    Clear();
}

void TViewStack::Clear() {
    count_ = 0;
    const auto axes = static_cast<std::size_t>(std::max(chart_.CustomAxisCount(), 0));
    for (auto* a : {&leftMin_, &leftMax_, &rightMin_, &rightMax_, &bottomMin_, &bottomMax_, &topMax_, &topMin_})
        a->assign(5, 0.0);
    customMin_.assign(5, std::vector<double>(axes, 0.0));
    customMax_.assign(5, std::vector<double>(axes, 0.0));
}

void TViewStack::grow() {
    const std::size_t size = leftMin_.size() + 4;
    const auto axes = static_cast<std::size_t>(std::max(chart_.CustomAxisCount(), 0));
    for (auto* a : {&leftMin_, &leftMax_, &rightMin_, &rightMax_, &bottomMin_, &bottomMax_, &topMax_, &topMin_})
        a->resize(size, 0.0);
    customMin_.resize(size);
    customMax_.resize(size);
    // The outer resize adds empty entries, so each is brought to the present axis count here.
    // Older steps keep their values, except those past the count if the chart now has fewer axes.
    for (auto* c : {&customMin_, &customMax_})
        for (auto& entry : *c)
            entry.resize(axes, 0.0);
}

void TViewStack::Push() {
    if (static_cast<int>(leftMin_.size()) == count_)
        grow();
    const auto i = static_cast<std::size_t>(count_);
    chart_.GetAxisRange(IViewAxes::Left, leftMin_[i], leftMax_[i]);
    chart_.GetAxisRange(IViewAxes::Right, rightMin_[i], rightMax_[i]);
    chart_.GetAxisRange(IViewAxes::Bottom, bottomMin_[i], bottomMax_[i]);
    chart_.GetAxisRange(IViewAxes::Top, topMin_[i], topMax_[i]);
    // Axes added since the step's entry was sized get room now, so the step holds them all.
    const auto axes = static_cast<std::size_t>(std::max(chart_.CustomAxisCount(), 0));
    customMin_[i].resize(axes, 0.0);
    customMax_[i].resize(axes, 0.0);
    for (std::size_t k = 0; k < axes; ++k)
        chart_.GetCustomAxisRange(static_cast<int>(k), customMin_[i][k], customMax_[i][k]);
    ++count_;
    // Lowering mark_ drops the steps ahead: with four steps and step 1 on show (count_ 2), a push
    // overwrites step 2 and leaves both at 3, so old step 3 is out of reach.
    mark_ = count_;
}

void TViewStack::Restore(int Index) {
    if (Index < 0 || Index >= mark_)
        return;
    const auto i = static_cast<std::size_t>(Index);
    chart_.SetAxisRange(IViewAxes::Left, leftMin_[i], leftMax_[i]);
    chart_.SetAxisRange(IViewAxes::Right, rightMin_[i], rightMax_[i]);
    chart_.SetAxisRange(IViewAxes::Bottom, bottomMin_[i], bottomMax_[i]);
    chart_.SetAxisRange(IViewAxes::Top, topMin_[i], topMax_[i]);
    // A step recorded with fewer axes than the chart has now sets only those it holds.
    const std::size_t axes = std::min(customMin_[i].size(),
                                      static_cast<std::size_t>(std::max(chart_.CustomAxisCount(), 0)));
    for (std::size_t k = 0; k < axes; ++k)
        chart_.SetCustomAxisRange(static_cast<int>(k), customMin_[i][k], customMax_[i][k]);
    count_ = Index + 1;
}

void TViewStack::PushInitial() {
    if (count_ != 0)
        return;
    double min = 0, max = 0;
    chart_.GetAxisRange(IViewAxes::Bottom, min, max);
    // Otherwise count_ stays 0, so a later call can still record the first view.
    if (max > 0)
        Push();
}
