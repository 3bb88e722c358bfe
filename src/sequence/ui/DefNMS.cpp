/*
 * Lays out hour, minute and second spin boxes plus burst and blink options, and copies them to and
 * from a TDefNMS object. Both constructors go through build(), so a dialog derived from this one
 * finds these widgets ready when its own constructor body starts. ToControls pushes values and
 * visibility out of the logic object; FromControls brings back the values alone. Each calls the
 * base version first, and derived dialogs extend the same chain.
 */
#include "sequence/ui/DefNMS.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDefNMSForm::TDefNMSForm() : TDefNMSForm(QStringLiteral("DefNMSForm"), std::make_unique<TDefNMS>()) {}

// Derived dialogs pass their own logic object here; ownership moves to the base, and nms() then
// refers to it as a TDefNMS.
TDefNMSForm::TDefNMSForm(const QString& Name, std::unique_ptr<TDefNMS> Logic)
    : TNmsBaseForm(Name, std::move(Logic)) {
    build();
}

void TDefNMSForm::build() {
    IntervalBox = new QGroupBox(QStringLiteral("Set measurement interval time"), this);
    IntervalBox->setObjectName(QStringLiteral("IntervalBox"));
    auto* grid = new QGridLayout(IntervalBox);
    // IntervalBox has to exist before the first call, since it becomes the parent of each spin
    // box.
    auto spin = [this](const char* name, int high) {
        auto* s = new QSpinBox(IntervalBox);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, high);
        return s;
    };
    HSpin = spin("HSpin", 99);
    MSpin = spin("MSpin", 59);
    // Goes to 99, not 59, so 90 seconds can be entered without using the minutes box.
    SSpin = spin("SSpin", 99);
    SLabel = new QLabel(QStringLiteral("Seconds"), IntervalBox);
    grid->addWidget(new QLabel(QStringLiteral("Hours"), IntervalBox), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minutes"), IntervalBox), 0, 1);
    grid->addWidget(SLabel, 0, 2);
    grid->addWidget(HSpin, 1, 0);
    grid->addWidget(MSpin, 1, 1);
    grid->addWidget(SSpin, 1, 2);
    VornLabel = new QLabel(QStringLiteral("Burst"), IntervalBox);
    VornLabel->setObjectName(QStringLiteral("VornLabel"));
    VornBurst = new QComboBox(IntervalBox);
    VornBurst->setObjectName(QStringLiteral("VornBurst"));
    // The position is what gets stored, not the factor: 10x is saved as 2.
    VornBurst->addItems(
        {QStringLiteral("No"), QStringLiteral("5x"), QStringLiteral("10x"), QStringLiteral("15x")});
    VornBlink = new QCheckBox(QStringLiteral("Blink"), IntervalBox);
    VornBlink->setObjectName(QStringLiteral("VornBlink"));
    grid->addWidget(VornLabel, 2, 0);
    grid->addWidget(VornBurst, 2, 1);
    grid->addWidget(VornBlink, 2, 2);
    Content()->addWidget(IntervalBox);
}

void TDefNMSForm::ToControls() {
    TNmsBaseForm::ToControls();
    const TDefNMS& l = nms();
    HSpin->setValue(l.HSpin);
    MSpin->setValue(l.MSpin);
    SSpin->setValue(l.SSpin);
    SSpin->setVisible(l.SSpinVisible);
    SLabel->setVisible(l.SSpinVisible);
    VornLabel->setVisible(l.VornVisible);
    VornBurst->setVisible(l.VornVisible);
    VornBlink->setVisible(l.VornBlinkVisible);
    VornBurst->setCurrentIndex(l.VornBurst);
    VornBlink->setChecked(l.VornBlink);
}

void TDefNMSForm::FromControls() {
    TNmsBaseForm::FromControls();
    TDefNMS& l = nms();
    l.HSpin = HSpin->value();
    l.MSpin = MSpin->value();
    // Read even while the box is hidden; a hidden spin box keeps its value.
    l.SSpin = SSpin->value();
    l.VornBurst = VornBurst->currentIndex();
    l.VornBlink = VornBlink->isChecked();
}

bool TDefNMSForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMSForm>().Run(Value, Unattended, StartDateTime);
}
