/*
 * Supplies the inherited radio frame with the texts and limits for choosing salinity or
 * conductivity; the initialiser is positional, so its order must stay.
 */
#include "conversion/ui/UnitsS.h"

TUnitsSFrame::TUnitsSFrame(QWidget* parent)
    : TUnitsRadioFrame({"UnitsSFrame",
                        "SalGrp",
                        QStringLiteral("Salinity / Conductivity"),
                        {QStringLiteral("Salinity (PSU)"), QStringLiteral("Conductivity [mS/cm]")},
                        "SND",
                        QStringLiteral("Number of decimals(0-4)"),
                        4,
                        4},
                       parent) {}
