/*
 * Shows and reads back two decimal counts, one for pasteurisation units and one for CO2. The
 * constructor builds both rows, ShowSetting fills the spin boxes through ShowPuSetting, and
 * ReadSetting passes their values to ReadPuSetting.
 */
#include "conversion/ui/UnitsPu.h"

#include "conversion/UnitFrames.h"
#include "core/UnitSettings.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

TUnitsPuFrame::TUnitsPuFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UnitsPuFrame"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The label states 0-3 as literal text while the range comes from PuDecimalsMax, so the two
    // must be changed together.
    auto addRow = [this, grid](int row, const QString& fixedText, const char* name) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(0, PuDecimalsMax);
        spin->setValue(PuDecimalsMax);
        auto* decimals = new QLabel(QStringLiteral("Number of decimals(0-3):"), this);
        decimals->setBuddy(spin);
        grid->addWidget(new QLabel(fixedText, this), row, 0);
        grid->addWidget(decimals, row, 1);
        grid->addWidget(spin, row, 2);
        return spin;
    };
    PuSpn = addRow(0, QStringLiteral("Pasteurisation units are fixed to (PU) "), "PuSpn");
    CoSpn = addRow(1, QStringLiteral("Co2 units are fixed to (g/l) "), "CoSpn");
    // The empty column 3 takes the spare width, which keeps the rows packed to the left.
    grid->setColumnStretch(3, 1);
}

void TUnitsPuFrame::ShowSetting(const TUnitSetting& Setting) {
    const TUnitsPuView v = ShowPuSetting(Setting);
    PuSpn->setValue(v.PuDecimals);
    CoSpn->setValue(v.Co2Decimals);
}

void TUnitsPuFrame::ReadSetting(TUnitSetting& Setting) const {
    // Both initialisers are plain numbers, PU first and CO2 second; swapping them would still
    // compile but exchange the two settings.
    ReadPuSetting({PuSpn->value(), CoSpn->value()}, Setting);
}
