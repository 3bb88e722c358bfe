/*
 * Loads the current recorder's calibration from its ID-memory image: constant sets go into
 * CalibSlots, and each channel's raw range gets the values that belong to its two ends.
 * LoadRidCalibration drives the load by the decoding rules of the logger's model and firmware. The
 * range loaders here share findRange, which tries the ID memory, then the backup image; without a
 * usable pair the defaults stay. Polynomials are evaluated from CalibSlots, so a channel's
 * constants must be copied before its range is loaded. Temperature goes first, because
 * conductivity and tilt decide by its flag whether to try the backup image.
 */
#include "conversion/RidCalibration.h"

#include "conversion/ConversionSettings.h"
#include "conversion/OutOfRange.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/VornMessage.h"
#include "platform/Extended.h"
#include "recorder/MemoryImages.h"
#include "recorder/families/DecodingRules.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>

namespace {

const QString errorInRid = QStringLiteral("Error in RID");
const QString corruptedInRid = QStringLiteral("\rin the RID-file are corrupted");

// Without a logger the value-initialized type serves as the table index and currentFirmware
// answers 1, so the loaders below need no null test of their own.
TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : TLoggerType{};
}

uint8_t currentFirmware() {
    return CurrentLogger ? CurrentLogger->Firmware : 1;
}

TDecodingRules currentRules() {
    return DecodingRulesOf(currentModel(), currentFirmware());
}

// The model-6 entry of the old-layout flags: the shorter ID memory of older firmware.
bool oldLayout6() {
    return CurrentRecorder().OldRidLayoutFlags[0];
}

uint8_t imageByte(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}

bool valid16(uint16_t min, uint16_t max) {
    return IsValid16BitRange(min, max, 0, 65535);
}

// Whole values kept in an Integer field: a polynomial that runs away at a range end must not
// overflow the field, so the value is held within the 32-bit range before it is rounded.
int32_t wholeValue(Extended v) {
    // Tested before the clamp, because std::clamp only compares and would hand a NaN on. Otherwise
    // 5e9 is held at 2147483647, and 2.5 rounds to the even 2.
    if (std::isnan(v))
        return 0;
    constexpr Extended low = std::numeric_limits<int32_t>::min();
    constexpr Extended high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(RoundHalfEven(std::clamp(v, low, high)));
}

// Values kept as Single: held within its range for the same reason.
float singleValue(Extended v) {
    if (std::isnan(v))
        return 0;
    constexpr Extended limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -limit, limit));
}

// The calibration number in the ID memory, or firmware new enough to keep ranges there.
bool ridRangesReadable() {
    return FirmwareAtLeast(currentFirmware(), LoggerCalRangeMinFirmware[currentModel()]) ||
           imageByte(CurrentRecorder().RidImage, 15) >= 2;
}

// One channel's range search as data: the flags and DV row it fills, the register to read and the
// test to pass. findRange applies the same register, layout and test to both images.
struct TRow {
    TRangeChannel Channel;
    int DvRow; // row of DvLimitMin/DvLimitMax
    int Register;
    TRangeLayout Layout;
    bool (*Test)(uint16_t, uint16_t);
    // Concerns the ID memory only: a gated row skips it unless ridRangesReadable() holds, while
    // the backup image is read without that check.
    bool Gated;
    bool FallbackOnTemperature; // try the backup image when T was not in the ID memory
};

// Steps 2 to 4 of every loader: the flags, the DV limits and the pair to use. The range's
// defaults are set by the caller before. Also says whether the pair came from the ID memory.
std::optional<TRangePair> findRange(const TRow& row, bool& fromRid) {
    const size_t ch = row.Channel;
    // Both flags are cleared before anything is read, so a failed search cannot leave the answer
    // of an earlier load. The DV limits differ: an entry is written only when its pair passes the
    // test, and otherwise keeps what it held.
    CurrentRecorder().RangeInRid[ch] = false;
    CurrentRecorder().RangeInRbd[ch] = false;

    TRangePair rid;
    if (!row.Gated || ridRangesReadable()) {
        rid = ReadRangePair(CurrentRecorder().RidImage, row.Register, row.Layout);
        if (row.Test(rid.Min, rid.Max)) {
            CurrentRecorder().RangeInRid[ch] = true;
            ConversionSettings().DvLimitMin[static_cast<size_t>(row.DvRow)][DvSourceRid] = rid.Min;
            ConversionSettings().DvLimitMax[static_cast<size_t>(row.DvRow)][DvSourceRid] = rid.Max;
        }
    }

    TRangePair rbd;
    // With FallbackOnTemperature the channel's own result does not count. If the temperature range
    // came from the ID memory but this pair failed, the backup is not tried and the caller keeps
    // its defaults; if temperature is missing there, the backup is read even when this pair was
    // good. The temperature flag must therefore be settled before such a row is searched.
    const bool tryBackup = row.FallbackOnTemperature ? !CurrentRecorder().RangeInRid[RangeT] : !CurrentRecorder().RangeInRid[ch];
    if (tryBackup && CurrentRecorder().RbdLoaded) {
        rbd = ReadRangePair(CurrentRecorder().RbdImage, row.Register, row.Layout);
        if (row.Test(rbd.Min, rbd.Max)) {
            CurrentRecorder().RangeInRbd[ch] = true;
            ConversionSettings().DvLimitMin[static_cast<size_t>(row.DvRow)][DvSourceRbd] = rbd.Min;
            ConversionSettings().DvLimitMax[static_cast<size_t>(row.DvRow)][DvSourceRbd] = rbd.Max;
        }
    }

    // The ID memory wins when both images gave a good pair, although both flags and both sets of
    // DV limits are then set.
    fromRid = CurrentRecorder().RangeInRid[ch];
    if (CurrentRecorder().RangeInRid[ch])
        return rid;
    if (CurrentRecorder().RangeInRbd[ch])
        return rbd;
    return std::nullopt;
}

// A loader whose values are whole numbers from a polynomial (or fixed, when Coeffs is null).
bool loadWholeRange(TCalRange& range, const TCalRange& defaults, const TRow& row, const TCalibCoeffs* coeffs,
                    uint8_t degree, bool& fromRid) {
    // The defaults go in first: without a pair the whole range stays at them, and with null coeffs
    // only the raw limits are replaced.
    range = defaults;
    const std::optional<TRangePair> pair = findRange(row, fromRid);
    if (!pair)
        return false;
    range.BinMin = pair->Min;
    range.BinMax = pair->Max;
    if (coeffs) {
        // The values follow the raw limits and are not sorted, so a falling polynomial leaves
        // ValueAtMin above ValueAtMax.
        range.ValueAtMin = wholeValue(EvalCalibPolynomial(*coeffs, degree, range.BinMin));
        range.ValueAtMax = wholeValue(EvalCalibPolynomial(*coeffs, degree, range.BinMax));
    }
    return true;
}

bool loadTemperature(int reg, TRangeLayout layout, bool (*test)(uint16_t, uint16_t), bool gated,
                     const TCalRange& defaults) {
    const TRow row{RangeT, OorDvChannel::Temp, reg, layout, test, gated, false};
    bool fromRid = false;
    return loadWholeRange(CurrentRecorder().TempCalRange, defaults, row, &CurrentRecorder().CalibSlots.TempCoeffs, 5, fromRid);
}

// Does not go through loadWholeRange, which rounds to whole numbers: pressures keep their fraction
// as floats, and a depth is derived from each stored pressure, so the two depth lines must come
// after the values.
bool loadPressure(TRangeLayout layout, bool (*test)(uint16_t, uint16_t), bool gated,
                  const TPressCalRange& defaults) {
    CurrentRecorder().PressCalRange = defaults;
    const TRow row{
        RangeP, OorDvChannel::Press, LoggerTypeTable[currentModel()].PRangeReg, layout, test, gated, false};
    bool fromRid = false;
    const std::optional<TRangePair> pair = findRange(row, fromRid);
    if (!pair)
        return false;
    CurrentRecorder().PressCalRange.BinMin = pair->Min;
    CurrentRecorder().PressCalRange.BinMax = pair->Max;
    CurrentRecorder().PressCalRange.ValueAtMin = singleValue(EvalCalibPolynomial(CurrentRecorder().CalibSlots.PressCoeffs, 5, pair->Min));
    CurrentRecorder().PressCalRange.ValueAtMax = singleValue(EvalCalibPolynomial(CurrentRecorder().CalibSlots.PressCoeffs, 5, pair->Max));
    CurrentRecorder().PressCalRange.DepthAtMin = singleValue(StdDepthFactor * CurrentRecorder().PressCalRange.ValueAtMin);
    CurrentRecorder().PressCalRange.DepthAtMax = singleValue(StdDepthFactor * CurrentRecorder().PressCalRange.ValueAtMax);
    return true;
}

bool loadConductivity(int reg, TRangeLayout layout, bool (*test)(uint16_t, uint16_t), bool gated,
                      const TCalRange& defaults, uint8_t degree) {
    const TRow row{RangeC, OorDvChannel::Cond, reg, layout, test, gated, true};
    bool fromRid = false;
    return loadWholeRange(CurrentRecorder().CondCalRange, defaults, row, &CurrentRecorder().CalibSlots.CondCoeffs, degree, fromRid);
}

// Tilt axes: the polynomial only where the recorder has one (firmware below 4), else 0..180.
bool loadTilt(TCalRange& range, const TCalRange& defaults, TRangeChannel channel, int dvRow, int reg,
              bool usePolynomial, const TCalibCoeffs& coeffs) {
    const TRow row{channel, dvRow, reg, TRangeLayout::Pair12, IsValid12BitRange, true, true};
    bool fromRid = false;
    if (!loadWholeRange(range, defaults, row, usePolynomial ? &coeffs : nullptr, 5, fromRid))
        return false;
    // Only a pair that was found gets the fixed span: raw limits 100 and 4000 would then stand for
    // 0 and 180. Without a pair the function has already returned, and the defaults keep their own
    // values.
    if (!usePolynomial) {
        range.ValueAtMin = 0;
        range.ValueAtMax = 180;
    }
    return true;
}

// --- Sets -----------------------------------------------------------------------------------

void box(const QString& text, const QString& caption = errorInRid) {
    VornMessageBox(text, caption, MB_ICONERROR);
}

// Six values from Reg of RidImage; on failure the box and the count, and loading goes on.
bool copySet(uint16_t reg, TCalibCoeffs& slot, const QString& failureText,
             const QString& caption = errorInRid) {
    // Six values are the coefficients of a degree-5 polynomial, the degree the range loaders use
    // for these sets. The return value matters to a caller that stops at the first failure; the
    // others ignore it.
    if (CopyValidExtendeds(CurrentRecorder().RidImage, reg, 6, slot))
        return true;
    ++CurrentRecorder().CalibSlots.CorruptedConstantSets;
    box(failureText, caption);
    return false;
}

void copyConductivityConstants() {
    if (CopyConductivityConstants(CurrentRecorder().RidImage, CurrentRecorder().CalibSlots))
        return;
    ++CurrentRecorder().CalibSlots.CorruptedConstantSets;
    box(QStringLiteral("The Conductivity calibration constants") + corruptedInRid);
}

// Built from corruptedInRid at start-up, so it has to stay below that definition: objects of one
// source file are initialized in the order they are defined.
const QString condTrefText = QStringLiteral("The Conductivity Temp. Ref. calib. constants") + corruptedInRid;
const QString midCorruptedText =
    QStringLiteral("The calibration constants in the MID file are corrupted\r"
                   "Please use your RBD file to\rrestore the original constants");
const QString conversionError = QStringLiteral("Conversion Error");

// ReadRangePoints answers with a source, which is compared with the one asked for to see whether
// its points were usable. CondRangeSource keeps the last answer, also when neither image had them.
// Missing points bring up a box but are not counted in CorruptedConstantSets.
void checkRangePoints() {
    CurrentRecorder().CondRangeSource = ReadRangePoints(CalibSourceRid, CurrentRecorder().CalibSlots);
    if (CurrentRecorder().CondRangeSource == CalibSourceRid)
        return;
    if (CurrentRecorder().RbdLoaded) {
        CurrentRecorder().CondRangeSource = ReadRangePoints(CalibSourceRbd, CurrentRecorder().CalibSlots);
        if (CurrentRecorder().CondRangeSource == CalibSourceRbd)
            box(QStringLiteral(
                "Missing Conduct. Temp.Ref. Range Constants in RID\rUsing Range values from RBD-file"));
        else
            box(QStringLiteral(
                "Missing Conduct. Temp.Ref. Range Constants in RID\rUsing Default Range values instead"));
    } else {
        box(QStringLiteral(
            "Missing Conduct. Temp.Ref. Range Constants in RID and RBD\rUsing Default Range values "
            "instead"));
    }
}

} // namespace

// --- Range loaders ----------------------------------------------------------------------------

bool LoadTempCalibRange() {
    return loadTemperature(LoggerTypeTable[currentModel()].TRangeReg, TRangeLayout::Pair12, IsValid12BitRange,
                           true, TempCalRangeDefault);
}

// Not gated: the ID memory is read whatever the firmware or register 15 says. This loader and
// LoadTempCalibRange fill the same TempCalRange and flags, so the one run last decides the result.
bool LoadTempCalibRange16() {
    return loadTemperature(currentRules().TempRange16Register, TRangeLayout::Pair16, valid16, false,
                           TempCalRange16Default);
}

bool LoadTiCalibRange() {
    const TRow row{RangeTi,
                   OorDvChannel::Ti,
                   currentRules().InnerTemperatureRangeRegister,
                   TRangeLayout::Pair12,
                   IsValid12BitRange,
                   true,
                   false};
    bool fromRid = false;
    if (!loadWholeRange(CurrentRecorder().TiCalRange, TiCalRangeDefault, row, &CurrentRecorder().CalibSlots.TiCoeffs, 5, fromRid))
        return false;
    // Only values from an ID-memory pair are held to 0..1000: 1200 becomes 1000 and -30 becomes 0.
    // With a backup pair they stay as wholeValue gave them.
    if (fromRid) {
        CurrentRecorder().TiCalRange.ValueAtMin = std::clamp(CurrentRecorder().TiCalRange.ValueAtMin, 0, 1000);
        CurrentRecorder().TiCalRange.ValueAtMax = std::clamp(CurrentRecorder().TiCalRange.ValueAtMax, 0, 1000);
    }
    return true;
}

bool LoadPressureCalibRange() {
    return loadPressure(TRangeLayout::Pair12, IsValid12BitRange, true, PressCalRangeDefault);
}

bool LoadPressureCalibRange16() {
    return loadPressure(TRangeLayout::Pair16, valid16, false, PressCalRange16Default);
}

bool LoadLightCalibRange() {
    // findRange does not touch the range itself, so the defaults must be set here. The pair is
    // read from PRangeReg, the table field loadPressure uses as well, but it is tested as a 10-bit
    // pair and noted under the light channel's own flags and DV row.
    CurrentRecorder().LightCalRange = LightCalRangeDefault;
    const TRow row{RangeL,
                   OorDvChannel::Light,
                   LoggerTypeTable[currentModel()].PRangeReg,
                   TRangeLayout::Pair12,
                   IsValid10BitRange,
                   true,
                   false};
    bool fromRid = false;
    const std::optional<TRangePair> pair = findRange(row, fromRid);
    if (!pair)
        return false;
    CurrentRecorder().LightCalRange.BinMin = pair->Min;
    CurrentRecorder().LightCalRange.BinMax = pair->Max;
    CurrentRecorder().LightCalRange.ValueAtMin = singleValue(EvalCalibPolynomial(CurrentRecorder().CalibSlots.LightCoeffs, 5, pair->Min));
    CurrentRecorder().LightCalRange.ValueAtMax = singleValue(EvalCalibPolynomial(CurrentRecorder().CalibSlots.LightCoeffs, 5, pair->Max));
    return true;
}

bool LoadCondCalibRange() {
    // Degree 11 needs twelve coefficients, degree 5 six. The condition is the one under which
    // LoadRidCalibration calls copyConductivityConstants for this layout, so the two must change
    // together. Firmware 8 still gets degree 5, firmware 9 gets 11 unless the old layout is
    // flagged.
    const uint8_t degree = (!oldLayout6() && currentFirmware() > 8) ? 11 : 5;
    return loadConductivity(446, TRangeLayout::Pair12, IsValid12BitRange, true, CondCalRangeDefault, degree);
}

bool LoadCondCalibRange16() {
    // Tested as a 12-bit pair, so both words must be below 4096 to be used.
    return loadConductivity(837, TRangeLayout::Pair16MaxFirst, IsValid12BitRange, false, CondCalRange16Default,
                            11);
}

bool LoadTiltXCalibRange() {
    // AngleSets decides here whether the polynomial is used, and in LoadRidCalibration whether the
    // angle constants are copied, so the polynomial is not evaluated on constants that this load
    // skipped.
    const TDecodingRules rules = currentRules();
    return loadTilt(CurrentRecorder().TiltXCalRange, TiltXYCalRangeDefault, RangeX, OorDvChannel::Axis1,
                    rules.TiltXRangeRegister, rules.AngleSets, CurrentRecorder().CalibSlots.XAngleCoeffs);
}

bool LoadTiltYCalibRange() {
    const TDecodingRules rules = currentRules();
    return loadTilt(CurrentRecorder().TiltYCalRange, TiltXYCalRangeDefault, RangeY, OorDvChannel::Axis2,
                    rules.TiltYRangeRegister, rules.AngleSets, CurrentRecorder().CalibSlots.YAngleCoeffs);
}

bool LoadTiltZCalibRange() {
    return loadTilt(CurrentRecorder().TiltZCalRange, TiltZCalRangeDefault, RangeZ, OorDvChannel::Axis3, 516,
                    currentFirmware() < 4, CurrentRecorder().CalibSlots.ZAngleCoeffs);
}

// --- Whole calibration --------------------------------------------------------------------------

void LoadRidCalibration() {
    const TLoggerType model = currentModel();
    const TRec& rec = LoggerTypeTable[model];
    const uint8_t firmware = currentFirmware();
    const TDecodingRules rules = DecodingRulesOf(model, firmware);
    TCalibConstants& s = CurrentRecorder().CalibSlots;
    // Reset before the first copySet, so the count covers this load alone.
    s.CorruptedConstantSets = 0;
    ResetCalRanges();

    const QString prefix = rules.CalibLayout == TCalibLayout::Light ? QStringLiteral("The Ligth ")
                                                                    : QStringLiteral("The Pressure ");
    const QString trefText = prefix + QStringLiteral("Temp. Ref. cal. constants") + corruptedInRid;

    copySet(rec.TCalReg, s.TempCoeffs,
            QStringLiteral("The Temperature calibration constants") + corruptedInRid);

    // A freeze variant copies three values instead of six, ignores a failed copy and loads no
    // temperature range here. For the others the rules choose the width; Bits16WithBurstFirmware
    // means 16 bits only when Type0BurstFirmware is set, and 12 bits otherwise.
    if (CurrentLogger && CurrentLogger->IsFreezeVariant())
        CopyValidExtendeds(CurrentRecorder().RidImage, 150, 3, s.PressCoeffs);
    else if (rules.TempRange == TRangeWidth::Bits16 ||
             (rules.TempRange == TRangeWidth::Bits16WithBurstFirmware && CurrentRecorder().Type0BurstFirmware))
        LoadTempCalibRange16();
    else
        LoadTempCalibRange();

    // Both sets are copied before the range is loaded, because loadPressure evaluates PressCoeffs
    // at the raw limits.
    if (LoggerHasPressure[model]) {
        copySet(rec.PCalReg, s.PressCoeffs,
                QStringLiteral("The Pressure calibration constants") + corruptedInRid);
        copySet(rec.TiCalReg, s.PressTrefCoeffs, trefText);
        if (rules.PressureRange16)
            LoadPressureCalibRange16();
        else
            LoadPressureCalibRange();
    }

    switch (rules.CalibLayout) {
    case TCalibLayout::KvoConductivity:
        copySet(320, s.CondCoeffs, QStringLiteral("The Conductivity calibration constants") + corruptedInRid);
        copySet(380, s.CondTrefCoeffs, condTrefText);
        // With the old layout neither SalTrefCoeffs nor the range points are read, so no box
        // complains about points missing there.
        if (!oldLayout6()) {
            copySet(460, s.SalTrefCoeffs, condTrefText);
            checkRangePoints();
        }
        if (!oldLayout6() && firmware > 8)
            copyConductivityConstants();
        LoadCondCalibRange();
        break;
    case TCalibLayout::Tilt3D:
        // Z takes its sets from the model table's PCalReg and TiCalReg, X and Y from fixed
        // registers. Without AngleSets none of the six is read, and an X or Y pair that is found
        // spans 0..180.
        if (rules.AngleSets) {
            const auto angle = [](const char* axis) {
                return QStringLiteral("The ") + QLatin1String(axis) +
                       QStringLiteral("-angle calibration constants") + corruptedInRid;
            };
            const auto angleTref = [](const char* axis) {
                return QStringLiteral("The ") + QLatin1String(axis) +
                       QStringLiteral("-angle Temp. Ref. calib. constants") + corruptedInRid;
            };
            copySet(rec.PCalReg, s.ZAngleCoeffs, angle("Z"));
            copySet(rec.TiCalReg, s.ZAngleTrefCoeffs, angleTref("Z"));
            copySet(270, s.XAngleCoeffs, angle("X"));
            copySet(450, s.XAngleTrefCoeffs, angleTref("X"));
            copySet(210, s.YAngleCoeffs, angle("Y"));
            copySet(390, s.YAngleTrefCoeffs, angleTref("Y"));
        }
        LoadTiltXCalibRange();
        LoadTiltYCalibRange();
        LoadTiltZCalibRange();
        SetTiltRangeOrigins();
        break;
    case TCalibLayout::TiltXY:
        LoadTiltXCalibRange();
        LoadTiltYCalibRange();
        SetCompassRangeOrigins();
        break;
    case TCalibLayout::AccelerationMagnetic:
        LoadAccRangesFromRid();
        SetTiltRangeOrigins();
        LoadMagRangesFromRid();
        SetMagRangeOrigins();
        if (rules.OrsoltSets) {
            const QString orsoltText =
                QStringLiteral("The Orsolt U,V or W calibration constants") + corruptedInRid;
            // One box for the three sets: stop at the first that fails.
            if (!(copySet(690, s.OrsoltCoeffs1, orsoltText) && copySet(750, s.OrsoltCoeffs2, orsoltText)))
                break;
            copySet(810, s.OrsoltCoeffs3, orsoltText);
        }
        break;
    case TCalibLayout::InnerTemperature:
        copySet(rules.InnerTemperatureSetRegister, s.TiCoeffs, midCorruptedText, conversionError);
        LoadTiCalibRange();
        break;
    case TCalibLayout::InnerTemperatureDoubles: {
        // Only checked here: nothing of this model converts with these values yet.
        TCalibCoeffsD scratch{};
        if (!CopyValidDoubles(CurrentRecorder().RidImage, 345, 6, scratch)) {
            ++s.CorruptedConstantSets;
            box(midCorruptedText, conversionError);
        }
        LoadTiCalibRange();
        break;
    }
    case TCalibLayout::MoorlinConductivity:
        // The order matters twice: TiCoeffs must be in place before LoadTiCalibRange, and the
        // conductivity constants before LoadCondCalibRange16, which evaluates them with degree 11.
        copySet(rules.InnerTemperatureSetRegister, s.TiCoeffs, midCorruptedText, conversionError);
        LoadTiCalibRange();
        copyConductivityConstants();
        LoadCondCalibRange16();
        copySet(650, s.CondTrefCoeffs, condTrefText);
        copySet(710, s.SalTrefCoeffs, condTrefText);
        checkRangePoints();
        break;
    case TCalibLayout::Light:
        // Light reads its sets through PCalReg and TiCalReg, the same table fields the pressure
        // sets are read through, but into slots of its own.
        copySet(rec.PCalReg, s.LightCoeffs,
                QStringLiteral("The Light calibration constants") + corruptedInRid);
        copySet(rec.TiCalReg, s.LightTrefCoeffs, trefText);
        LoadLightCalibRange();
        break;
    case TCalibLayout::Basic:
        break;
    }

    // The results of these two copies are ignored, so an invalid set here neither shows a box nor
    // raises CorruptedConstantSets.
    if (rules.TicSetsInIdMemory) {
        CopyValidExtendeds(CurrentRecorder().RidImage, 850, 6, s.TticCoeffs);
        CopyValidExtendeds(CurrentRecorder().RidImage, 910, 6, s.PticCoeffs);
    }

    // Kept last, when the sets, ranges and flags of this load are settled.
    UpdateConstantSourceFlags();
}
