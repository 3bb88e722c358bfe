#pragma once
// The zoom history of one chart: each step is the visible range of the four standard axes and
// of every custom vertical axis, so Zoom Out and Zoom In can walk back and forth.
#include <vector>

// What the history needs of a chart. Setting a range switches the axis's automatic scaling off.
class IViewAxes {
public:
    enum StandardAxis { Left = 0, Right = 1, Bottom = 2, Top = 3 };

    virtual ~IViewAxes() = default;
    virtual void GetAxisRange(StandardAxis Axis, double& Min, double& Max) const = 0;
    virtual void SetAxisRange(StandardAxis Axis, double Min, double Max) = 0;
    virtual int CustomAxisCount() const = 0;
    virtual void GetCustomAxisRange(int Index, double& Min, double& Max) const = 0;
    virtual void SetCustomAxisRange(int Index, double Min, double Max) = 0;
};

class TViewStack {
public:
    explicit TViewStack(IViewAxes& Chart);

    // Forgets every step (Count 0), room for 5 steps; Mark is kept.
    void Clear();
    // Records the current view as step Count; later steps are dropped.
    void Push();
    // Shows step Index; nothing when Index is at or beyond Mark (or negative).
    void Restore(int Index);
    // Records the first drawn view: a push when nothing is recorded and the bottom axis's
    // maximum is above 0.
    void PushInitial();

    bool CanUndo() const { return count_ > 1; }
    bool CanRedo() const { return count_ < mark_; }
    int GetCount() const { return count_; }
    int GetMark() const { return mark_; }
    // Steps there is room for (5, 9, 13, ...).
    int Capacity() const { return static_cast<int>(leftMin_.size()); }

private:
    void grow();

    IViewAxes& chart_;
    std::vector<double> leftMin_, leftMax_, rightMin_, rightMax_, bottomMin_, bottomMax_, topMax_, topMin_;
    std::vector<std::vector<double>> customMin_, customMax_;
    int count_ = 0;
    int mark_ = 0;
};
