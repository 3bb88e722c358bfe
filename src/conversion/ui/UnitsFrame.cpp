/*
 * Builds a radio group and a decimals spin box from a Design and edits one TUnitSetting with them.
 * ShowUnitSetting turns the setting into an item index and decimals, and ReadUnitSetting takes the
 * same pair back. The frame keeps no copy of the setting, so the controls alone hold the state in
 * between.
 */
#include "conversion/ui/UnitsFrame.h"

#include "conversion/UnitFrames.h"
#include "core/UnitSettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TUnitsRadioFrame::TUnitsRadioFrame(const Design& design, QWidget* parent)
    : QWidget(parent), itemCount_(int(design.Items.size())) {
    setObjectName(QString::fromLatin1(design.FrameName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    group_ = new QGroupBox(design.GroupCaption, this);
    group_->setObjectName(QString::fromLatin1(design.GroupName));
    buttons_ = new QButtonGroup(this);
    auto* items = new QVBoxLayout(group_);
    // Ids follow the order of design.Items, so the id is the item index used by ShowSetting and
    // ReadSetting.
    for (int i = 0; i < itemCount_; ++i) {
        auto* item = new QRadioButton(design.Items[i], group_);
        buttons_->addButton(item, i);
        items->addWidget(item);
    }
    // Needs at least one item, since button(0) is used without a check. Preselecting it gives
    // checkedId() a valid index from the start.
    buttons_->button(0)->setChecked(true);
    outer->addWidget(group_);

    auto* label = new QLabel(design.DecimalsLabel, this);
    decimals_ = new QSpinBox(this);
    decimals_->setObjectName(QString::fromLatin1(design.SpinName));
    decimals_->setRange(0, design.DecimalsMax);
    decimals_->setValue(design.DecimalsInitial);
    label->setBuddy(decimals_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(decimals_);
    row->addStretch(1);
    outer->addLayout(row);
}

void TUnitsRadioFrame::ShowSetting(const TUnitSetting& Setting) {
    const TUnitFrameView v = ShowUnitSetting(Setting, itemCount_, decimals_->minimum(), decimals_->maximum());
    // An index without a button leaves the previous choice checked.
    if (QAbstractButton* b = buttons_->button(v.ItemIndex))
        b->setChecked(true);
    decimals_->setValue(v.Decimals);
}

void TUnitsRadioFrame::ReadSetting(TUnitSetting& Setting) const {
    ReadUnitSetting({buttons_->checkedId(), decimals_->value()}, Setting);
}
