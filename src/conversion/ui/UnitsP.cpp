/*
 * Supplies the pressure frame's design; the base class builds and runs it.
 */
#include "conversion/ui/UnitsP.h"

// The index follows the item order: 0 bar, 1 metres, 2 fathoms, 3 psi.
TUnitsPFrame::TUnitsPFrame(QWidget* parent)
    : TUnitsRadioFrame({"UnitsPFrame",
                        "PUG",
                        QStringLiteral("Pressure units"),
                        {QStringLiteral("Pressure (Bar)"), QStringLiteral("Depth (m)"),
                         QStringLiteral("Depth (fthm)"), QStringLiteral("Pressure (psi)")},
                        "PND",
                        QStringLiteral("Number of decimals(0-4)"),
                        4,
                        4},
                       parent) {}
