#pragma once
// Calibration constants: the coefficient sets of the current model, copied from the image
// chosen as calibration source (CalibSource) into a pass's coefficient slots, with a box for
// every corrupted set; the raw calibration range points, the reference temperatures and their
// report texts.
//
// Also the calibration range of each channel (raw ends and the values there), which the
// connect sequence fills program-wide, and the estimation line fitted through such a range.
//
// Images are indexed by register (register n is element n, element 0 unused); nothing is
// read outside an image. Constants are stored as 10-byte Extended values (8-byte Doubles
// for a few sets), little-endian, one value after the other.
#include "conversion/ConversionState.h"
#include "platform/Extended.h"
#include "recorder/CalibrationData.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// --- Sources -------------------------------------------------------------------------------

// The source values (CalibSourceMid ...) are in recorder/CalibrationData.h.

// MidImage, RidImage or RbdImage; empty for any other source.
std::span<const uint8_t> CalibSourceImage(uint8_t Source);
// "MID", "RID" or "RBD"; empty for any other source.
QString CalibSourceName(uint8_t Source);

// --- Copying sets --------------------------------------------------------------------------
// Every value is checked: NaN, infinities and byte patterns that are no number give 0 and
// fail the set; a magnitude above 1e50 or below 1e-50 gives 0 without failing (0 itself is
// a good value). Dest is cleared first, so no value of an earlier load survives. A set that
// does not lie wholly in the image (or does not fit Dest) leaves Dest all 0 and fails.

bool CopyValidExtendeds(std::span<const uint8_t> Image, uint16_t Offset, uint16_t Count,
                        std::span<Extended> Dest);
bool CopyValidDoubles(std::span<const uint8_t> Image, uint16_t Offset, uint16_t Count,
                      std::span<double> Dest);
// LastIndex + 1 values from the image of Source.
bool CopyImageConstants(uint8_t Source, uint16_t Offset, uint8_t LastIndex, TCalibCoeffs& Dest);
// The 12 conductivity coefficients from register 530 into CondCoeffs.
bool CopyConductivityConstants(std::span<const uint8_t> Image, TCalibConstants& State);
// Where the conductivity models 6 and 10 keep their two circuit correction sets: set A at 380;
// set B at 460, held by model 10 and by model 6 of the full ID layout above firmware 8 (false
// for the others, which convert with set A alone).
inline constexpr uint16_t CondCircuitARegister = 380;
inline constexpr uint16_t CondCircuitBRegister = 460;
bool HasCondCircuitSetB(TLoggerType Model, uint8_t Firmware);
// c0 := 0 and c1..c5 from the five values at Offset.
bool LoadCoeffSet(std::span<const uint8_t> Image, uint16_t Offset, TCalibCoeffs& Coeffs);

// --- Range points and loaders ------------------------------------------------------------------

// The two pairs of raw range points of the current model from the image of Source into
// State.CalRangePoints. Returns Source, or RangePointsDefaults when a pair failed its test
// (or Source names no image) and the defaults were stored.
uint8_t ReadRangePoints(uint8_t Source, TCalibConstants& State);

// The six magnetic sets (models 19 and 20) and the magnetic reference temperatures, which
// need TempCoeffs loaded. False at the first set that fails.
bool LoadMagneticCoeffSets(uint8_t Source, TCalibConstants& State);

// The sets of the tic models (1 from firmware 2, and 30), and of model 35. FileKind ("MID",
// "RID", "RBD") names the file in the box shown when a set fails. True when none failed.
bool LoadTicCalibration(std::span<const uint8_t> Image, const QString& FileKind, TCalibConstants& State);
bool LoadLcCalibration(std::span<const uint8_t> Image, const QString& FileKind, TCalibConstants& State);

// The sets of the current model from the image of CalibSource, one box per corrupted set
// (State.CorruptedConstantSets counts them), then the reference temperatures. True, except
// for a source that names no image (nothing loaded) and for a corrupted X-angle pair of the
// MID image (model 8 below firmware 4), which ends the load after its box.
bool CheckCalibrationConstants(TCalibConstants& State);

// --- Messages --------------------------------------------------------------------------------

// The sets (or groups of sets) CheckCalibrationConstants reports.
enum class TCalibSet {
    Temperature,      // T
    General,          // G: inner temperature and other single sets
    Pressure,         // P: pressure and its temperature reference
    Light,            // L
    Salinity,         // S1: conductivity and its temperature reference
    SalinityTref,     // S2: salinity temperature reference and the 12 conductivity values
    ZAngle,           // Z
    XAngle,           // X
    YAngle,           // Y
    Conductivity,     // C
    ConductivityTref, // CT
    Orsolt,           // M
};

struct TCalibMessage {
    QString Caption;
    QString Text;
};
// The box for a corrupted set loaded from Source (0 MID, 1 RID, 2 RBD).
TCalibMessage CorruptedConstantsMessage(TCalibSet Set, uint8_t Source);

// --- Report texts ------------------------------------------------------------------------------
// Numbers are written 5 wide with 2 decimals.

// ReferenceTemperature from TempCoeffs (ReadTrefTiText: TiCoeffs) at c0 of PressTrefCoeffs;
// outside 0..50 the text "Error: (Tref<0) or (Tref>50)" and 0 stored.
void ReadTrefText(TCalibConstants& State, QString& Text);
void ReadTrefTiText(TCalibConstants& State, QString& Text);
// CondReferenceTemperature (TiCoeffs for models 1, 25, 30, 31, else TempCoeffs, at c0 of
// CondTrefCoeffs); outside -5..100 it is 27.
void ReadReferenceTempText(TCalibConstants& State, QString& Text);
// The reference temperature of the X (Index 1), Y (2) or Z (3) axis; empty for others.
void ReadCalibPointText(const TCalibConstants& State, uint8_t Index, QString& Text);

// --- Calibration ranges ----------------------------------------------------------------------
// The ranges (TempCalRange ...) and their flags (RangeInRid, RangeInRbd) are members of the
// recorder value; the connect sequence fills them from the ID memory or the backup image.
// recorder/CalibRanges.h sets them back (ResetCalRanges).

// --- Estimation line ---------------------------------------------------------------------------

// The least-squares line through (BinMin, ValueAtMin), (mid, polynomial at mid) and
// (BinMax, ValueAtMax), mid = (BinMin + BinMax) div 2, the polynomial of degree 5. None when
// the ends are equal or the line is not finite: the channel then converts without estimation.
std::optional<TLinearLine> FitEstimationLine(uint16_t BinMin, Extended ValueAtMin, uint16_t BinMax,
                                             Extended ValueAtMax, const TCalibCoeffs& Coeffs);
template <typename V>
std::optional<TLinearLine> FitEstimationLine(const TCalRangeOf<V>& Range, const TCalibCoeffs& Coeffs) {
    return FitEstimationLine(Range.BinMin, static_cast<Extended>(Range.ValueAtMin), Range.BinMax,
                             static_cast<Extended>(Range.ValueAtMax), Coeffs);
}
