/*
 * Shows fixed texts for the angle unit and one spin box for the decimals, which the owner fills
 * with ShowDecimals and reads with ReadDecimals.
 */
#include "conversion/ui/UnitsA.h"

#include "conversion/UnitDialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

TUnitsAFrame::TUnitsAFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UnitsAFrame"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    AngSpn = new QSpinBox(this);
    AngSpn->setObjectName(QStringLiteral("AngSpn"));
    AngSpn->setRange(0, UnitDecimalsMax);
    // The caption spells out 0-4 while the range comes from UnitDecimalsMax, so the two must be
    // changed together.
    auto* decimals = new QLabel(QStringLiteral("Number of decimals(0-4):"), this);
    decimals->setBuddy(AngSpn);
    grid->addWidget(new QLabel(QStringLiteral("Angle units are fixed "), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("to degrees (+-90°) "), this), 1, 0);
    grid->addWidget(decimals, 1, 1);
    grid->addWidget(AngSpn, 1, 2);
    grid->setColumnStretch(3, 1);
}

void TUnitsAFrame::ShowDecimals(int Decimals) {
    // A value outside the range moves to the nearest end: -1 is shown, and later read back, as 0.
    AngSpn->setValue(std::clamp(Decimals, 0, UnitDecimalsMax));
}

int TUnitsAFrame::ReadDecimals() const {
    return AngSpn->value();
}
