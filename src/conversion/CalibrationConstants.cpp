/*
 * Loads a logger's calibration coefficients from one of three recorder images into a pass's state
 * and derives the temperatures and texts that depend on them. The set loaders come down to
 * CopyValidExtendeds or CopyValidDoubles, which check bounds and values; single bytes and words go
 * through imageByte and imageWord. CheckCalibrationConstants drives a full load: layout rules and
 * the model table pick the registers, failed groups are shown and counted in
 * CorruptedConstantSets, and reference temperatures come last because they evaluate polynomials
 * loaded before. The report functions work on the same state, so they need a load first.
 */
#include "conversion/CalibrationConstants.h"

#include "conversion/ConversionSettings.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/ImageBytes.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "recorder/families/DecodingRules.h"
#include "recorder/Recorder.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

// Size of a value as stored in an image. sizeof(Extended) may be larger because of padding, so
// offsets must step by this constant.
constexpr size_t extendedSize = 10;
constexpr size_t doubleSize = 8;

const QString conversionErrorCaption = QStringLiteral("Conversion Error");
// Begins with a line break of its own, so the message builders append it directly to a finished
// sentence.
const QString restoreHint = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");

// What a decoded value is stored as: magnitudes no constant has are taken as 0.
Extended screened(Extended v) {
    // A NaN would fail both comparisons and pass through unchanged, so callers must sort out
    // non-numbers before calling this.
    const Extended a = std::fabs(v);
    return (a > 1e50L || a < 1e-50L) ? Extended(0) : v;
}

// The registers Offset .. Offset + byteCount - 1 all lie in the image (element 0 is no register).
bool setFits(std::span<const uint8_t> image, uint16_t offset, size_t byteCount) {
    // The end is exclusive: five 10-byte values at 360 occupy registers 360..409 and need an image
    // of at least 410 elements. The sum is formed in size_t, so a high 16-bit offset cannot wrap.
    return offset >= 1 && image.size() >= 1 && offset + byteCount <= image.size();
}

// A register that cannot be read counts as 0, so an empty image yields zeros instead of an error.
// ReadRangePoints relies on this to reach its defaults.
uint8_t imageByte(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}

// The two registers are named separately by the caller, low byte first: bytes 220 and 5 give 220 +
// 256 * 5 = 1500. The largest result is 65535, so the cast loses nothing.
uint16_t imageWord(std::span<const uint8_t> image, int lowReg, int highReg) {
    return static_cast<uint16_t>(imageByte(image, lowReg) + 256 * imageByte(image, highReg));
}

// Without a logger this is the value-initialized type, and currentFirmware gives 1, so the rules
// can still be looked up.
TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : TLoggerType{};
}

uint8_t currentFirmware() {
    return CurrentLogger ? CurrentLogger->Firmware : 1;
}

TDecodingRules currentRules() {
    return DecodingRulesOf(currentModel(), currentFirmware());
}

// Only models with an entry in the old-layout index have a flag; for the others the answer is
// false.
bool oldLayout(TLoggerType model) {
    const std::optional<int> index = OldRidLayoutIndex(model);
    return index && CurrentRecorder().OldRidLayoutFlags[static_cast<size_t>(*index)];
}

// A polynomial value that is not a number counts as out of every range.
bool within(Extended v, Extended low, Extended high) {
    return std::isfinite(v) && v >= low && v <= high;
}

// Element 0 of the reference set is a raw value, not a temperature; the temperature polynomial
// turns it into degrees. Both sets must be loaded before. A result outside 0..50, limits included,
// becomes 0.
Extended pressureReferenceTemperature(const TCalibCoeffs& tempSet, const TCalibConstants& s) {
    const Extended t = EvalCalibPolynomial(tempSet, 5, s.PressTrefCoeffs[0]);
    return within(t, 0, 50) ? t : Extended(0);
}

// Works like the pressure variant but accepts -5..100 and falls back to 27, so a failed reference
// cannot be told from a true 27 by the result.
Extended conductivityReferenceTemperature(const TCalibCoeffs& tempSet, const TCalibConstants& s) {
    const Extended t = EvalCalibPolynomial(tempSet, 5, s.CondTrefCoeffs[0]);
    return within(t, -5, 100) ? t : Extended(27);
}

QString temperatureText(Extended v) {
    return FloatToStrFixed(5, 2, v, u'.');
}

// Raises the count by one per reported group, however many sets of that group failed.
void reportCorrupted(TCalibSet set, uint8_t source, TCalibConstants& s) {
    const TCalibMessage m = CorruptedConstantsMessage(set, source);
    VornMessageBox(m.Text, m.Caption, MB_ICONERROR);
    ++s.CorruptedConstantSets;
}

// One set of Count values from Offset of the image into the slot; the slot is cleared first.
bool copySet(std::span<const uint8_t> image, uint16_t offset, uint16_t count, TCalibCoeffs& slot) {
    return CopyValidExtendeds(image, offset, count, slot);
}

} // namespace

// --- Sources -------------------------------------------------------------------------------

std::span<const uint8_t> CalibSourceImage(uint8_t Source) {
    switch (Source) {
    case CalibSourceMid:
        return CurrentRecorder().MidImage;
    case CalibSourceRid:
        return CurrentRecorder().RidImage;
    case CalibSourceRbd:
        return CurrentRecorder().RbdImage;
    default:
        return {};
    }
}

QString CalibSourceName(uint8_t Source) {
    switch (Source) {
    case CalibSourceMid:
        return QStringLiteral("MID");
    case CalibSourceRid:
        return QStringLiteral("RID");
    case CalibSourceRbd:
        return QStringLiteral("RBD");
    default:
        return {};
    }
}

// --- Copying sets --------------------------------------------------------------------------

bool CopyValidExtendeds(std::span<const uint8_t> Image, uint16_t Offset, uint16_t Count,
                        std::span<Extended> Dest) {
    // Clearing comes before the bounds test so that the early return also leaves zeros behind.
    std::fill(Dest.begin(), Dest.end(), Extended(0));
    if (Count > Dest.size() || !setFits(Image, Offset, Count * extendedSize))
        return false;
    bool ok = true;
    // A bad value does not end the loop: the good values after it are still stored, and the caller
    // gets a partly filled set together with false.
    for (size_t i = 0; i < Count; ++i) {
        const std::optional<Extended> v =
            DecodeExtended10(Image.subspan(Offset + i * extendedSize, extendedSize));
        if (v)
            Dest[i] = screened(*v);
        else
            ok = false; // not a number: stays 0
    }
    return ok;
}

bool CopyValidDoubles(std::span<const uint8_t> Image, uint16_t Offset, uint16_t Count,
                      std::span<double> Dest) {
    std::fill(Dest.begin(), Dest.end(), 0.0);
    if (Count > Dest.size() || !setFits(Image, Offset, Count * doubleSize))
        return false;
    bool ok = true;
    for (size_t i = 0; i < Count; ++i) {
        uint64_t bits = 0;
        // Builds the number from the highest byte down, so the result does not depend on the byte
        // order of the host. The test on b-- lets the body see 7 down to 0 without an unsigned
        // underflow. Bytes 00 00 00 00 00 00 F0 3F become 0x3FF0000000000000, which is 1.0.
        for (size_t b = doubleSize; b-- > 0;)
            bits = (bits << 8) | Image[Offset + i * doubleSize + b];
        const double v = std::bit_cast<double>(bits);
        if (std::isfinite(v))
            Dest[i] = static_cast<double>(screened(v));
        else
            ok = false;
    }
    return ok;
}

// Takes the last index, not a count: LastIndex 5 copies six values, or 60 bytes. The addition is
// done in int, so 255 gives 256 rather than 0. An unknown Source has an empty image, which fails
// and leaves Dest cleared.
bool CopyImageConstants(uint8_t Source, uint16_t Offset, uint8_t LastIndex, TCalibCoeffs& Dest) {
    return CopyValidExtendeds(CalibSourceImage(Source), Offset, static_cast<uint16_t>(LastIndex + 1), Dest);
}

// The old-layout flag is read from the current recorder and matters only for the UnlessOldLayout
// rule; the answer can therefore change with the recorder although Model and Firmware stay the
// same.
bool HasCondCircuitSetB(TLoggerType Model, uint8_t Firmware) {
    const TCondCircuitB circuitB = DecodingRulesOf(Model, Firmware).CondCircuitB;
    return circuitB == TCondCircuitB::Always ||
           (circuitB == TCondCircuitB::UnlessOldLayout && !oldLayout(Model));
}

// Twelve values fill registers 530..649. The whole CondCoeffs slot is cleared first, so anything
// an earlier set put there is lost even when this copy fails.
bool CopyConductivityConstants(std::span<const uint8_t> Image, TCalibConstants& State) {
    return CopyValidExtendeds(Image, 530, 12, State.CondCoeffs);
}

bool LoadCoeffSet(std::span<const uint8_t> Image, uint16_t Offset, TCalibCoeffs& Coeffs) {
    // The copy below clears only elements 1..5, the part it is given. Without this line c0 and the
    // elements past c5 would keep values of an earlier load.
    std::fill(Coeffs.begin(), Coeffs.end(), Extended(0));
    return CopyValidExtendeds(Image, Offset, 5, std::span<Extended>(Coeffs).subspan(1, 5));
}

// --- Range points and loaders ------------------------------------------------------------------

uint8_t ReadRangePoints(uint8_t Source, TCalibConstants& State) {
    const std::span<const uint8_t> image = CalibSourceImage(Source);
    auto& points = State.CalRangePoints;

    if (currentRules().RangePoints16) {
        constexpr int a = 841;
        constexpr int b = 845;
        const uint16_t upper1 = imageWord(image, a, a + 1);
        // Only the first word decides whether the stored points are used; the other three are
        // taken as they are. An unreadable image gives 0 here and so leads to the defaults.
        if (upper1 > 0) {
            points = {upper1, imageWord(image, a + 2, a + 3), imageWord(image, b, b + 1),
                      imageWord(image, b + 2, b + 3)};
            return Source;
        }
        points = {14200, 10200, 8300, 12800};
        return RangePointsDefaults;
    }

    // Two 12-bit values in three bytes: upper low byte, both high nibbles, lower low byte.
    auto unpack = [&](int reg, uint16_t& upper, uint16_t& lower) {
        // The low nibble belongs to the upper point and the high nibble to the lower one. Bytes
        // 220, 0x15, 244 give upper 5 * 256 + 220 = 1500 and lower 1 * 256 + 244 = 500.
        const uint8_t nibbles = imageByte(image, reg + 1);
        upper = static_cast<uint16_t>((nibbles & 15) * 256 + imageByte(image, reg));
        lower = static_cast<uint16_t>((nibbles >> 4) * 256 + imageByte(image, reg + 2));
    };
    // The conditions together demand lower strictly below upper, since a span of 0 is refused.
    // 1500 and 500 pass; the same numbers swapped fail, and so do the zeros of an empty image.
    auto plausible = [](int upper, int lower) {
        const int span = std::abs(upper - lower);
        return span > 0 && span < 4085 && lower > 10 && upper > 20 && lower < 4085 && upper <= 4095 &&
               lower <= upper;
    };
    uint16_t upper1 = 0, lower1 = 0, upper2 = 0, lower2 = 0;
    unpack(457, upper1, lower1);
    unpack(520, upper2, lower2);
    // The pairs stand or fall together: one implausible pair discards the other as well, so stored
    // points are never mixed with defaults.
    if (plausible(upper1, lower1) && plausible(upper2, lower2)) {
        points = {upper1, lower1, upper2, lower2};
        return Source;
    }
    points = {1500, 500, 3500, 2500};
    return RangePointsDefaults;
}

bool LoadMagneticCoeffSets(uint8_t Source, TCalibConstants& State) {
    const std::span<const uint8_t> image = CalibSourceImage(Source);
    // Each set takes 50 bytes, so the positions run back to back within each group of three:
    // 360..509 and 540..689. The raw reference words read below lie in the gap between the groups.
    constexpr std::array<uint16_t, 6> positions{360, 410, 460, 540, 590, 640};
    // Stopping at a failed set leaves the later sets, the reference temperatures and MagRefRaw
    // with what they held before the call.
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!LoadCoeffSet(image, positions[i], State.MagneticCoeffs[i]))
            return false;
    }
    State.MagRefTemps[0] = EvalCalibPolynomial(State.TempCoeffs, 5, imageWord(image, 512, 513));
    State.MagRefTemps[1] = EvalCalibPolynomial(State.TempCoeffs, 5, imageWord(image, 514, 515));
    State.MagRefRaw = imageWord(image, 510, 511);
    if (currentRules().OrsoltSets)
        State.MagRefTemps[2] = EvalCalibPolynomial(State.TempCoeffs, 5, imageWord(image, 537, 538));
    return true;
}

// Tries every set before reporting, so a single box lists all the failures while the counter rises
// once per set. If Ttic and Pt1000 fail, the text starts "The Ttic, Pt1000, calibration
// constants". Pt1000 goes into TempCoeffs and Paine into PressCoeffs, the slots the other loads
// use too.
bool LoadTicCalibration(std::span<const uint8_t> Image, const QString& FileKind, TCalibConstants& State) {
    const TDecodingRules rules = currentRules();
    const auto [tticReg, pticReg, tiReg] = rules.TicSetRegisters;

    struct Set {
        const char* name;
        uint16_t offset;
        uint16_t count;
        TCalibCoeffs* slot;
    };
    // The slot pointers refer into State, so the table is only valid while this call runs. The
    // fixed sets adjoin: Paine fills 250..339, T2ohm 340..379, P2volt 380..399 and Pt1000
    // 400..439.
    const Set sets[] = {
        {"Ttic", tticReg, 5, &State.TticCoeffs}, {"Ptic", pticReg, 5, &State.PticCoeffs},
        {"Ti", tiReg, 6, &State.TiCoeffs},       {"Paine", 250, 9, &State.PressCoeffs},
        {"T2ohm", 340, 4, &State.T2ohmCoeffs},   {"P2volt", 380, 2, &State.P2voltCoeffs},
        {"Pt1000", 400, 4, &State.TempCoeffs},
    };
    QString failed;
    for (const Set& set : sets) {
        if (!copySet(Image, set.offset, set.count, *set.slot)) {
            failed += QLatin1String(set.name) + QStringLiteral(", ");
            ++State.CorruptedConstantSets;
        }
    }
    // Applies only when the rules name a lowest serial number and the logger reaches it; otherwise
    // PcorCoeffs is left untouched. These two values are 8-byte doubles, unlike the sets above.
    if (rules.PcorMinSerial && CurrentLogger && CurrentLogger->SerialNumber >= *rules.PcorMinSerial) {
        if (!CopyValidDoubles(Image, 455, 2, State.PcorCoeffs)) {
            failed += QStringLiteral("Pcor, ");
            ++State.CorruptedConstantSets;
        }
    }
    if (failed.isEmpty())
        return true;
    VornMessageBox(QStringLiteral("The ") + failed + QStringLiteral("calibration constants") + u'\r' +
                       QStringLiteral("in the ") + FileKind + QStringLiteral(" file are corrupted"),
                   conversionErrorCaption, MB_ICONERROR);
    return false;
}

// Takes the register from the type table entry of the current model and reads two values. It
// builds its own box because the text names the file by FileKind, not by a source number.
bool LoadLcCalibration(std::span<const uint8_t> Image, const QString& FileKind, TCalibConstants& State) {
    // The sets "ZeroBin" and "MMLC" are not used by the conversion and so not read.
    if (copySet(Image, LoggerTypeTable[currentModel()].PCalReg, 2, State.LcccCoeffs))
        return true;
    ++State.CorruptedConstantSets;
    VornMessageBox(QStringLiteral("The LCCC, calibration constants") + u'\r' + QStringLiteral("in the ") +
                       FileKind + QStringLiteral(" file are corrupted"),
                   conversionErrorCaption, MB_ICONERROR);
    return false;
}

// A true result does not mean that the constants are good: most failed groups are only shown and
// counted, so callers must look at CorruptedConstantSets as well. Slots that the model's layout
// does not use are not touched.
bool CheckCalibrationConstants(TCalibConstants& State) {
    const uint8_t source = PassSettings().CalibSource;
    const std::span<const uint8_t> image = CalibSourceImage(source);
    if (image.empty() || !CurrentLogger)
        return false;
    const TLoggerType model = currentModel();
    const uint8_t firmware = currentFirmware();
    const TRec& rec = LoggerTypeTable[model];
    const TDecodingRules rules = DecodingRulesOf(model, firmware);
    const TCalibLayout layout = rules.CalibLayout;

    // A row fails when any of its sets failed; every set of the row is still loaded.
    auto row = [&](TCalibSet set, std::initializer_list<bool> results) {
        bool ok = true;
        for (bool r : results)
            ok = ok && r;
        if (!ok)
            reportCorrupted(set, source, State);
        return ok;
    };
    auto six = [&](uint16_t offset, TCalibCoeffs& slot) { return copySet(image, offset, 6, slot); };

    // Has to precede the reference temperatures at the end, most of which are evaluated with
    // TempCoeffs.
    row(TCalibSet::Temperature, {six(rec.TCalReg, State.TempCoeffs)});

    if (LoggerHasPressure[model]) {
        const bool p = six(rec.PCalReg, State.PressCoeffs);
        const bool tref = six(rec.TiCalReg, State.PressTrefCoeffs);
        row(TCalibSet::Pressure, {p, tref});
    }
    // Light uses the same two table registers as pressure, but its own slots.
    if (layout == TCalibLayout::Light) {
        const bool l = six(rec.PCalReg, State.LightCoeffs);
        const bool tref = six(rec.TiCalReg, State.LightTrefCoeffs);
        row(TCalibSet::Light, {l, tref});
    }
    if (layout == TCalibLayout::KvoConductivity) {
        const bool c = six(320, State.CondCoeffs);
        const bool tref = six(CondCircuitARegister, State.CondTrefCoeffs);
        row(TCalibSet::Salinity, {c, tref});
    }
    // With the old layout the load stops at set A, and CalRangePoints and SalTrefCoeffs keep their
    // earlier contents.
    if (layout == TCalibLayout::KvoConductivity && !oldLayout(model)) {
        ReadRangePoints(source, State);
        if (HasCondCircuitSetB(model, firmware)) {
            const bool sal = six(CondCircuitBRegister, State.SalTrefCoeffs);
            // Replaces the six values loaded from 320 above, because both copies go into
            // CondCoeffs.
            const bool cond = CopyConductivityConstants(image, State);
            row(TCalibSet::SalinityTref, {sal, cond});
        }
    }
    if (rules.AngleSets) {
        const bool z = six(rec.PCalReg, State.ZAngleCoeffs);
        const bool zt = six(rec.TiCalReg, State.ZAngleTrefCoeffs);
        row(TCalibSet::ZAngle, {z, zt});
        const bool x = six(270, State.XAngleCoeffs);
        const bool xt = six(450, State.XAngleTrefCoeffs);
        // For the MID image a bad X pair leaves the Y sets unread and the reference temperatures
        // below uncomputed. With the other sources the load carries on.
        if (!row(TCalibSet::XAngle, {x, xt}) && source == CalibSourceMid)
            return false;
        const bool y = six(210, State.YAngleCoeffs);
        const bool yt = six(390, State.YAngleTrefCoeffs);
        row(TCalibSet::YAngle, {y, yt});
    }
    if (layout == TCalibLayout::MoorlinConductivity) {
        row(TCalibSet::General, {six(rules.InnerTemperatureSetRegister, State.TiCoeffs)});
        row(TCalibSet::Conductivity, {CopyConductivityConstants(image, State)});
        // This set and the next share one message kind, so if both fail the same box appears twice
        // and two are counted.
        row(TCalibSet::ConductivityTref, {six(650, State.CondTrefCoeffs)});
        row(TCalibSet::ConductivityTref, {six(710, State.SalTrefCoeffs)});
        ReadRangePoints(source, State);
    }
    if (layout == TCalibLayout::InnerTemperature)
        row(TCalibSet::General, {six(rules.InnerTemperatureSetRegister, State.TiCoeffs)});
    if (rules.OrsoltSets) {
        const bool u = six(690, State.OrsoltCoeffs1);
        const bool v = six(750, State.OrsoltCoeffs2);
        const bool w = six(810, State.OrsoltCoeffs3);
        row(TCalibSet::Orsolt, {u, v, w});
    }

    // These two copies are outside the row reporting: a value that fails becomes 0 without a box
    // or a count.
    if (rules.TicSetsInIdMemory) {
        CopyImageConstants(source, 850, 5, State.TticCoeffs);
        CopyImageConstants(source, 910, 5, State.PticCoeffs);
    }
    // Computed only now because TiCoeffs, which some models use here, is loaded after the pressure
    // sets.
    if (LoggerHasPressure[model]) {
        State.ReferenceTemperature = pressureReferenceTemperature(
            rules.PressureTrefFromInnerSet ? State.TiCoeffs : State.TempCoeffs, State);
    }
    if (layout == TCalibLayout::Light) {
        // The light conversion works on LightCoeffs and LightTrefCoeffs themselves.
        const Extended t = EvalCalibPolynomial(State.TempCoeffs, 5, State.LightTrefCoeffs[0]);
        State.ReferenceTemperature = within(t, 0, 50) ? t : Extended(0);
    }
    if (layout == TCalibLayout::KvoConductivity)
        State.CondReferenceTemperature = conductivityReferenceTemperature(State.TempCoeffs, State);
    if (layout == TCalibLayout::MoorlinConductivity)
        State.CondReferenceTemperature = conductivityReferenceTemperature(State.TiCoeffs, State);
    // Stored in the order X, Y, Z, which ReadCalibPointText relies on for its Index. Unlike the
    // other reference temperatures, these are not limited to a range.
    if (rules.AngleSets) {
        // The tilt conversion works on the Z sets themselves.
        State.AngleRefTemps[0] = EvalCalibPolynomial(State.TempCoeffs, 5, State.XAngleTrefCoeffs[0]);
        State.AngleRefTemps[1] = EvalCalibPolynomial(State.TempCoeffs, 5, State.YAngleTrefCoeffs[0]);
        State.AngleRefTemps[2] = EvalCalibPolynomial(State.TempCoeffs, 5, State.ZAngleTrefCoeffs[0]);
    }
    return true;
}

// --- Messages --------------------------------------------------------------------------------

TCalibMessage CorruptedConstantsMessage(TCalibSet Set, uint8_t Source) {
    const QString name = CalibSourceName(Source);
    const bool rbd = Source == CalibSourceRbd;
    const QString errorIn = QStringLiteral("Error in ") + name;
    const QString erronousRbd = QStringLiteral("The calibration constants in the RBD file\rare erronous.");
    // The texts that name the file drop the restore hint for the backup image itself.
    auto inFile = [&](const QString& what) {
        return TCalibMessage{conversionErrorCaption, what + QStringLiteral(" in the ") + name +
                                                         QStringLiteral(" file are corrupted") +
                                                         (rbd ? QString() : restoreHint)};
    };
    auto orTref = [&](const QString& what) {
        return TCalibMessage{
            errorIn, QStringLiteral("The ") + what +
                         QStringLiteral(" or Temp.Ref. calibration constants are corrupted") + restoreHint};
    };
    auto rbdForm = [&](const QString& what) {
        return TCalibMessage{conversionErrorCaption, QStringLiteral("The ") + what +
                                                         QStringLiteral(" calibration constants in the RBD "
                                                                        "file\rare erronous.") +
                                                         restoreHint};
    };

    switch (Set) {
    case TCalibSet::Temperature:
        if (Source == CalibSourceRid)
            return {conversionErrorCaption,
                    QStringLiteral("The calibration constants in the RID file\rare erronous.") + restoreHint};
        if (rbd)
            return {conversionErrorCaption, erronousRbd};
        return inFile(QStringLiteral("The temperature calibration constants"));
    case TCalibSet::General:
        return inFile(QStringLiteral("The calibration constants"));
    case TCalibSet::Pressure:
        return rbd ? rbdForm(QStringLiteral("Pressure")) : orTref(QStringLiteral("Pressure"));
    case TCalibSet::Light:
        return rbd ? rbdForm(QStringLiteral("Light")) : orTref(QStringLiteral("Light"));
    case TCalibSet::Salinity:
        if (rbd)
            return {conversionErrorCaption, erronousRbd};
        return {errorIn, QStringLiteral("The Salinity or temp.Ref. calibration constants are corrupted") +
                             restoreHint};
    case TCalibSet::SalinityTref:
        return {errorIn,
                QStringLiteral("The Salinity or Salinity-Temp.Ref. calibration constants are corrupted") +
                    restoreHint};
    case TCalibSet::ZAngle:
        return orTref(QStringLiteral("Z-angle"));
    case TCalibSet::XAngle:
        return orTref(QStringLiteral("X-angle"));
    case TCalibSet::YAngle:
        return orTref(QStringLiteral("Y-angle"));
    case TCalibSet::Conductivity:
        return inFile(QStringLiteral("The Conductivity calibration constants"));
    case TCalibSet::ConductivityTref:
        return inFile(QStringLiteral("The Conductivity Temp. Ref. calib. constants"));
    case TCalibSet::Orsolt:
        return inFile(QStringLiteral("The Orsolt calibration constants"));
    }
    // Reached only for a value outside the enumeration; caption and text are then empty.
    return {};
}

// --- Report texts ------------------------------------------------------------------------------

namespace {
// Uses the same limits as pressureReferenceTemperature but keeps the failure visible: the text
// tells an out-of-range result from a true 0, while the stored temperature is 0 in both cases.
void trefText(const TCalibCoeffs& tempSet, TCalibConstants& state, QString& text) {
    const Extended t = EvalCalibPolynomial(tempSet, 5, state.PressTrefCoeffs[0]);
    if (within(t, 0, 50)) {
        state.ReferenceTemperature = t;
        text = temperatureText(t);
    } else {
        state.ReferenceTemperature = 0;
        text = QStringLiteral("Error: (Tref<0) or (Tref>50)");
    }
}
} // namespace

void ReadTrefText(TCalibConstants& State, QString& Text) {
    trefText(State.TempCoeffs, State, Text);
}

void ReadTrefTiText(TCalibConstants& State, QString& Text) {
    trefText(State.TiCoeffs, State, Text);
}

// Recomputes and stores the temperature, so State changes although the caller asks for a text. The
// fallback is printed like a measured value, as 27.00, with no error text.
void ReadReferenceTempText(TCalibConstants& State, QString& Text) {
    State.CondReferenceTemperature = conductivityReferenceTemperature(
        currentRules().CondTrefTextFromInnerSet ? State.TiCoeffs : State.TempCoeffs, State);
    Text = temperatureText(State.CondReferenceTemperature);
}

// The range test also keeps Index 0 from wrapping to a huge subscript in Index - 1u. It only
// prints what CheckCalibrationConstants stored.
void ReadCalibPointText(const TCalibConstants& State, uint8_t Index, QString& Text) {
    Text = (Index >= 1 && Index <= 3) ? temperatureText(State.AngleRefTemps[Index - 1u]) : QString();
}

// --- Calibration ranges ----------------------------------------------------------------------

// --- Estimation line ---------------------------------------------------------------------------

std::optional<TLinearLine> FitEstimationLine(uint16_t BinMin, Extended ValueAtMin, uint16_t BinMax,
                                             Extended ValueAtMax, const TCalibCoeffs& Coeffs) {
    // The sum can reach 131070 and is therefore formed in 32 bits; the mean always fits 16 bits
    // again. Ends 100 and 201 give 301 / 2 = 150.
    const uint16_t mid = static_cast<uint16_t>((uint32_t{BinMin} + BinMax) / 2);
    const std::array<Extended, 3> x{Extended(BinMin), Extended(mid), Extended(BinMax)};
    // The ends use the values stored with the range, and only the middle point comes from the
    // polynomial, which pulls the line towards the curve between them.
    const std::array<Extended, 3> y{ValueAtMin, EvalCalibPolynomial(Coeffs, 5, mid), ValueAtMax};
    TLinearLine line;
    if (!FitLineThreePoints(x, y, line.Intercept, line.Slope))
        return std::nullopt;
    // A NaN or infinity among the y values can carry through the fit into the line, so the result
    // is tested too and not just the fit's own return value.
    if (!std::isfinite(line.Intercept) || !std::isfinite(line.Slope))
        return std::nullopt;
    return line;
}
