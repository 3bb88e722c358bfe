/*
 * Provides a group of radio buttons driven by an index, and conversions between day numbers and
 * QDate. items_ and buttons_ run in parallel, and a button's position is also its index in
 * lookups, signals and object names.
 */
#include "sequence/ui/NmsControls.h"

#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

TRadioGroup::TRadioGroup(const QString& Name, const QString& Caption, const QStringList& Items,
                         QWidget* Parent)
    : QGroupBox(Caption, Parent), layout_(new QVBoxLayout(this)) {
    setObjectName(Name);
    SetItems(Items);
}

void TRadioGroup::SetItems(const QStringList& Items) {
    if (Items == items_)
        return;
    // The choice is kept by position, not by text, and must be read before the buttons are
    // deleted. If index 2 was checked and the new list has two items, SetItemIndex(2) finds no
    // button and leaves none checked.
    const int keep = ItemIndex();
    for (QRadioButton* b : buttons_)
        delete b;
    buttons_.clear();
    items_ = Items;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_[i], this);
        b->setObjectName(objectName() + u'_' + QString::number(i));
        layout_->addWidget(b);
        // Qt emits clicked for user action but not for setChecked, so SetItemIndex never raises
        // Clicked.
        connect(b, &QRadioButton::clicked, this, [this, i] { emit Clicked(i); });
        buttons_.push_back(b);
    }
    SetItemIndex(keep);
}

int TRadioGroup::ItemIndex() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void TRadioGroup::SetItemIndex(int Index) {
    if (Index >= 0 && Index < static_cast<int>(buttons_.size())) {
        buttons_[static_cast<std::size_t>(Index)]->setChecked(true);
        return;
    }
    // No item: every button off (the exclusive group would keep one on).
    for (QRadioButton* b : buttons_) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

QRadioButton* TRadioGroup::Button(int Index) const {
    return Index >= 0 && Index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(Index)]
                                                                   : nullptr;
}

QDate ToQDate(TDateTime Day) {
    // Day 0 is 30 December 1899, and floor drops the time of day: 2.75 becomes day 2, which is 1
    // January 1900.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Day)));
}

TDateTime FromQDate(const QDate& Date) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(Date));
}
