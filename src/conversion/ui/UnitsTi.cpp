/*
 * Configures the inherited radio frame for the inner temperature; it shares the strings TempGrp
 * and ND with the temperature frame, and the frame name differs.
 */
#include "conversion/ui/UnitsTi.h"

TUnitsTiFrame::TUnitsTiFrame(QWidget* parent)
    : TUnitsRadioFrame({"UnitsTiFrame",
                        "TempGrp",
                        QStringLiteral("Inner temperature units:"),
                        {QStringLiteral("Celsius [°C]"), QStringLiteral("Fahrenheit [°F]")},
                        "ND",
                        QStringLiteral("Number of decimals(0-4):"),
                        4,
                        4},
                       parent) {}
