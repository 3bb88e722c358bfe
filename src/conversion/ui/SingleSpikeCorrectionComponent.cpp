/*
 * Edits one TSpikeRecord that belongs to the caller. ShowRecord keeps the pointer and fills the
 * controls, EditChange checks each entry as it changes and colours it, and ReadRecord copies the
 * controls back into the same record. The record must stay alive between ShowRecord and
 * ReadRecord, because only its address is held. Nothing is written to it before ReadRecord is
 * called.
 */
#include "conversion/ui/SingleSpikeCorrectionComponent.h"

#include "platform/Extended.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TSingleSpikeCorrectionComponent2::TSingleSpikeCorrectionComponent2(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("SingleSpikeCorrection"));
    setTitle(QStringLiteral("Single spike correction"));
    auto* grid = new QGridLayout(this);
    UseBox = new QCheckBox(QStringLiteral("Use single spike correction"), this);
    UseBox->setObjectName(QStringLiteral("UseBox"));
    SlopeBox = new QCheckBox(QStringLiteral("Slope correction"), this);
    SlopeBox->setObjectName(QStringLiteral("SlopeBox"));
    TimeLbl = new QLabel(QStringLiteral("Time"), this);
    LimitLbl = new QLabel(QStringLiteral("Limit"), this);
    TimeEdit = new QLineEdit(this);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setProperty("tag", 0);
    LimitEdit = new QLineEdit(this);
    LimitEdit->setObjectName(QStringLiteral("LimitEdit"));
    LimitEdit->setProperty("tag", 1);
    TimeLbl->setBuddy(TimeEdit);
    LimitLbl->setBuddy(LimitEdit);
    UnitBox = new QComboBox(this);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    UnitBox->addItems({QStringLiteral("sec"), QStringLiteral("min"), QStringLiteral("hour")});
    UnitBox->setCurrentIndex(0);

    grid->addWidget(UseBox, 0, 0, 1, 3);
    grid->addWidget(SlopeBox, 1, 0, 1, 3);
    grid->addWidget(TimeLbl, 2, 0);
    grid->addWidget(TimeEdit, 2, 1);
    grid->addWidget(UnitBox, 2, 2);
    grid->addWidget(LimitLbl, 3, 0);
    grid->addWidget(LimitEdit, 3, 1);

    // Connected after the unit is preselected, so building the box triggers no check.
    connect(TimeEdit, &QLineEdit::textChanged, this, [this] { EditChange(TimeEdit); });
    connect(LimitEdit, &QLineEdit::textChanged, this, [this] { EditChange(LimitEdit); });
    // The unit decides whether the time still fits: check it again.
    connect(UnitBox, &QComboBox::currentIndexChanged, this, [this] { EditChange(TimeEdit); });
    // Stays hidden until ShowRecord gets a record.
    hide();
}

void TSingleSpikeCorrectionComponent2::ShowRecord(TSpikeRecord* R) {
    record_ = R;
    if (!R) {
        hide();
        return;
    }
    show();
    UseBox->setChecked(R->Enabled);
    SlopeBox->setChecked(R->SlopeCorrection);
    // R->Time is in seconds, so the unit must be "sec" when the text is read; with "min" left
    // over, 90 would be taken as 90 minutes.
    UnitBox->setCurrentIndex(0);
    TimeEdit->setText(QString::number(R->Time));
    LimitEdit->setText(FloatToStrGeneral(R->Limit));
    // setText signals only when the text differs, so both checks are run here whatever the edits
    // held before.
    EditChange(TimeEdit);
    EditChange(LimitEdit);
}

void TSingleSpikeCorrectionComponent2::ReadRecord() {
    if (!record_)
        return;
    record_->Enabled = UseBox->isChecked();
    record_->SlopeCorrection = SlopeBox->isChecked();
    // An entry that gives no value keeps the old Time and clears Enabled, even with UseBox
    // checked.
    if (const auto t = SpikeTimeSeconds(TimeEdit->text(), UnitBox->currentIndex()))
        record_->Time = *t;
    else
        record_->Enabled = false;
    if (const auto l = SpikeLimit(LimitEdit->text()))
        record_->Limit = *l;
    else
        record_->Enabled = false;
}

void TSingleSpikeCorrectionComponent2::EditChange(QLineEdit* Edit) {
    const bool isTime = Edit == TimeEdit;
    const bool valid = isTime ? SpikeTimeSeconds(Edit->text(), UnitBox->currentIndex()).has_value()
                              : SpikeLimit(Edit->text()).has_value();
    (isTime ? timeInvalid_ : limitInvalid_) = !valid;
    // Normal colours come from the application palette, since the edit's own may still hold the
    // error colours.
    QPalette p = Edit->palette();
    const QPalette normal = QApplication::palette();
    p.setColor(QPalette::Base, valid ? normal.color(QPalette::Base) : QColor(128, 0, 0));
    p.setColor(QPalette::Text, valid ? normal.color(QPalette::Text) : QColor(Qt::white));
    Edit->setPalette(p);
}
