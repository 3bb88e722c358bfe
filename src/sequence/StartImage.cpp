/*
 * Turns the program-wide sequence definition, with the current logger's model and firmware, into
 * register bytes of an image the caller passes in. BuildSettingsImage writes general bytes, hands
 * over to the seven-record or the two-record interval builder and last to a model's extra block.
 * Later steps overwrite registers of earlier ones, so their order matters. The family's rules from
 * layoutOf and the firmware levels A, B and C choose the encoding along the way. The delay
 * encoders are called on their own and fill registers 61-65, which BuildSettingsImage also writes,
 * so they have to come after it.
 */
#include "sequence/StartImage.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "recorder/IdDecoding.h"
#include "platform/FileAccess.h"
#include "core/ImageBytes.h"
#include "core/LoggerGroup.h"
#include "core/SequenceServices.h"
#include "operations/Connect.h"
#include "operations/SettingsTools.h"
#include "platform/AppPaths.h"
#include "recorder/families/Family.h"
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace {

// clang-format off
#include "sequence/HeartSamplingTables.inc"
#include "recorder/Recorder.h"
// clang-format on

void put(std::span<uint8_t> image, int reg, int value) {
    // Register 0 is skipped as well as registers past the end, so a model table entry of 0 means
    // no write. Only the low byte is kept: 300 is stored as 44.
    if (reg >= 1 && static_cast<std::size_t>(reg) < image.size())
        image[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(value & 0xFF);
}

// A register that ImageByte has no value for reads as 0.
int get(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}

// Without a logger this model stands in, and firmware() answers 1, so that a layout can still be
// looked up.
TLoggerType model() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : MoorlinMiniNr;
}

uint8_t firmware() {
    return CurrentLogger ? CurrentLogger->Firmware : 1;
}

// The model's entry of OldRidLayoutFlags, false for models without one.
bool oldLayout(const TRecorder& Recorder, TLoggerType m) {
    const auto index = OldRidLayoutIndex(m);
    return index && Recorder.OldRidLayoutFlags[static_cast<std::size_t>(*index)];
}

// The one place where family, firmware and the recorder's old-layout flag are combined; the
// builders and CurrentSettingsImageLayout get their rules here and so cannot disagree for the same
// recorder.
TSettingsImageLayout layoutOf(const TRecorder& Recorder, TLoggerType m, uint8_t fw) {
    return FamilyOf(m).SettingsImage(m, fw, oldLayout(Recorder, m));
}

// Time unit bits of an interval record's flag.
int timeUnitFlag(uint16_t h, uint16_t m, uint16_t s, bool levelA) {
    // Seconds win alone: 0:01:30 gives 1, not 3. From level A on the record holds a total in
    // minutes, so hours raise the minute bit: 1:30:00 gives 2 at level A and 6 below it.
    if (s > 0)
        return 1;
    int flag = 0;
    if (m > 0)
        flag |= 2;
    if (h > 0)
        flag |= levelA ? 2 : 4;
    return flag;
}

// Offsets 1-4 of the record at base.
void putTimeBytes(std::span<uint8_t> image, int base, const TFirmwareLevels& lv, bool heart, bool single,
                  uint16_t h, uint16_t mi, uint16_t s, uint16_t secondary, bool secondaryInTime) {
    const unsigned total = static_cast<unsigned>(h) * 60u + mi;
    // C is tested before A, so firmware that has both levels takes the C form. With 1:30:00, C and
    // A store the total of 90 minutes as 90, 0, low byte first, while the oldest form keeps hours
    // and minutes apart.
    if (lv.C) {
        if (h != 0 || mi != 0) {
            put(image, base + 1, total & 0xFF);
            put(image, base + 2, (total >> 8) & 0xFF);
        } else {
            // An interval without hours and minutes puts its seconds where the minutes would be;
            // the flag of 1 from timeUnitFlag tells the two readings apart.
            put(image, base + 1, s);
            put(image, base + 2, 0);
        }
        // The C form has a fixed place for the secondary value in offset 4, so secondaryInTime
        // plays no part here.
        put(image, base + 3, (single || heart) ? 33 : 0);
        put(image, base + 4, secondary);
    } else if (lv.A) {
        put(image, base + 1, total & 0xFF);
        put(image, base + 2, (total >> 8) & 0xFF);
        // The secondary value shares the time bytes in the older forms, at offset 3 for level A
        // and offset 2 below it; when it does not belong there the byte is written as 0.
        put(image, base + 3, secondaryInTime ? secondary : 0);
        put(image, base + 4, s);
    } else {
        put(image, base + 1, h);
        put(image, base + 2, secondaryInTime ? secondary : 0);
        put(image, base + 3, mi);
        put(image, base + 4, s);
    }
}

// Used for a single interval only. Records of multiple intervals take the blink choice from the
// interval itself.
bool blinkChosen(TBlinkOption option) {
    const TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    switch (option) {
    case TBlinkOption::RfBlink:
        return o.RfBlink;
    case TBlinkOption::VriskBlink:
        return o.VriskBlink;
    case TBlinkOption::FumaroBlink:
        return NmsDefinition().FumaroOptions.Blink != 0;
    case TBlinkOption::HeartBlink:
        return o.HeartBlink;
    case TBlinkOption::None:
        break;
    }
    return false;
}

// The three rates share the two bits 16 and 32, with 48 meaning both, so they cannot be combined.
// The lowest chosen rate wins: 5 and 15 together give 16.
int burstBits(bool b5, bool b10, bool b15) {
    if (b5)
        return 16;
    if (b10)
        return 32;
    if (b15)
        return 48;
    return 0;
}

// Runs after the interval records and replaces what they put in registers 59 and 60; with Kept,
// those earlier bytes stand.
void putOptionBytes(std::span<uint8_t> image, const TSettingsImageLayout& layout) {
    const TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    switch (layout.OptionBytes) {
    case TOptionBytes::LogicLevel: {
        const int own = layout.LogicLevelRegister;
        const int32_t divisor = SequenceServices().LogicLevelFactor();
        // With level 500, factor 50 and offset 10 the value is 500 * 100 / 50 + 10 = 1010, stored
        // high byte first as 3 and 242. The test for a positive factor also keeps the division
        // from meeting 0. MdtLogicLevelDm turns the value back for the report.
        if (o.LogicLevelOn && divisor > 0) {
            // In 32 bits, clamped: a level that does not fit 16 bits programs the top.
            int64_t v = static_cast<int64_t>(o.LogicLevel) * 100 / divisor + o.LogicLevelOffset;
            v = std::clamp<int64_t>(v, 0, 65535);
            put(image, 59, static_cast<int>(v >> 8));
            put(image, 60, static_cast<int>(v & 0xFF));
        } else {
            if (o.LogicLevelOn)
                EventLog::Write(QStringLiteral("Logic level factor %1: factory level kept").arg(divisor));
            // The factory level is copied from the recorder's own two registers, so the image must
            // already hold them. Register 32 is cleared when the option is off, but keeps its
            // value when the option is on and the factor was refused.
            put(image, 59, get(image, own));
            put(image, 60, get(image, own + 1));
            if (!o.LogicLevelOn)
                put(image, 32, 0);
        }
        break;
    }
    case TOptionBytes::Fixed:
        put(image, 59, layout.Option59);
        put(image, 60, layout.Option60);
        break;
    case TOptionBytes::SonicSetting:
        put(image, 59, 0);
        put(image, 60, o.SonicSetting);
        break;
    case TOptionBytes::RfSlot:
        put(image, 59, 20);
        put(image, 60, o.RfSlot);
        break;
    case TOptionBytes::Kept:
        break;
    }
}

void putHeartParameters(std::span<uint8_t> image, THeartSamplingTable table) {
    if (table == THeartSamplingTable::None)
        return;
    int row = NmsDefinition().NmsOptionFlags.HeartSampling;
    // HeartSamplingRow would clamp a row of 12 to 10. Checking first makes such a row 1 instead,
    // and leaves a trace in the event log.
    if (row < 1 || row > 10) {
        EventLog::Write(QStringLiteral("Heart rate sampling %1 read as 1").arg(row));
        row = 1;
    }
    // The row's 29 bytes fill registers 201-229.
    const auto& bytes = HeartSamplingRow(table == THeartSamplingTable::Newer, row);
    for (int i = 0; i < 29; ++i)
        put(image, 201 + i, bytes[static_cast<std::size_t>(i)]);
}

int yearByte(int year) {
    return year > 2000 ? year - 2000 : year;
}

// Registers 18-23 from the reference time; Second is 0 for a synchronised start.
void putReference(std::span<uint8_t> image, TDateTime r, bool withSecond) {
    // MdtProgrammingTime reads these six registers back for the report, so the order of day,
    // month, year, second, minute and hour has to stay the same in both.
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(r, y, mo, d, h, mi, s, ms);
    put(image, 18, d);
    put(image, 19, mo);
    put(image, 20, yearByte(y));
    put(image, 21, withSecond ? s : 0);
    put(image, 22, mi);
    put(image, 23, h);
}

// The absolute start: 24-28 as plain numbers, 61-65 as BCD (61 by the caller's year byte).
void putAbsoluteStart(std::span<uint8_t> image, TDateTime start, uint8_t yearBcd) {
    // The year byte comes from the caller because some layouts want a code there instead of the
    // year. The other BCD bytes and the plain numbers come from the same decoded time.
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(start, y, mo, d, h, mi, s, ms);
    put(image, 61, yearBcd);
    put(image, 62, IntToBcd(static_cast<uint16_t>(mo)));
    put(image, 63, IntToBcd(static_cast<uint16_t>(d)));
    put(image, 64, IntToBcd(static_cast<uint16_t>(h)));
    put(image, 65, IntToBcd(static_cast<uint16_t>(mi)));
    put(image, 24, yearByte(y));
    put(image, 25, mo);
    put(image, 26, d);
    put(image, 27, h);
    put(image, 28, mi);
}

constexpr int64_t kMsPerDay = 86400000;

// The milliseconds are converted before the division; dividing as integers would turn any shift
// shorter than a day into 0.
TDateTime addMs(TDateTime t, int64_t ms) {
    return t + static_cast<TDateTime>(ms) / kMsPerDay;
}

// D = Start - (Now + margin), split in whole parts.
struct TSplitDelay {
    int64_t Ms = 0;
    int64_t H = 0; // days x 24 + hours
    int M = 0;
    int S = 0;
    int T = 0; // thousandths
};

TSplitDelay splitDelay(TDateTime start, TDateTime now, uint8_t margin) {
    TSplitDelay d;
    // Rounding to whole milliseconds first keeps the error of the day fraction from dropping a
    // second. A start 1:02:35.250 ahead with a margin of 5 gives Ms 3750250, hence H 1, M 2, S 30
    // and T 250.
    d.Ms = std::llround((start - now) * kMsPerDay) - static_cast<int64_t>(margin) * 1000;
    if (d.Ms < 0)
        return d;
    d.T = static_cast<int>(d.Ms % 1000);
    const int64_t secs = d.Ms / 1000;
    d.S = static_cast<int>(secs % 60);
    d.M = static_cast<int>((secs / 60) % 60);
    d.H = secs / 3600;
    return d;
}

// Two minutes as a fraction of a day, 2 / 1440, to compare with Start - Now directly.
constexpr TDateTime kTwoMinutes = 0.001388889;

} // namespace

// Rows count from 1, and a row outside 1-10 is clamped to the nearest one. The reference points
// into the file's own table, so it stays valid after the call.
const std::array<uint8_t, 29>& HeartSamplingRow(bool Newer, int Row) {
    const std::size_t i = static_cast<std::size_t>(std::clamp(Row, 1, 10) - 1);
    return Newer ? kHeartNewer[i] : kHeartOlder[i];
}

// Each level is judged against its own minimum for the model, so one level does not imply another
// here.
TFirmwareLevels FirmwareLevels(TLoggerType Model, uint8_t Firmware) {
    return TFirmwareLevels{FirmwareAtLeast(Firmware, LoggerFirmwareMinA[Model]),
                           FirmwareAtLeast(Firmware, LoggerFirmwareMinB[Model]),
                           FirmwareAtLeast(Firmware, LoggerFirmwareMinC[Model])};
}

TFirmwareLevels CurrentFirmwareLevels() {
    if (!CurrentLogger)
        return {};
    return FirmwareLevels(CurrentLogger->GetLoggerType(), CurrentLogger->Firmware);
}

// Goes by the current recorder, whereas the builders go by the recorder they are given.
TSettingsImageLayout CurrentSettingsImageLayout() {
    return layoutOf(CurrentRecorder(), model(), firmware());
}

// False without a logger as well.
bool UsesSynchronizedStart() {
    return CurrentLogger && !LoggerDelaySeconds(CurrentLogger->GetLoggerType(), CurrentLogger->Firmware);
}

// Does nothing without a logger. The image should already hold the recorder's own registers,
// because some steps copy from it or leave bytes as they are.
void BuildSettingsImage(const TRecorder& Recorder, std::span<uint8_t> Image, uint16_t NewSequenceNumber,
                        std::span<const uint8_t> ArgosOrbital) {
    if (!CurrentLogger)
        return;
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    const TRec& rec = LoggerTypeTable[m];
    const TSettingsImageLayout layout = layoutOf(Recorder, m, fw);
    // Low byte first: sequence 300 is stored as 44 in register 43 and 1 in register 44.
    put(Image, 43, NewSequenceNumber & 0xFF);
    put(Image, 44, NewSequenceNumber >> 8);
    put(Image, 45, 0);
    put(Image, 47, 0);
    put(Image, 48, 0);
    // A value in the layout takes precedence over the model table's default.
    put(Image, 49, layout.Reg49.value_or(rec.Reg49Value));
    put(Image, 50, layout.Reg50.value_or(rec.Reg50Value));
    if (layout.ClearReg51)
        put(Image, 51, 0);
    // The register numbers come from the model table, and put ignores an entry of 0.
    put(Image, rec.FlagReg, 0);
    put(Image, rec.StartReg, rec.StartValue);
    put(Image, 57, 0);
    put(Image, 58, 0);
    put(Image, 39, 0);
    put(Image, 56, layout.Reg56);
    // Registers 61-65 get the single interval as hours and minutes, with 6 marking both units. A
    // delay encoder replaces them when it succeeds.
    put(Image, 61, 6);
    put(Image, 62, NmsDefinition().NmsSingleInterval.Hours);
    put(Image, 63, 0);
    put(Image, 64, NmsDefinition().NmsSingleInterval.Minutes);
    put(Image, 65, 0);
    if (LoggerMoorlinLayout[m])
        BuildTwoIntervalSettings(Image);
    else
        BuildIntervalSettings(Recorder, Image);
    // Comes last because the VriskTx block writes registers 59 and 60, which the interval builders
    // have filled by now.
    switch (layout.ExtraBlock) {
    case TExtraSettingsBlock::Argos:
        BuildArgosSettings(Image, ArgosOrbital);
        break;
    case TExtraSettingsBlock::VriskTx:
        BuildVriskTxSettings(Image);
        break;
    case TExtraSettingsBlock::None:
        break;
    }
}

// Fills seven interval records and the fourteen steps that order them, then the option and heart
// sampling bytes. Flag bits have different meanings between layouts, 128 for instance serving
// blinking as well as a GPS choice, so a new option has to be checked against the others of its
// layout.
void BuildIntervalSettings(const TRecorder& Recorder, std::span<uint8_t> Image) {
    if (!CurrentLogger)
        return;
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    const TFirmwareLevels lv = FirmwareLevels(m, fw);
    const TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    const TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
    const bool icf = HasIntervalChannelFlags();
    const TSettingsImageLayout layout = layoutOf(Recorder, m, fw);
    const bool heart = layout.HeartFlags;

    // This changes the shared definition and not just the image, so code that reads Secondary
    // later sees 0 even if the image was only a copy.
    if (layout.ClearsSecondary)
        NmsDefinition().NmsSingleInterval.Secondary = 0;
    for (int r = 51; r <= 54; ++r)
        put(Image, r, 0);
    // The board byte is a first value for register 60: the GPS filter below, and putOptionBytes at
    // the end, may replace it.
    put(Image, 60, Recorder.Type2NewBoard ? 1 : 0);
    if (layout.GpsRecords) {
        put(Image, 59, g.GoodRule);
        put(Image, 60, g.DigitalFilter);
    }

    if (!NmsDefinition().NmsMultiInterval) {
        const TNmsSingleInterval& si = NmsDefinition().NmsSingleInterval;
        int flag = timeUnitFlag(si.Hours, si.Minutes, si.Seconds, lv.A);
        if (layout.GpsRecords) {
            if (g.GpsPrimary)
                flag |= 8;
            // DoStdi of 1 sets 16 and 128, together 144; a higher value sets 16 alone.
            if (g.DoStdi > 0)
                flag |= 16 | (g.DoStdi == 1 ? 128 : 0);
            if (g.AfterGood == 1)
                flag |= 64;
            if (g.AfterGood == 2)
                flag |= 32;
            PutGpsSettingsSingle(Image);
        }
        // Primary 1 gives 8. Primary 2 gives 24, but just 8 at level C, where 16 is left to other
        // options.
        if (icf && si.Primary > 0) {
            flag |= 8;
            if (si.Primary == 2 && !lv.C)
                flag |= 16;
        }
        if (lv.B && blinkChosen(layout.Blink))
            flag |= 128;
        if (heart) {
            if (o.HeartSaveBuffer)
                flag |= 16;
            if (layout.HeartRfFlag && o.HeartRf)
                flag |= 32;
            if (o.ExtraMeasurements)
                flag |= 64;
        }
        // The layout supplies the bit, and a layout with 0 there leaves the flag unchanged.
        if (o.TiltOptionA)
            flag |= layout.UnfilteredAccBit;
        if (o.TiltOptionB)
            flag |= layout.TiltBurstBit;
        if (layout.BurstRates) {
            flag |= burstBits(o.Burst5, o.Burst10, o.Burst15);
            if (o.BurstBlink)
                flag |= 128;
        }
        // Wider than the rule for multiple intervals, which with channel flags also asks for a
        // primary channel in that interval.
        const bool secondaryInTime = layout.SecondaryInSingleTime || icf;
        // The seven records get the same interval, so whichever one a step names, the timing is
        // equal. The count is 255 in both bytes, that is 65535.
        for (int k = 1; k <= 7; ++k) {
            const int base = IntervalFlagRegister(k);
            put(Image, base, flag);
            putTimeBytes(Image, base, lv, heart, true, si.Hours, si.Minutes, si.Seconds, si.Secondary,
                         secondaryInTime);
            put(Image, base + 5, 255);
            put(Image, base + 6, 255);
        }
        for (int r = 115; r <= 128; ++r)
            put(Image, r, 1);
    } else {
        for (int k = 1; k <= 7; ++k) {
            const std::size_t i = static_cast<std::size_t>(k - 1);
            const TNmsIntervalType& iv = NmsDefinition().NmsIntervals[i];
            const uint16_t primary = NmsDefinition().NmsIntervalPrimary[i];
            int flag = timeUnitFlag(iv.Hours, iv.Minutes, iv.Seconds, lv.A);
            // The two branches set different bits for the same definition. In the C branch the
            // GPS, acceleration and tilt choices are not encoded.
            if (lv.C) {
                if (icf && primary > 0)
                    flag |= 8;
                if (lv.B && iv.Blink)
                    flag |= 128;
                if (heart) {
                    if (iv.SaveBuffer)
                        flag |= 16;
                    if (o.ExtraMeasurements)
                        flag |= 64;
                }
                if (layout.HeartRfFlag && (o.HeartRf || iv.Rf))
                    flag |= 32;
                if (layout.BurstRates)
                    flag |= burstBits(iv.Burst5, iv.Burst10, iv.Burst15);
            } else {
                if (layout.GpsRecords) {
                    if (g.MgpsPrimary[i])
                        flag |= 8;
                    if (g.MgpsStdi[i] > 0)
                        flag |= 16 | (g.MgpsStdi[i] == 1 ? 128 : 0);
                    if (g.MgpsAfterGood[i] == 1)
                        flag |= 64;
                    if (g.MgpsAfterGood[i] == 2)
                        flag |= 32;
                }
                // Here Primary 2 gives 24, as for a single interval below level C.
                if (icf) {
                    if (primary > 0)
                        flag |= 8;
                    if (primary == 2)
                        flag |= 16;
                }
                if (lv.B && iv.Blink)
                    flag |= 128;
                if (iv.UnfilteredAcc)
                    flag |= layout.UnfilteredAccBit;
                // The layout accepts one burst rate for tilt. The other rate leaves the bit clear
                // even if the interval has it chosen.
                if ((layout.TiltBurst == TTiltBurst::Burst5 && iv.Burst5) ||
                    (layout.TiltBurst == TTiltBurst::Burst10 && iv.Burst10))
                    flag |= layout.TiltBurstBit;
            }
            const bool secondaryInTime = layout.GpsRecords || (icf && primary > 0);
            const int base = IntervalFlagRegister(k);
            put(Image, base, flag);
            putTimeBytes(Image, base, lv, heart, false, iv.Hours, iv.Minutes, iv.Seconds, iv.Secondary,
                         secondaryInTime);
            // The repeat count is stored low byte first: 1000 becomes 232 and 3.
            put(Image, base + 5, iv.Count & 0xFF);
            put(Image, base + 6, iv.Count >> 8);
        }
        if (layout.GpsRecords)
            PutGpsSettingsMulti(Image);
        // Steps 1-14 go to registers 115-128, each holding the number of the interval to run.
        for (int k = 0; k < 14; ++k)
            put(Image, 115 + k, NmsDefinition().NmsIntervalSequence[static_cast<std::size_t>(k)]);
    }
    // Must follow the records and the GPS bytes, since it may take over registers 59 and 60.
    putOptionBytes(Image, layout);
    putHeartParameters(Image, layout.HeartSampling);
}

// Used for models with the Moorlin layout, which have two records instead of seven. They keep
// hours and minutes apart at any firmware level, so FirmwareLevels is not asked.
void BuildTwoIntervalSettings(std::span<uint8_t> Image) {
    put(Image, 51, 0);
    put(Image, 52, 2);
    put(Image, 55, 16);
    put(Image, 59, 0);
    put(Image, 60, 3);
    uint16_t h1, m1, s1, n1, h2, m2, s2, n2;
    if (NmsDefinition().NmsMultiInterval) {
        const TNmsTwoIntervals& t = NmsDefinition().NmsTwoIntervals;
        h1 = t.H1, m1 = t.M1, s1 = t.S1, n1 = t.N1, h2 = t.H2, m2 = t.M2, s2 = t.S2, n2 = t.N2;
    } else {
        // A single interval is written into both records, so the recorder keeps the same pace when
        // it changes from one to the other. The counts then come from the template.
        const TNmsSingleInterval& si = NmsDefinition().NmsSingleInterval;
        h1 = h2 = si.Hours;
        m1 = m2 = si.Minutes;
        s1 = s2 = si.Seconds;
        n1 = NmsDefinition().NmsTemplate.N1;
        n2 = NmsDefinition().NmsTemplate.N2;
    }
    auto record = [&](int base, uint16_t h, uint16_t mi, uint16_t s, uint16_t n) {
        // Seconds exclude the other units, as in timeUnitFlag below level A: 1:30:00 gives 6 and
        // 0:00:30 gives 1.
        const int flag = s > 0 ? 1 : ((h > 0 ? 4 : 0) + (mi > 0 ? 2 : 0));
        put(Image, base, flag);
        put(Image, base + 1, h);
        put(Image, base + 2, 0);
        put(Image, base + 3, mi);
        put(Image, base + 4, s);
        put(Image, base + 5, n & 0xFF);
        put(Image, base + 6, n >> 8);
    };
    // Each record takes seven registers, 66-72 and 74-80. Register 73 between them keeps its
    // value.
    record(66, h1, m1, s1, n1);
    record(74, h2, m2, s2, n2);
}

void BuildArgosSettings(std::span<uint8_t> Image, std::span<const uint8_t> ArgosOrbital) {
    const TFumaroOptions& f = NmsDefinition().FumaroOptions;
    static constexpr int runModeByte[] = {1, 16, 32};
    // Run modes 0, 1 and 2 become 1, 16 and 32; a higher one is written as mode 0.
    put(Image, 37, runModeByte[f.RunMode <= 2 ? f.RunMode : 0]);
    put(Image, 133, f.TransmitMode);
    put(Image, 134, f.TimeSlot);
    put(Image, 135, f.BulkCount & 0xFF);
    put(Image, 136, f.BulkCount >> 8);
    // A year before 2000 is none the recorder can hold: its release year reads 00.
    put(Image, 137, IntToBcd(static_cast<uint16_t>(f.ReleaseYear > 2000 ? f.ReleaseYear - 2000 : 0)));
    put(Image, 138, IntToBcd(f.ReleaseMonth));
    put(Image, 139, IntToBcd(f.ReleaseDay));
    put(Image, 140, IntToBcd(f.ReleaseHour));
    put(Image, 141, IntToBcd(f.ReleaseMinute));
    put(Image, 142, IntToBcd(0));
    for (int r = 143; r <= 174; ++r)
        put(Image, r, 0);
    // Outside production mode registers 175-186 keep the limits already in the image.
    if (ProductionMode)
        for (int k = 0; k < 6; ++k) {
            put(Image, 175 + 2 * k, f.TiltLimits[static_cast<std::size_t>(k)] & 0xFF);
            put(Image, 176 + 2 * k, f.TiltLimits[static_cast<std::size_t>(k)] >> 8);
        }
    // Shifting the bits out low byte first gives the same order on any host: 1.0 is 0x3F800000 and
    // is stored as 0, 0, 128, 63.
    const auto putSingle = [&](int reg, float value) {
        const auto bits = std::bit_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            put(Image, reg + i, static_cast<int>((bits >> (8 * i)) & 0xFF));
    };
    putSingle(187, f.Latitude);
    putSingle(191, f.Longitude);
    // A span of any other length is ignored as a whole, so a partial set of orbit records is never
    // mixed with the recorder's own.
    if (ArgosOrbital.size() == static_cast<std::size_t>(ArgosOrbitalSize))
        for (int i = 0; i < ArgosOrbitalSize; ++i)
            put(Image, 195 + i, ArgosOrbital[static_cast<std::size_t>(i)]);
}

TArgosOrbital LoadArgosOrbital() {
    TArgosOrbital o;
    o.Path = AppPaths::filePath(QString::fromLatin1(ArgosOrbitalFileName));
    QFile file;
    if (NothingAt(o.Path))
        return o;
    // Set before the checks, so that each early return below reports Unusable; the file is known
    // to be there by now.
    o.Status = TArgosOrbital::Unusable;
    if (QString reason; !OpenForReading(file, o.Path, reason)) {
        o.Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(o.Path), reason);
        return o;
    }
    // One byte more than needed is asked for, which reveals a file that is too long without
    // reading all of it.
    const QByteArray bytes = file.read(ArgosOrbitalSize + 1);
    // Tested before the size, so that a failed read is reported with its own reason and not as a
    // short file.
    if (file.error() != QFileDevice::NoError) {
        o.Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(o.Path), file.errorString());
        return o;
    }
    if (bytes.size() != ArgosOrbitalSize) {
        o.Error =
            QStringLiteral("%1: %2 bytes, the orbit records are %3")
                .arg(QDir::toNativeSeparators(o.Path))
                .arg(bytes.size() > ArgosOrbitalSize ? QStringLiteral("more than %1").arg(ArgosOrbitalSize)
                                                     : QString::number(bytes.size()))
                .arg(ArgosOrbitalSize);
        return o;
    }
    std::copy(bytes.begin(), bytes.end(), o.Bytes.begin());
    o.Status = TArgosOrbital::Loaded;
    return o;
}

void BuildVriskTxSettings(std::span<uint8_t> Image) {
    const TVriskTxSettings& v = NmsDefinition().VriskTxSettings;
    put(Image, 59, 10);
    // The group's size, low byte only; a recorder without a group counts as 1.
    put(Image, 60, CurrentGroup ? (CurrentGroup->Count() & 0xFF) : 1);
    put(Image, 133, v.Pulse & 0xFF);
    put(Image, 134, v.Pulse >> 8);
    put(Image, 135, v.PulseInterval & 0xFF);
    put(Image, 136, v.PulseInterval >> 8);
    put(Image, 137, v.PackageInterval);
    put(Image, 138, v.TestTp);
    // A time that cannot be converted leaves registers 139-143 as they are.
    if (const auto bcd = DateTimeToBcd(v.TransmissionTime))
        for (int i = 0; i < 5; ++i)
            put(Image, 139 + i, (*bcd)[static_cast<std::size_t>(i)]);
    const int tail[] = {0, 171, 0, 0, 171, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        put(Image, 144 + i, tail[i]);
}

// The checks come before the first write, so a refused start leaves the image unchanged and
// SyncTarget at 0.
TStartDelayResult SetStartDelayMinutes(std::span<uint8_t> Image, TDateTime Start, TDateTime Now,
                                       uint8_t MarginSeconds) {
    TStartDelayResult res;
    const TFirmwareLevels lv = CurrentFirmwareLevels();
    if (lv.A && !lv.B && Start - Now >= 45) {
        res.Code = StartDelayBeyond45;
        return res;
    }
    if (Start - Now < kTwoMinutes) {
        res.Code = StartDelayTooEarly;
        return res;
    }
    const TSplitDelay d = splitDelay(Start, Now, MarginSeconds);
    const int flags = (d.M > 0 ? 2 : 0) + (d.H > 0 ? 4 : 0);
    // The margin can use up the delay: a start 2:10 ahead with a margin of 75 leaves 55 seconds,
    // which is no whole minute, so flags is 0.
    if (d.Ms < 0 || flags == 0) {
        res.Code = StartDelayTooEarly;
        return res;
    }
    if (d.H > 65535) {
        res.Code = StartDelayOverflow;
        return res;
    }
    put(Image, 61, flags);
    put(Image, 62, static_cast<int>(d.H & 0xFF));
    put(Image, 63, static_cast<int>(d.H >> 8));
    put(Image, 64, d.M);
    put(Image, 65, 0);
    // The seconds that registers 61-65 cannot express are waited out before writing. At 12:00:20,
    // with start 13:05:00 and margin 10, the delay is 1:04:30: the registers get 1:04, SyncTarget
    // is 12:00:50 and the reference is 12:01:00, from which 1:04 leads to 13:05:00.
    const int64_t leftOver = static_cast<int64_t>(d.S) * 1000 + d.T;
    res.SyncTarget = addMs(Now, leftOver);
    putReference(Image, addMs(Now, static_cast<int64_t>(MarginSeconds) * 1000 + leftOver), false);
    return res;
}

TStartDelayResult SetStartDelay(std::span<uint8_t> Image, TDateTime Start, TDateTime Now, uint8_t MarginSeconds) {
    TStartDelayResult res;
    const TLoggerType m = model();
    const uint8_t fw = firmware();
    const TFirmwareLevels lv = FirmwareLevels(m, fw);
    if (lv.A && !lv.B && Start - Now >= 45) {
        res.Code = StartDelayBeyond45;
        return res;
    }
    if (Start - Now < kTwoMinutes) {
        res.Code = StartDelayTooEarly;
        return res;
    }
    const TSplitDelay d = splitDelay(Start, Now, MarginSeconds);
    int flags;
    // Level A counts hours as minutes, so one unit bit is enough. Below it the bits add up, and
    // 1:02:30 gives 7.
    if (lv.A)
        flags = (d.M > 0 || d.H > 0) ? 2 : (d.S > 0 ? 1 : 0);
    else
        flags = (d.S > 0 ? 1 : 0) + (d.M > 0 ? 2 : 0) + (d.H > 0 ? 4 : 0);
    if (d.Ms < 0 || flags == 0) {
        res.Code = StartDelayTooEarly;
        return res;
    }
    // For a delay of 1:02:30 level A stores 60 + 2 + 1 = 63, with register 64 at 0 and the 30
    // seconds in register 65. Below level A the word is the 1 hour, and register 64 gets the 2
    // minutes.
    const int64_t word = lv.A ? d.H * 60 + d.M + 1 : d.H;
    // Level B is let through because the absolute start below overwrites registers 61-65, so the
    // word does not have to fit.
    if (!lv.B && word > 65535) {
        res.Code = StartDelayOverflow;
        return res;
    }
    put(Image, 61, flags);
    put(Image, 62, static_cast<int>(word & 0xFF));
    put(Image, 63, static_cast<int>((word >> 8) & 0xFF));
    put(Image, 64, lv.A ? 0 : d.M);
    put(Image, 65, d.S);
    // The delay already carries the seconds, so just the thousandths are added to the margin here,
    // unlike in SetStartDelayMinutes.
    const TDateTime r = addMs(Now, static_cast<int64_t>(MarginSeconds) * 1000 + d.T);
    putReference(Image, r, true);
    if (lv.B) {
        int sy, smo, sd, ry, rmo, rd;
        DecodeDate(Start, sy, smo, sd);
        DecodeDate(r, ry, rmo, rd);
        uint8_t yearBcd = IntToBcd(static_cast<uint16_t>(sy - 2000));
        // Such layouts want a code in place of the year: 2 when the start falls in the year of the
        // reference time, 3 when it does not.
        if (layoutOf(CurrentRecorder(), m, fw).RelativeStartYear)
            yearBcd = IntToBcd(sy == ry ? 2 : 3);
        putAbsoluteStart(Image, Start, yearBcd);
    }
    return res;
}

TDateTime SetGroupSlotStartTime(std::span<uint8_t> Image, uint16_t SlotMinutes, TDateTime GroupStart) {
    // The slot is added before the date is decoded, so it may cross midnight: 90 minutes after
    // 23:00 is 00:30 on the next day, with that day's date.
    const TDateTime start = GroupStart + static_cast<TDateTime>(SlotMinutes) / 1440;
    int y, mo, d;
    DecodeDate(start, y, mo, d);
    putAbsoluteStart(Image, start, IntToBcd(static_cast<uint16_t>(y)));
    return start;
}
