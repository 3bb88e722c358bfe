#pragma once
// Pasteurisation units: PU = t * 1.393^(T - 60) for a holding time t in minutes at T degC.
// Given two of time, temperature and PU the calculator finds the third; its fields hold whole
// numbers 1..99999.
#include "platform/Extended.h"

#include <QString>
#include <cstdint>

// The one pasteurisation rule, shared by the calculator and the conversion's PU columns: a
// minute at PuReferenceTemperature is 1 PU, each degree above multiplies it by PuBase.
inline constexpr Extended PuBase = 1.393L;
inline constexpr int PuReferenceTemperature = 60;

inline constexpr int32_t PuFieldMin = 1;
inline constexpr int32_t PuFieldMax = 99999;

enum class TPuResult : int { Time = 0, Temperature = 1, Pu = 2 };

double PuFromTimeTemp(double Minutes, double Temperature);
double TimeFromPuTemp(double Pu, double Temperature);
double TemperatureFromPuTime(double Pu, double Minutes);

struct TPuCalculation {
    double Exact = 0;     // the computed value
    int32_t Field = 0;    // what the result field shows: truncated, held in 1..99999
    bool Outside = false; // the truncated value lay outside 1..99999
};

// The result Which from the three field values (the one being computed is ignored).
TPuCalculation CalculatePu(TPuResult Which, int32_t Minutes, int32_t Temperature, int32_t Pu);

// The notice for a result outside the fields' range: "Result outside 1 - 99999: " + value.
QString PuOutsideText(double Exact);
extern const QString PuCalculatorCaption; // "Pasteurization Calculator"
