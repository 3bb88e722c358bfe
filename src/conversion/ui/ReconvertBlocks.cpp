#include "conversion/ui/ReconvertBlocks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TLinearAdjustBox::TLinearAdjustBox(const QString& ValueCaption, int ValueMax, QWidget* parent)
    : QGroupBox(QStringLiteral("Linear adjustment"), parent) {
    auto* l = new QGridLayout(this);
    LadRbt = new QRadioButton(QStringLiteral("No linear adjustment"), this);
    LadRbt->setObjectName(QStringLiteral("LadRbt"));
    LdRbt = new QRadioButton(ValueCaption, this);
    LdRbt->setObjectName(QStringLiteral("LdRbt"));
    LAV = new QSpinBox(this);
    LAV->setObjectName(QStringLiteral("LAV"));
    LAV->setRange(0, ValueMax);
    LMGBox = new QGroupBox(this);
    LMGBox->setObjectName(QStringLiteral("LMGBox"));
    auto* sl = new QHBoxLayout(LMGBox);
    LMSub = new QRadioButton(QStringLiteral("Negative slope correction"), LMGBox);
    LMSub->setObjectName(QStringLiteral("LMSub"));
    LMAdd = new QRadioButton(QStringLiteral("Positive slope correction"), LMGBox);
    LMAdd->setObjectName(QStringLiteral("LMAdd"));
    sl->addWidget(LMSub);
    sl->addWidget(LMAdd);
    LAT = new QSpinBox(this);
    LAT->setObjectName(QStringLiteral("LAT"));
    LAT->setRange(LinearSpanMin, LinearSpanMax);
    l->addWidget(LadRbt, 0, 0, 1, 2);
    l->addWidget(LdRbt, 1, 0);
    l->addWidget(LAV, 1, 1);
    l->addWidget(LMGBox, 2, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Time span (days)"), this), 3, 0);
    l->addWidget(LAT, 3, 1);
    connect(LadRbt, &QRadioButton::clicked, this, [this] { enableInputs(false); });
    connect(LdRbt, &QRadioButton::clicked, this, [this] { enableInputs(true); });
}

void TLinearAdjustBox::enableInputs(bool On) {
    LMGBox->setEnabled(On);
    LAV->setEnabled(On);
    LAT->setEnabled(On);
}

void TLinearAdjustBox::ShowState(const TLinearAdjustState& State) {
    LdRbt->setChecked(State.On);
    LadRbt->setChecked(!State.On);
    enableInputs(State.On);
    LAV->setValue(State.Value);
    LAT->setValue(State.Span);
    LMSub->setChecked(State.Negative);
    LMAdd->setChecked(!State.Negative);
}

TLinearAdjustState TLinearAdjustBox::State() const {
    LAV->interpretText();
    LAT->interpretText();
    return {LdRbt->isChecked(), LMSub->isChecked(), LAV->value(), LAT->value()};
}

TNumberEdit::TNumberEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& Text) {
        const QString filtered = FilterNumberText(Text);
        if (filtered != Text)
            setText(filtered);
    });
}

QHBoxLayout* AddOkCancelRow(TMasterForm* Form, QPushButton*& OKBtn, QPushButton*& CancelBtn) {
    auto* row = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), Form);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Form);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    row->addStretch();
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    QObject::connect(CancelBtn, &QPushButton::clicked, Form, [Form] { Form->done(mrCancel); });
    return row;
}
