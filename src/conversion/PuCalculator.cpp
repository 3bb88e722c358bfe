/*
 * Solves the pasteurisation relation for one unknown in double and fits the result to a
 * whole-number field. CalculatePu picks one of the three formulas, keeps the unrounded result in
 * Exact and derives Field and Outside from it; PuOutsideText words the notice from such an exact
 * value.
 */
#include "conversion/PuCalculator.h"

#include <cmath>

const QString PuCalculatorCaption = QStringLiteral("Pasteurization Calculator");

namespace {
// The calculator works in double, as its fields are whole numbers.
constexpr double base = static_cast<double>(PuBase);
}

double PuFromTimeTemp(double Minutes, double Temperature) {
    return Minutes * std::pow(base, Temperature - PuReferenceTemperature);
}

double TimeFromPuTemp(double Pu, double Temperature) {
    return Pu / std::pow(base, Temperature - PuReferenceTemperature);
}

double TemperatureFromPuTime(double Pu, double Minutes) {
    return (std::log10(Pu) - std::log10(Minutes)) / std::log10(base) + PuReferenceTemperature;
}

TPuCalculation CalculatePu(TPuResult Which, int32_t Minutes, int32_t Temperature, int32_t Pu) {
    TPuCalculation c;
    switch (Which) {
    case TPuResult::Time:
        c.Exact = TimeFromPuTemp(Pu, Temperature);
        break;
    case TPuResult::Temperature:
        c.Exact = TemperatureFromPuTime(Pu, Minutes);
        break;
    case TPuResult::Pu:
        c.Exact = PuFromTimeTemp(Minutes, Temperature);
        break;
    }
    // Compared before truncating: a huge result must not reach an integer conversion.
    if (!(c.Exact >= PuFieldMin)) {
        // The negated test also catches a NaN, as from 0 PU in 0 minutes: it shows 1 and counts as
        // outside.
        c.Field = PuFieldMin;
        c.Outside = true;
    } else if (c.Exact >= PuFieldMax + 1.0) {
        c.Field = PuFieldMax;
        c.Outside = true;
    } else {
        // 10 minutes at 62 degC give about 19.4, so the field shows 19.
        c.Field = static_cast<int32_t>(std::trunc(c.Exact));
    }
    return c;
}

QString PuOutsideText(double Exact) {
    return QStringLiteral("Result outside 1 - 99999: ") + QString::number(Exact, 'g', 6);
}
