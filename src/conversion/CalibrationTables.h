#pragma once
// Tables of the calibration in force, written beside the measurement file after a
// reconversion: every pressure code as a synthetic raw file (.PRD), the pressure
// temperature-correction table (.PTR) and the conductivity circuit temperature-correction
// tables (.CTR). Each file is written whole or not at all; a failure is logged (file and
// reason) and returns false.
#include "conversion/ConversionState.h"
#include "platform/Extended.h"

#include <QString>

// FileName with ".PRD": 4095 three-byte records (12,285 lines, one decimal byte each) of the
// pressure codes 1..4095 at the temperature code TemperatureCode, the first coefficient of the
// pressure temperature-correction set. A code that does not round to 0..4095 writes nothing.
bool WritePrdFile(const QString& FileName, Extended TemperatureCode);
// FileName with ".PTR": t = -5..45 degC, t TAB the rounded correction c1 t + ... + c5 t^5.
bool WritePtrFile(const QString& FileName, const TCalibCoeffs& PressCorrCoeffs);
// FileName with ".CTR": t = -5..45 degC, t TAB correction of set A TAB correction of set B,
// each rounded and without its constant term.
bool WriteCtrFile(const QString& FileName, const TCalibCoeffs& CondCircuitCoeffsA,
                  const TCalibCoeffs& CondCircuitCoeffsB);

// The correction c1 t + ... + c5 t^5 rounded half to even.
int64_t CorrectionTableValue(const TCalibCoeffs& Coeffs, int T);
