#pragma once
// A layout that places its items left to right at their size hints and starts a new row when
// the next one would not fit, so that a tool bar narrower than its buttons keeps every label
// whole. Its size hint is the one-row width.
#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* Parent = nullptr);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* Item) override;
    int count() const override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int Width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& Rect) override;

private:
    // Lays the items out in Rect (only measures when Apply is false); the height used.
    int layoutRows(const QRect& Rect, bool Apply) const;

    QList<QLayoutItem*> items_;
};
