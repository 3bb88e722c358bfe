/*
 * Describes the light frame to TUnitsRadioFrame, which does all the work.
 */
#include "conversion/ui/UnitsL.h"

// Item order sets the index: 0 is lux, 1 is footcandle.
TUnitsLFrame::TUnitsLFrame(QWidget* parent)
    : TUnitsRadioFrame({"UnitsLFrame",
                        "PUG",
                        QStringLiteral("Light units"),
                        {QStringLiteral("Lux (lx)"), QStringLiteral("Footcandle (lm/sqft)")},
                        "PND",
                        QStringLiteral("Number of decimals(0-4)"),
                        4,
                        4},
                       parent) {}
