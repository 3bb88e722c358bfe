/*
 * Supplies the inherited radio frame with the texts and limits for choosing Celsius or Fahrenheit;
 * the initialiser is positional, so its order must stay.
 */
#include "conversion/ui/UnitsT.h"

TUnitsTFrame::TUnitsTFrame(QWidget* parent)
    : TUnitsRadioFrame({"UnitsTFrame",
                        "TempGrp",
                        QStringLiteral("Temperature units:"),
                        {QStringLiteral("Celsius [°C]"), QStringLiteral("Fahrenheit [°F]")},
                        "ND",
                        QStringLiteral("Number of decimals(0-4):"),
                        4,
                        4},
                       parent) {}
