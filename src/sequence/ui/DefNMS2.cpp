/*
 * Builds a grid with two interval rows, each with hours, minutes, seconds and a measurement count,
 * and exchanges it with the logic object's Rows. Rows[0] belongs to the first line and Rows[1] to
 * the second. ToControls fills the eight boxes after the base has shown its part, and FromControls
 * writes both rows back in the same order.
 */
#include "sequence/ui/DefNMS2.h"

#include "sequence/ui/SequenceDialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDefNMS2Form::TDefNMS2Form() : TNmsBaseForm(QStringLiteral("DefNMS2Form"), std::make_unique<TDefNMS2>()) {
    auto* box = new QGroupBox(QStringLiteral("Set measurement interval time"), this);
    auto* grid = new QGridLayout(box);
    auto spin = [box](const char* name, int low, int high, int step) {
        auto* s = new QSpinBox(box);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(low, high);
        s->setSingleStep(step);
        return s;
    };
    HSpin = spin("HSpin", 0, 99, 1);
    MSpin = spin("MSpin", 0, 59, 1);
    SSpin = spin("SSpin", 0, 99, 1);
    // The count starts at 1, so a stored 0 would be shown, and read back, as 1. One step up from 1
    // gives 11.
    Nspin = spin("Nspin", 1, 65535, 10);
    HSpin2 = spin("HSpin2", 0, 99, 1);
    MSpin2 = spin("MSpin2", 0, 59, 1);
    SSpin2 = spin("SSpin2", 0, 99, 1);
    NSpin2 = spin("NSpin2", 1, 65535, 10);
    const char* heads[]{"Hours", "Minutes", "Seconds", "No. meas."};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(heads[c]), box), 0, c + 1);
    grid->addWidget(new QLabel(QStringLiteral("1. interval"), box), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("2. interval"), box), 2, 0);
    // Column order here has to match heads. The const_cast below is needed because addWidget takes
    // a non-const pointer; the spin boxes themselves are not const.
    const QSpinBox* const rows[2][4]{{HSpin, MSpin, SSpin, Nspin}, {HSpin2, MSpin2, SSpin2, NSpin2}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(const_cast<QSpinBox*>(rows[r][c]), r + 1, c + 1);
    Content()->addWidget(box);
}

void TDefNMS2Form::ToControls() {
    TNmsBaseForm::ToControls();
    const auto& r = two().Rows;
    HSpin->setValue(r[0].H);
    MSpin->setValue(r[0].M);
    SSpin->setValue(r[0].S);
    Nspin->setValue(r[0].N);
    HSpin2->setValue(r[1].H);
    MSpin2->setValue(r[1].M);
    SSpin2->setValue(r[1].S);
    NSpin2->setValue(r[1].N);
}

void TDefNMS2Form::FromControls() {
    TNmsBaseForm::FromControls();
    auto& r = two().Rows;
    // Filled by position, so the order must stay H, M, S, N.
    r[0] = {HSpin->value(), MSpin->value(), SSpin->value(), Nspin->value()};
    r[1] = {HSpin2->value(), MSpin2->value(), SSpin2->value(), NSpin2->value()};
}

bool TDefNMS2Form::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefNMS2Form>().Run(Value, Unattended, StartDateTime);
}
