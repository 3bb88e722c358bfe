/*
 * Turns register bytes of the recorder's images into start times, delays, intervals, measurement
 * counts and the inputs of the battery estimate. Model and firmware come from CurrentLogger
 * through current(), and two firmware thresholds select the register layout: LoggerFirmwareMinA
 * changes how delays and intervals are packed, LoggerFirmwareMinB moves the measurement start to
 * registers 24 to 29. The start-time decoders replace impossible fields by usable ones and show a
 * message only when the caller asks for it. Results go to CurrentRecorder(), to
 * EstimateResultsBase() or into the caller's references.
 */
#include "recorder/IdDecoding.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "core/RecorderBase.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"
#include "recorder/Recorder.h"
#include "recorder/families/Family.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace {

constexpr int BankSize = 32767;

// A register the image does not hold reads as 0, so a short or empty image yields zeros instead of
// a failure. A decoder cannot tell the two apart.
uint8_t reg(std::span<const uint8_t> image, int r) { return ImageByte(image, r).value_or(0); }

uint16_t wordLE(std::span<const uint8_t> image, int r) {
    return static_cast<uint16_t>(reg(image, r) | (reg(image, r + 1) << 8));
}

std::span<const uint8_t> sourceImage(uint8_t source) {
    switch (source) {
    case SourceRidImage:
        return RecorderBase().RidImage;
    case SourceMidImage:
        return RecorderBase().MidImage;
    case SourceRbdImage:
        return RecorderBase().RbdImage;
    // An unknown source gives an empty image, in which reg() reads each register as 0.
    default:
        return {};
    }
}

// The initial values stand in when there is no CurrentLogger, so that the tables indexed by model
// still get a valid index.
struct ModelState {
    TLoggerType model = MoorlinMiniNr;
    uint8_t firmware = 1;
};

ModelState current() {
    if (!CurrentLogger)
        return {};
    return {CurrentLogger->GetLoggerType(), CurrentLogger->Firmware};
}

bool isTVariant() { return CurrentLogger && CurrentLogger->IsTVariant(); }

bool isCtVariant() { return isTVariant() && (RecorderBase().VariantIndex == 3 || RecorderBase().VariantIndex == 4); }

TDecodingRules rules(const ModelState& s) { return DecodingRulesOf(s.model, s.firmware); }

void errorBox(const QString& text) { VornMessageBox(text, QString(), MB_ICONERROR); }

int currentYear() {
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    return y;
}

// Minutes and seconds from registers 64 and 65 are not range-tested here. GetStartTimes rejects
// bad ones through TryEncodeTime, while DecodeMidSchedule adds them up as they are.
TStartDelay decodeDelay(std::span<const uint8_t> image, const ModelState& s) {
    TStartDelay p;
    const unsigned n = wordLE(image, 62);
    if (!FirmwareAtLeast(s.firmware, LoggerFirmwareMinA[s.model])) {
        // Below feature A the word counts hours: 50 gives 2 days and 2 hours. It is capped at
        // 60000 hours, which is 2500 days.
        const unsigned hours = std::min(n, 60000u);
        p.Days = static_cast<uint16_t>(hours / 24);
        p.Hours = static_cast<uint16_t>(hours % 24);
        p.Minutes = reg(image, 64);
        p.Seconds = reg(image, 65);
    } else {
        // From feature A the word is the delay in minutes plus one: 1501 means 1500 minutes,
        // giving 1 day, 1 hour and 0 minutes. Both 0 and 1 mean no delay, and the test keeps the
        // unsigned subtraction from wrapping at 0.
        const unsigned minutes = n > 0 ? n - 1 : 0;
        p.Days = static_cast<uint16_t>(minutes / 1440);
        p.Hours = static_cast<uint16_t>((minutes % 1440) / 60);
        p.Minutes = static_cast<uint16_t>(minutes % 60);
    }
    return p;
}

// The start registers the schedule reads below feature B, with their ranges: day, month,
// second, minute, hour (the year takes any value).
struct TStartRegister {
    int reg;
    const char* name;
    uint8_t low;
    uint8_t high;
};
constexpr std::array<TStartRegister, 5> StartRegisters{{{18, "day", 1, 31},
                                                        {19, "month", 1, 12},
                                                        {21, "second", 0, 59},
                                                        {22, "minute", 0, 59},
                                                        {23, "hour", 0, 23}}};

// One line for each start register out of its range: the schedule goes on with the low end, as
// the start-date decoders go on with theirs, but the user is told what the image held.
QStringList startRegisterFaults(std::span<const uint8_t> image) {
    QStringList lines;
    for (const TStartRegister& r : StartRegisters) {
        const uint8_t v = reg(image, r.reg);
        // The replacement lies inside the range, so it differs from the register exactly when the
        // register is out of range. An hour of 25 becomes 0 and gets a line; an hour of 0 does
        // not.
        if (v != ByteInRangeOrLow(v, r.low, r.high))
            lines << QStringLiteral("Register %1 (%2) holds %3: taken as %4")
                         .arg(r.reg)
                         .arg(QLatin1String(r.name))
                         .arg(v)
                         .arg(r.low);
    }
    return lines;
}

// The line of the schedule's box for a date no calendar has.
QString noSuchDateLine(std::span<const uint8_t> image) {
    return QStringLiteral("Registers 18, 19, 20 (day, month, year) hold %1, %2, %3: no such date, "
                          "day taken as 1")
        .arg(reg(image, 18))
        .arg(reg(image, 19))
        .arg(reg(image, 20));
}

} // namespace

TStartDelay DecodeStartDelay(std::span<const uint8_t> Image) { return decodeDelay(Image, current()); }

TDateTime TStartDate::Date() const { return EncodeDate(Year, Month, Day); }

// Month and day are first brought into their plain ranges, then tried against the calendar. Month
// 13 sets OutOfRange and becomes 1; 31 April passes the ranges, sets NoSuchDate and becomes 1
// April. Since day 1 exists in every month, Date() then has a real day to encode.
TStartDate StartDateOf(int Year, int Month, int Day) {
    TStartDate d;
    d.Year = Year;
    d.OutOfRange = Month < 1 || Month > 12 || Day < 1 || Day > 31;
    d.Month = Month < 1 || Month > 12 ? 1 : Month;
    d.Day = Day < 1 || Day > 31 ? 1 : Day;
    TDateTime date = 0;
    if (!TryEncodeDate(d.Year, d.Month, d.Day, date)) {
        d.NoSuchDate = true;
        d.Day = 1;
    }
    return d;
}

// The year byte is not limited here, so 255 gives 2255; GetStartTimes limits the year itself
// before it calls StartDateOf.
TStartDate DecodeStartDate(std::span<const uint8_t> Image) {
    return StartDateOf(reg(Image, 20) + 2000, reg(Image, 19), reg(Image, 18));
}

// The seconds the delay adds to the initiation second are taken back or made up to the next
// minute.
int WholeMinuteCorrection(int StartSecond, int DelaySeconds) {
    // The corrected sum is 60 or 0, so the measurement starts on a full minute. Second 50 with a
    // delay of 20 gives 70 and a correction of -10; second 20 with a delay of 10 gives 30 and a
    // correction of +30. Sums of 0 and 60 need none.
    const int s = StartSecond + DelaySeconds;
    if (s > 60)
        return -(s - 60);
    if (s > 0 && s < 60)
        return 60 - s;
    return 0;
}

uint8_t ByteInRangeOrLow(uint8_t Value, uint8_t Low, uint8_t High) {
    return (Value >= Low && Value <= High) ? Value : Low;
}

Extended DhmsToSeconds(uint16_t Days, uint16_t Hours, uint16_t Minutes, uint16_t Seconds) {
    // Each factor is widened before multiplying: 65535 days are 5662224000 seconds, more than a
    // 32-bit integer holds.
    return static_cast<Extended>(Days) * 86400 + static_cast<Extended>(Hours) * 3600 +
           static_cast<Extended>(Minutes) * 60 + Seconds;
}

void SetRecorderDateTime(TRecorderDateTime& R, uint8_t Year, uint8_t Month, uint8_t Day, uint8_t Hour,
                         uint8_t Minute, uint8_t Second) {
    R = {Year, Month, Day, Hour, Minute, Second};
}

TDateTime RecorderDateTimeToDateTime(const TRecorderDateTime& R) {
    // Date and time fail separately. With month 0 and 12:30 the date part falls back to day 0 and
    // the time of day is kept.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(R.Year + 2000, R.Month, R.Day, date))
        date = 0;
    if (!TryEncodeTime(R.Hour, R.Minute, R.Second, 0, time))
        time = 0;
    return date + time;
}

void DateTimeToRecorderDateTime(TRecorderDateTime& R, TDateTime DatePart, TDateTime TimePart) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(DatePart, y, m, d);
    DecodeTime(TimePart, h, n, s, ms);
    // 2000 itself has to become 0 to fit the two-digit register.
    R.Year = static_cast<uint16_t>(y >= 2000 ? y - 2000 : y);
    R.Month = static_cast<uint16_t>(m);
    R.Day = static_cast<uint16_t>(d);
    R.Hour = static_cast<uint16_t>(h);
    R.Minute = static_cast<uint16_t>(n);
    // The seconds of TimePart are dropped. A caller that needs them has to set them afterwards, as
    // DecodeMidSchedule does.
    R.Second = 0;
}

// Reads registers 24 to 29 as year, month, day, hour, minute and second. Each bad field is
// replaced on its own, and however many there are, a single message appears. A source that is no
// image gives 0 without a message.
TDateTime DecodeStartDateTime(uint8_t Source, bool ShowError) {
    if (Source < SourceRidImage || Source > SourceRbdImage)
        return 0;
    const auto image = sourceImage(Source);
    bool error = false;
    int year = reg(image, 24) + 2000;
    const int thisYear = currentYear();
    // Years up to the next one are accepted and later ones become the current year. The result
    // therefore depends on the PC's clock.
    if (year > thisYear + 1) {
        year = thisYear;
        error = true;
    }
    const TStartDate date = StartDateOf(year, reg(image, 25), reg(image, 26));
    if (date.OutOfRange || date.NoSuchDate)
        error = true;
    int hour = reg(image, 27);
    if (hour > 23) {
        hour = 0;
        error = true;
    }
    int minute = reg(image, 28);
    if (minute >= 60) {
        minute = 0;
        error = true;
    }
    int second = reg(image, 29);
    if (second >= 60) {
        second = 0;
        error = true;
    }
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, 0, time)) {
        time = 0;
        error = true;
    }
    if (error && ShowError)
        errorBox(QStringLiteral("Error in recorder start date"));
    return date.Date() + time;
}

// Fills MidSchedule from the MID image. The start is first taken from registers 18 to 23; from
// feature B those values are overwritten by the start in registers 24 to 29, and the delay is then
// 0.
void DecodeMidSchedule(bool ShowErrors) {
    const ModelState s = current();
    const std::span<const uint8_t> image = RecorderBase().MidImage;
    TMidSchedule& m = CurrentRecorder().MidSchedule;
    const bool featureA = FirmwareAtLeast(s.firmware, LoggerFirmwareMinA[s.model]);

    const uint8_t second = featureA ? 0 : ByteInRangeOrLow(reg(image, 21), 0, 59);
    const TStartDate date = DecodeStartDate(image);
    SetRecorderDateTime(m.Start, reg(image, 20), static_cast<uint8_t>(date.Month), static_cast<uint8_t>(date.Day),
                        ByteInRangeOrLow(reg(image, 23), 0, 23), ByteInRangeOrLow(reg(image, 22), 0, 59), second);

    if (!FirmwareAtLeast(s.firmware, LoggerFirmwareMinB[s.model])) {
        // Registers 18-23 are the start here; from feature B registers 24-29 are, and
        // DecodeStartDateTime reports those.
        QStringList faults = startRegisterFaults(image);
        // startRegisterFaults looks at one register at a time, so day 31 with month 4 passes
        // there; only the calendar test in StartDateOf notices it.
        if (date.NoSuchDate)
            faults << noSuchDateLine(image);
        if (!faults.isEmpty() && ShowErrors) {
            QStringList text{QStringLiteral("Error in recorder start date")};
            if (!CurrentRecorder().MidBase.isEmpty())
                text << CurrentRecorder().MidBase + QStringLiteral(".MID");
            errorBox((text + faults).join(QLatin1Char('\r')));
        }
        const TStartDelay d = decodeDelay(image, s);
        m.StartDelay = DhmsToSeconds(d.Days, d.Hours, d.Minutes, d.Seconds);
        // The variable second above is forced to 0 from feature A on, so the register is read
        // again for the correction. With initiation second 50 and a delay of 10 minutes 20
        // seconds, 620 is corrected by -10 to 610, and 50 + 610 is exactly 11 minutes.
        const int startSecond = ByteInRangeOrLow(reg(image, 21), 0, 59);
        m.StartDelay += WholeMinuteCorrection(startSecond, d.Seconds);
        if (m.StartDelay < 0)
            m.StartDelay = 0;
    } else {
        const TDateTime start = DecodeStartDateTime(SourceMidImage, ShowErrors);
        // A TDateTime counts days, so its whole part is the date and the rest the time of day.
        const double datePart = std::floor(start);
        DateTimeToRecorderDateTime(m.Start, datePart, start - datePart);
        int h = 0, n = 0, sec = 0, ms = 0;
        DecodeTime(start, h, n, sec, ms);
        // Must follow DateTimeToRecorderDateTime, which sets the second to 0.
        m.Start.Second = static_cast<uint16_t>(sec);
        // The start just stored is already the moment of the first measurement; a delay on top
        // would count it twice.
        m.StartDelay = 0;
    }

    // Gives an interval in seconds from four registers, the last holding the seconds. Below
    // feature A the word is hours and the third register minutes; from feature A the word is
    // minutes and the third register is ignored. A word of 90 thus means 90 hours in the first
    // case and 1 hour 30 minutes, 5400 seconds, in the second.
    auto interval = [&](int first) -> Extended {
        const unsigned word = wordLE(image, first);
        unsigned hours = 0, minutes = 0;
        if (!featureA) {
            hours = word;
            minutes = reg(image, first + 2);
        } else {
            hours = word / 60;
            minutes = word % 60;
        }
        return static_cast<Extended>(hours) * 3600 + static_cast<Extended>(minutes) * 60 + reg(image, first + 3);
    };
    m.Interval1 = interval(67);
    m.Interval2 = interval(75);
    m.Count1 = wordLE(image, 71);
    m.Count2 = wordLE(image, 79);
}

// Returns the initiation time from registers 18 to 23 and puts the start of measuring into
// MeasurementStart. The two differ by the start delay, or from feature B by whatever registers 24
// to 29 hold.
TDateTime GetStartTimes(uint8_t Source, bool ShowErrors, TDateTime& MeasurementStart) {
    const ModelState s = current();
    if (Source != SourceRidImage && Source != SourceMidImage) {
        // No image to read: the start of the year 2000, without complaint.
        TDateTime initiation = 0;
        TryEncodeDate(2000, 1, 1, initiation);
        MeasurementStart = initiation;
        return initiation;
    }
    const auto image = sourceImage(Source);
    bool replaced = false;
    int year = reg(image, 20) + 2000;
    const int thisYear = currentYear();
    if (year > thisYear + 1) {
        year = thisYear;
        replaced = true;
    }
    auto replace = [&replaced](int value, int low, int high, int substitute) {
        if (value < low || value > high) {
            replaced = true;
            return substitute;
        }
        return value;
    };
    const TStartDate startDate = StartDateOf(year, reg(image, 19), reg(image, 18));
    // NoSuchDate is left out here because it has a message of its own below; including it would
    // report the same date twice.
    replaced = replaced || startDate.OutOfRange;
    const int hour = replace(reg(image, 23), 0, 23, 0);
    const int minute = replace(reg(image, 22), 0, 59, 0);
    const int second = replace(reg(image, 21), 0, 59, 0);
    if (replaced && ShowErrors)
        errorBox(QStringLiteral("Error in recorder Initiation time"));

    const TDateTime date = startDate.Date();
    TDateTime time = 0;
    if (startDate.NoSuchDate && ShowErrors)
        errorBox(QStringLiteral("Error in recorder start date"));
    if (!TryEncodeTime(hour, minute, second, 0, time)) {
        time = 0;
        if (ShowErrors)
            errorBox(QStringLiteral("Error in recorder start time\rBattery life will be incorrectly "
                                    "calculated\rThe number in the RID will stay as is"));
    }
    const TDateTime initiation = date + time;

    if (!FirmwareAtLeast(s.firmware, LoggerFirmwareMinB[s.model])) {
        const TStartDelay d = decodeDelay(image, s);
        TDateTime delayTime = 0;
        // The hours are below 24 by construction, but unchecked minutes or seconds can make this
        // fail. The whole time of day of the delay is then dropped and only its days count.
        if (!TryEncodeTime(d.Hours, d.Minutes, d.Seconds, 0, delayTime)) {
            delayTime = 0;
            if (ShowErrors)
                errorBox(QStringLiteral("Error in recorder delay time"));
        }
        const int correction = WholeMinuteCorrection(second, d.Seconds);
        // All terms are in days, so the correction in seconds is divided by 86400.
        MeasurementStart = initiation + d.Days + delayTime + correction / 86400.0;
    } else {
        MeasurementStart = DecodeStartDateTime(Source, ShowErrors);
    }
    return initiation;
}

void DurationText(QString& S, TDateTime ToTime, TDateTime FromTime, const FormatSettings& Settings) {
    double d = ToTime - FromTime;
    // Written as a negated test so that NaN, for which each comparison is false, becomes 0 too.
    if (!(d > 0))
        d = 0;
    // A span beyond the calendar cannot be a sequence delay; keep the day count printable.
    d = std::min(d, 3000000.0);
    // Whole milliseconds first, so 23:59:59.9999 counts as the next day, not as day + 00:00:00.
    d = std::round(d * 86400000.0) / 86400000.0;
    const auto days = static_cast<int64_t>(std::floor(d));
    const double fraction = d - static_cast<double>(days);
    // The day part is at least four characters wide, so the times line up: 1.5 days gives "  1:"
    // before the time for 12 hours, and a span under one day gives four blanks.
    S = days == 0 ? QStringLiteral("    ") : QStringLiteral("%1:").arg(days, 3);
    S += FormatDateTime(u"tt", fraction, Settings);
}

// Estimates how many measurements lie before a stored memory address, from registers 33 to 35 when
// Which is 1 and 36 to 38 otherwise. The address is turned into a count of data bytes, then
// divided by the size of one measurement.
void MeasurementsAtAddressText(uint8_t Source, uint8_t Which, QString& S) {
    const ModelState s = current();
    const std::span<const uint8_t> image = Source == SourceRidImage ? std::span<const uint8_t>(RecorderBase().RidImage)
                                                                     : std::span<const uint8_t>(RecorderBase().MidImage);
    const int first = Which == 1 ? 33 : 36;
    const int bank = reg(image, first);
    // The high byte comes first here, unlike in the words read by wordLE.
    const int64_t address = reg(image, first + 1) * 256 + reg(image, first + 2);
    const int64_t ridLength = LoggerTypeTable[s.model].RidLength;
    const int64_t r = BankSize - ridLength;
    const bool moorlin = LoggerMoorlinLayout[s.model];

    // Data begins after the ID area, so bank 0 subtracts its length and each later bank adds the
    // rest of bank 0, r, plus the full banks between. For bank 4 that is address - 1 + 3 * 32767 +
    // r - 3. A bank above 15 matches no case and leaves 0.
    int64_t bytes = 0;
    if (bank == 0)
        bytes = address - 1 - ridLength;
    else if (bank == 1)
        bytes = address - 1 + r - (moorlin ? 2 : 0);
    else if (bank == 2)
        bytes = address - 1 + r + BankSize - (moorlin ? 3 : 1);
    else if (bank == 3)
        bytes = address - 1 + 2 * BankSize + r - (moorlin ? 4 : 2);
    else if (bank <= 15)
        bytes = address - 1 + (bank - 1) * int64_t{BankSize} + r - bank + 1;
    // An address inside the ID area of bank 0 would give a negative count.
    bytes = std::max<int64_t>(bytes, 0);

    int64_t measurements = 0;
    if (rules(s).ConductivityAddressCount) {
        // Here a measurement takes 3 bytes in the T variant and 4.5 bytes otherwise: 90 bytes are
        // 30 or 20 measurements. The integer division discards an incomplete one.
        measurements = isTVariant() ? bytes / 3 : bytes * 2 / 9;
    } else {
        const double perMeasurement = LoggerBytesPerMeasurement[s.model];
        // The placeholder model stores nothing per measurement.
        if (perMeasurement > 0)
            measurements = RoundHalfEven(static_cast<Extended>(bytes) / perMeasurement);
        if (isTVariant() && !isCtVariant())
            measurements *= 2;
    }
    // The text is never below "1", even for an empty memory or a bank that was not recognised.
    S = QString::number(std::max<int64_t>(measurements, 1));
}

void GetMemoryCapacity(int32_t& Measurements, int32_t& Bytes) {
    // Cleared before the test, so without a CurrentLogger both results are 0 and not what the
    // caller had in them.
    Measurements = 0;
    Bytes = 0;
    if (!CurrentLogger)
        return;
    const ModelState s = current();
    TMemoryFacts facts;
    facts.EepromExt = RecorderBase().EepromExtFlags;
    const auto index = OldRidLayoutIndex(s.model);
    // The index is empty for a model without an old layout; it must be tested before it is
    // dereferenced, and the fact then stays false.
    facts.OldRidLayout = index && RecorderBase().OldRidLayoutFlags[static_cast<std::size_t>(*index)];
    facts.TVariant = isTVariant();
    facts.CtVariant = isCtVariant();
    const TMemoryCapacity c = FamilyOf(s.model).MemoryCapacity(s.model, s.firmware, facts);
    Measurements = c.Measurements;
    Bytes = c.Bytes;
}

int32_t GetMemoryCapacityBytes() {
    int32_t measurements = 0, bytes = 0;
    GetMemoryCapacity(measurements, bytes);
    return bytes;
}

void FillTcdSet(TDateTime StartTime, std::span<const uint8_t> Image) {
    if (!CurrentLogger)
        return;
    const ModelState s = current();
    const TDecodingRules r = rules(s);
    TCD_SET& t = EstimateResultsBase().NmsCalcData;
    t.MemorySize = GetMemoryCapacityBytes();
    t.BatteryFull = r.BatteryFull;
    // Without a connected recorder the battery counts as full; this value stands unless the block
    // below replaces it.
    t.BatteryLeft = static_cast<int32_t>(RoundHalfEven(t.BatteryFull));
    if (RecorderBase().RecorderOnline) {
        // Register 17 is the high byte. The word is the remaining share of 65535: 13107 means one
        // fifth of BatteryFull.
        const unsigned left = reg(Image, 17) * 256u + reg(Image, 16);
        t.BatteryLeft = static_cast<int32_t>(RoundHalfEven(t.BatteryFull * left / 65535));
    }
    t.CalcStart = StartTime;
    t.TableValue = LoggerTypeTable[s.model].StartValue;
    const bool tVariant = isTVariant();
    t.VariantCode = tVariant ? RecorderBase().VariantIndex : 0;
    // The temperature-only variant keeps the single channel caption it had.
    t.ColumnCaption = tVariant ? t.Caption1 : LoggerColumnCaptions[s.model];
    // Has to come after ColumnCaption is set, because in the T variant that takes the Caption1
    // from before this change. A null caption in the rules keeps the present text.
    if (r.EstimateCaption1)
        t.Caption1 = QString::fromLatin1(r.EstimateCaption1);
    if (r.EstimateCaption2)
        t.Caption2 = QString::fromLatin1(r.EstimateCaption2);
}

void FillTcdSetDefaults() {
    TCD_SET& t = EstimateResultsBase().NmsCalcData;
    const ModelState s = current();
    t.MemorySize = GetMemoryCapacityBytes();
    t.BatteryFull = CurrentLogger ? rules(s).BatteryFull : 0;
    t.BatteryLeft = static_cast<int32_t>(RoundHalfEven(t.BatteryFull));
    t.CalcStart = Now();
    t.TableValue = CurrentLogger ? LoggerTypeTable[s.model].StartValue : 0;
    t.VariantCode = 0;
    // Edition 0 is excluded first, so that a rule whose edition number is 0 cannot match it.
    if (CurrentLogger && EditionIndex != 0 && EditionIndex == rules(s).EstimateTVariantEdition)
        t.VariantCode = 1;
    t.DeckPercent = 60;
    t.GpsCount = 100;
    t.StdiRuns = 100;
    t.ColumnCaption = CurrentLogger ? LoggerColumnCaptions[s.model] : QString();
    t.Caption1 = QStringLiteral("  Temp.");
    t.Caption2 = QStringLiteral("  Depth");
    t.Caption3 = QStringLiteral("  -----");
}

uint8_t GetRecorderDataSource() {
    // The order gives the precedence: a connected recorder yields 3 even when a sequence number
    // exists, which yields 2 by itself.
    if (RecorderBase().RecorderOnline)
        return 3;
    if (!CurrentLogger)
        return 0;
    if (CurrentLogger->HasSequenceNumber())
        return 2;
    return CurrentLogger->NoRecorder ? 0 : 1;
}

bool HasIntervalChannelFlags() {
    if (!CurrentLogger)
        return false;
    const ModelState s = current();
    if (!LoggerChannelPerInterval[s.model])
        return false;
    switch (rules(s).IntervalFlags) {
    case TIntervalChannelFlags::Always:
        return true;
    case TIntervalChannelFlags::UnlessTVariant:
        return !isTVariant();
    case TIntervalChannelFlags::None:
        break;
    }
    return false;
}

void ClearIntervalChannels(TRecorder& Recorder) {
    Recorder.IntervalChannels = {};
    Recorder.HeartBurstFirst = false;
}

void DecodeIntervalChannels(TRecorder& Recorder, std::span<const uint8_t> Settings) {
    // Clearing comes before the test for a recorder, so flags of an earlier recorder do not
    // survive a call that decodes nothing.
    ClearIntervalChannels(Recorder);
    if (!CurrentLogger)
        return;
    const ModelState s = current();
    // The distance from the flag register to the channel register shrinks with older firmware: 4,
    // 3 or 2. The word-interval threshold is tested first because it takes precedence over feature
    // A.
    const int channelOffset = FirmwareAtLeast(s.firmware, LoggerWordIntervalMinFirmware[s.model]) ? 4
                              : FirmwareAtLeast(s.firmware, LoggerFirmwareMinA[s.model])      ? 3
                                                                                              : 2;
    const TDecodingRules r = rules(s);
    const bool heart = r.HeartIntervalFlags;
    // Intervals are numbered 1 to 7 and stored under the same index, so entries of a sequence
    // order can be used as indexes directly; element 0 stays clear.
    for (int i = 1; i <= 7; ++i) {
        const int flagReg = IntervalFlagRegister(i);
        const uint8_t f = reg(Settings, flagReg);
        TIntervalChannel& c = Recorder.IntervalChannels[static_cast<std::size_t>(i)];
        auto heartBits = [&] {
            c.HeartBurst = (f & 0x10) != 0;
            if (i == 1 && c.HeartBurst)
                Recorder.HeartBurstFirst = true;
            c.RfFlag = (f & r.IntervalRfMask) != 0;
        };
        // Bit 0x08 makes the interval active, while 0x10 depends on the model. A flag byte of 0x18
        // gives Active, Primary and HeartBurst under the heart rules, but Active and Secondary
        // without Primary under the others.
        if (f & 0x08) {
            c.Active = true;
            if (heart) {
                c.Primary = true;
                heartBits();
            } else {
                c.Secondary = (f & 0x10) != 0;
                c.Primary = !c.Secondary;
            }
            c.Channel = reg(Settings, flagReg + channelOffset);
        } else if (heart) {
            // Under the heart rules these bits count for an inactive interval as well, so
            // HeartBurstFirst can be set by an interval 1 that is not active.
            heartBits();
        }
        // A mask of 0 in the rules matches no flag byte, which switches the option off for that
        // model.
        if (f & r.IntervalOptionMask)
            c.OptionFlag = true;
        if (f & r.IntervalInvertedMask)
            c.Inverted = true;
        if (f & r.IntervalMarkedMask)
            c.Marked = true;
    }
}

bool SequenceUsesMarkedInterval(const TRecorder& Recorder, std::span<const uint8_t> Order) {
    for (const uint8_t entry : Order)
        if (entry >= 1 && entry <= 7 && Recorder.IntervalChannels[entry].Marked)
            return true;
    return false;
}

bool CheckIntervalChannels(TRecorder& Recorder, std::span<const uint8_t> Settings,
                           std::span<const uint8_t> Order) {
    // Returns before decoding, so for a model without these flags the IntervalChannels of Recorder
    // keep their earlier values.
    if (!HasIntervalChannelFlags())
        return false;
    DecodeIntervalChannels(Recorder, Settings);
    return SequenceUsesMarkedInterval(Recorder, Order);
}

// Replaces the word 1000 at register 16 by 65535 when the word at 43 is below 2. FillTcdSet reads
// this word as the battery share, where 1000 is about 1.5 percent and 65535 is full. False means
// the image is unchanged, either because it did not qualify or because a step failed.
bool FixDefaultBpRegisters(std::span<uint8_t> Image) {
    if (!CurrentLogger || wordLE(Image, 16) != 1000 || wordLE(Image, 43) >= 2)
        return false;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    // All steps work on a copy, so a failure halfway cannot leave Image with new registers and an
    // old checksum.
    std::vector<uint8_t> changed(Image.begin(), Image.end());
    if (!SetImageByte(changed, 16, 255) || !SetImageByte(changed, 17, 255))
        return false;
    // The checksum must be computed after both bytes are changed, and is stored at the model's own
    // position.
    const auto crc = CalcRidCrc(changed, model);
    if (!crc || !StoreWordLE(changed, *crc, LoggerTypeTable[model].CrcPos))
        return false;
    std::copy(changed.begin(), changed.end(), Image.begin());
    return true;
}

// These are the values the GPS code loaders declared in CalibRanges.h fall back to; keep both in
// step.
void SetDefaultRfSettings() { SequenceServices().GpsCodeFormat() = TGpsCodeFormat{1, 0, 60, 20, 0}; }

void SetMagneticBatteryConstants(Extended& A, Extended& B, Extended& C, Extended& D, Extended& E) {
    // The L suffix gives long double literals; plain ones would be rounded to double before they
    // reach an Extended.
    A = 0.0193L;
    B = 1.68L;
    C = 0.0028L;
    D = 0.0028L;
    E = 0.0088L;
}

// Clears only what the decoders here store in the recorder value; the images and the estimate
// inputs are left alone.
void ResetIdDecoding() {
    CurrentRecorder().MidSchedule = {};
    ClearIntervalChannels(CurrentRecorder());
}
