/*
 * Keeps the running clock of a conversion pass. LoadIntervalSchedule fills the interval table and
 * rewinds it, ArmConversionRange sets the range to be timed, and AdvanceMeasurementTime then runs
 * once per measurement with a rising index, where index 1 normally starts the clock. Each step
 * goes both into the elapsed seconds and into a two-digit-year calendar, from which the texts and
 * MeasurementDateTime are derived. This state sits in TMeasurementTimeState, but the ElapsedTime
 * and ConvertedTime counters are shared globals. Separate helpers rotate a data file into time
 * order and create the data sets of the pass.
 */
#include "conversion/MeasurementTime.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "recorder/MemoryImages.h"
#include "recorder/FumaroTiltLimits.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// The model and firmware that select register layouts and clock rules; the initial values apply
// when there is no current logger.
struct ModelState {
    TLoggerType model = MoorlinMiniNr;
    uint8_t firmware = 1;
};

ModelState current() {
    if (!CurrentLogger)
        return {};
    return {CurrentLogger->GetLoggerType(), CurrentLogger->Firmware};
}

// An order entry that names no interval definition continues with interval 1.
uint8_t validInterval(uint8_t entry) {
    // The result lies in 1..7 and can index the interval arrays, which are filled from element 1.
    return entry == 0 || entry > 7 ? 1 : entry;
}

int monthDays(int month, int year) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years are two-digit with 92 as the turn of the century, that is 1992 to 2091, and in that
    // span every fourth year is a leap year, 2000 included.
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
}

void nextMonth(TMeasurementCalendar& c) {
    if (++c.Month > 12) {
        c.Month = 1;
        // The year stays within 0..99: December 99 is followed by January 00.
        c.Year = c.Year >= 99 ? 0 : c.Year + 1;
    }
}

void previousMonth(TMeasurementCalendar& c) {
    if (--c.Month < 1) {
        c.Month = 12;
        c.Year = c.Year <= 0 ? 99 : c.Year - 1;
    }
}

// The start as the calendar takes it; fields a register could never hold are brought into range.
TMeasurementCalendar calendarFrom(const TRecorderDateTime& t) {
    const auto inRange = [](int v, int low, int high, int fallback) {
        return v < low || v > high ? fallback : v;
    };
    TMeasurementCalendar c;
    c.Year = t.Year % 100;
    c.Month = inRange(t.Month, 1, 12, 1);
    // The day comes after month and year because its limit depends on them: 31 April becomes 1
    // April.
    c.Day = inRange(t.Day, 1, monthDays(c.Month, c.Year), 1);
    c.Hour = inRange(t.Hour, 0, 23, 0);
    c.Minute = inRange(t.Minute, 0, 59, 0);
    c.Second = inRange(t.Second, 0, 59, 0);
    return c;
}

// Floor division by a positive divisor.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division rounds toward zero: -60 / 86400 is 0, while the day that holds this moment is
    // -1.
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Adds Step seconds (fractions dropped) to the calendar. A negative step, which a subtracting
// time adjustment can give, moves the calendar back instead of leaving negative fields.
void addStep(TMeasurementCalendar& c, Extended step) {
    // An infinite or NaN step leaves the calendar where it is.
    if (!std::isfinite(step))
        return;
    int64_t d = 0, h = 0, m = 0, s = 0;
    // Whole steps below 2^40 s, the usual case, split in integers: a quotient that is not
    // whole lies at least 1/86400 from the next integer, far beyond the rounding of the
    // Extended division (under 2^-24 there), so both ways give the same fields.
    constexpr Extended wholeLimit = 1099511627776.0L; // 2^40
    const int64_t whole = step > -wholeLimit && step < wholeLimit ? RoundHalfEven(step) : 0;
    if (step > -wholeLimit && step < wholeLimit && static_cast<Extended>(whole) == step) {
        // Each unit is what remains after the larger ones: 90061 s is 1 day, 1 h, 1 min and 1 s.
        // Only the days can be negative: -60 s becomes -1 day plus 23 h 59 min 0 s, so the time
        // fields below need carries upward only.
        d = floorDiv(whole, 86400);
        h = floorDiv(whole, 3600) - 24 * d;
        m = floorDiv(whole, 60) - 60 * h - 1440 * d;
        s = whole - 60 * m - 3600 * h - 86400 * d;
    } else {
        d = static_cast<int64_t>(std::floor(step / 86400));
        h = static_cast<int64_t>(std::floor(step / 3600)) - 24 * d;
        m = static_cast<int64_t>(std::floor(step / 60)) - 60 * h - 1440 * d;
        s = static_cast<int64_t>(std::floor(step - 60.0L * m - 3600.0L * h - 86400.0L * d));
    }

    // Carries run from seconds up to days. A field holds at most 59, gains at most 59 and one
    // carry, so a single subtraction brings it back into range.
    c.Second += static_cast<int>(s);
    if (c.Second > 59) {
        c.Second -= 60;
        c.Minute += 1;
    }
    c.Minute += static_cast<int>(m);
    if (c.Minute > 59) {
        c.Minute -= 60;
        c.Hour += 1;
    }
    c.Hour += static_cast<int>(h);
    if (c.Hour >= 24) {
        c.Hour -= 24;
        c.Day += 1;
    }

    int64_t add = d;
    int64_t day = c.Day;
    if (add >= 0) {
        // Goes forward month by month: 30 January plus 5 days uses up 2 to reach 1 February, and
        // the remaining 3 give 4 February.
        for (;;) {
            const int days = monthDays(c.Month, c.Year);
            if (day + add > days) {
                add -= days - day + 1;
                day = 1;
                nextMonth(c);
            } else {
                day += add;
                break;
            }
        }
    } else {
        // Goes back through month ends: 3 March minus 5 days leaves -2 counted from the last day
        // of February, which is the 26th in a common year.
        while (add < 0) {
            if (day + add >= 1) {
                day += add;
                add = 0;
            } else {
                add += day;
                previousMonth(c);
                day = monthDays(c.Month, c.Year);
            }
        }
    }
    c.Day = static_cast<int>(day);
}

// These are running totals, not clock fields: 90061 s gives 1501 minutes, 25 hours and 1 day, each
// rounded down.
void setCounters(TMeasurementTimeCounters& t, int64_t seconds) {
    t.Seconds = seconds;
    t.Minutes = seconds / 60;
    t.Hours = t.Minutes / 60;
    t.Days = t.Hours / 24;
}

// Writes v (0..99) as two digits at p.
void putTwoDigits(QChar* p, int v) {
    p[0] = QChar(u'0' + v / 10);
    p[1] = QChar(u'0' + v % 10);
}

// Text (8 characters) of three two-digit fields and their separator, written over its
// earlier contents: no allocation once the text has its size.
void putThreeFields(QString& text, int a, int b, int c, QChar separator) {
    text.resize(8);
    // data() detaches the string when its buffer is shared, so a copy taken of an earlier text
    // keeps its contents.
    QChar* p = text.data();
    putTwoDigits(p, a);
    p[2] = separator;
    putTwoDigits(p + 3, b);
    p[5] = separator;
    putTwoDigits(p + 6, c);
}

void setTexts(TMeasurementTimeState& S) {
    const TMeasurementCalendar& c = S.Calendar;
    const QChar ds = S.Format.DateSeparator;
    const QChar ts = S.Format.TimeSeparator;
    const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    // Every field of the calendar has two digits (it keeps them in range): the texts are
    // rewritten in place, once per measurement, what TwoDigitText gives.
    if (twoDigits(c.Year) && twoDigits(c.Month) && twoDigits(c.Day) && twoDigits(c.Hour) &&
        twoDigits(c.Minute) && twoDigits(c.Second)) {
        // Any order other than month first is written as day, month, year.
        if (S.Format.Settings.Order() == FormatSettings::DateOrder::MDY)
            putThreeFields(S.DateText, c.Month, c.Day, c.Year, ds);
        else
            putThreeFields(S.DateText, c.Day, c.Month, c.Year, ds);
        putThreeFields(S.TimeText, c.Hour, c.Minute, c.Second, ts);
        return;
    }
    // Reached only when a field has left 0..99; the texts may then be longer than eight
    // characters.
    const QString year = TwoDigitText(c.Year);
    const QString month = TwoDigitText(c.Month);
    const QString day = TwoDigitText(c.Day);
    if (S.Format.Settings.Order() == FormatSettings::DateOrder::MDY)
        S.DateText = month + ds + day + ds + year;
    else
        S.DateText = day + ds + month + ds + year;
    S.TimeText = TwoDigitText(c.Hour) + ts + TwoDigitText(c.Minute) + ts + TwoDigitText(c.Second);
}

// The first record of a rotated Kvo Brivo-R file follows the measurements the pass already
// stamped while skipping to it: it continues the running clock instead of restarting it.
bool continuesRecycledClock(const TMeasurementTimeState& S, int32_t Index) {
    // LoadIntervalSchedule clears ClockRunning, so it is set here only if this pass has already
    // started the clock.
    return Index == 1 && S.ClockRunning && current().model == KvoBrivoRNr && CurrentRecorder().Type3MemoryWrapped != 0;
}

void startClock(TMeasurementTimeState& S) {
    const ModelState m = current();
    // The format is copied once at the start, so separators and date order stay the same until the
    // clock is started again.
    S.Format = CopyDataFileFormat();
    S.Calendar = calendarFrom(CurrentRecorder().MidSchedule.Start);
    S.InFirst = true;
    S.Cycles1 = 1;
    S.Cycles2 = 0;
    // The first measurement comes after the start delay, which is therefore the first step.
    S.Step = CurrentRecorder().MidSchedule.StartDelay;
    if (FirmwareAtLeast(m.firmware, LoggerFirmwareMinA[m.model]) && std::isfinite(S.Step)) {
        // The recorder starts on a whole minute.
        const auto whole = static_cast<int64_t>(std::floor(S.Step));
        // Rounded up to the next full minute: a delay of 90 s becomes 120 s, and 120 s stays as it
        // is.
        if (whole % 60 != 0)
            S.Step = S.Step + 60 - static_cast<Extended>(whole % 60);
    }
    S.Elapsed = S.Step;
    S.AdjustCount = 1;
    S.AdjustStepSeconds = TimeLinearStepSeconds();
    S.ClockRunning = true;
}

// The step just taken belongs to Interval: a 0 s step there means the schedule is corrupt.
void noteZeroStep(TMeasurementTimeState& S, uint8_t Interval) {
    // Only the first interval found is kept; 0 means none so far.
    if (S.ZeroInterval == 0 && S.Step == 0)
        S.ZeroInterval = Interval;
}

void advanceMoorlin(TMeasurementTimeState& S, int32_t Index) {
    // The index at which the running phase ends. With counts 10 and 5 the targets are 11, 16 and
    // 26: ten steps of the first interval, five of the second, ten of the first again. The
    // products are formed in 64 bits so that large counts cannot overflow.
    const int64_t target =
        int64_t(CurrentRecorder().MidSchedule.Count1) * S.Cycles1 + int64_t(CurrentRecorder().MidSchedule.Count2) * S.Cycles2 + 1;
    // At or past the target, so that a count of 0 cannot hold a phase for ever.
    const bool switchNow = Index >= target;
    // The step is chosen before the phase is switched, so the measurement at the target still uses
    // the interval that is ending.
    if (S.InFirst) {
        S.Step = CurrentRecorder().MidSchedule.Interval1;
        noteZeroStep(S, 1);
        if (switchNow) {
            S.InFirst = false;
            ++S.Cycles2;
        }
    } else {
        S.Step = CurrentRecorder().MidSchedule.Interval2;
        noteZeroStep(S, 2);
        if (switchNow) {
            S.InFirst = true;
            ++S.Cycles1;
        }
    }
    S.Elapsed += S.Step;
}

void advanceMultiInterval(TMeasurementTimeState& S) {
    const uint8_t cur = validInterval(S.CurrentInterval);
    // Measurements inside a burst share one time: the step is 0, it is not counted in the
    // interval, and it is not noted as a corrupt zero step.
    if (S.BurstActive && S.IntervalBurst[cur]) {
        S.Step = 0;
        return;
    }
    S.Step = S.IntervalSeconds[cur];
    noteZeroStep(S, cur);
    ++S.CountInInterval;
    // At or past the count: a count of 0 ends the interval after one measurement.
    if (S.CountInInterval >= S.IntervalCounts[cur]) {
        S.CountInInterval = 0;
        // The order has 14 entries, numbered from 1, and starts over after the last.
        S.OrderPos = S.OrderPos >= 14 ? 1 : static_cast<uint8_t>(S.OrderPos + 1);
        S.CurrentInterval = validInterval(S.IntervalOrder[S.OrderPos]);
        const ModelState m = current();
        // This model with firmware up to 7 carries its sample counter across a change of interval;
        // the others start again at 0.
        if (!(m.model == KvoPelorNr && m.firmware <= 7))
            S.IntervalSampleCounter = 0;
        S.IntervalSwitched = true;
    }
    // Step was set before the switch, so the interval just finished is the one added.
    S.Elapsed += S.Step;
}

void markChannel(TRecorder& Recorder, uint8_t interval, uint8_t primary, uint8_t channel) {
    // 0 leaves the entry as ClearIntervalChannels left it; 1 marks the primary channel and any
    // other value the secondary one.
    if (primary == 0)
        return;
    TIntervalChannel& c = Recorder.IntervalChannels[interval];
    c.Active = true;
    c.Primary = primary == 1;
    c.Secondary = primary != 1;
    c.Channel = channel;
}

// Turns a CR, LF or CR LF line end into CR LF, and ends an unterminated last line.
class LineEndNormalizer {
public:
    // The state outlasts the call, so a CR at the end of one chunk and the LF that opens the next
    // still count as one line end.
    void feed(const char* p, qint64 n, QByteArray& out) {
        for (qint64 i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\r') {
                // The full CR LF goes out as soon as the CR is seen; an LF directly after it is
                // then dropped.
                out.append("\r\n", 2);
                pendingCr_ = true;
                atLineStart_ = true;
            } else if (c == '\n') {
                if (!pendingCr_)
                    out.append("\r\n", 2);
                pendingCr_ = false;
                atLineStart_ = true;
            } else {
                out.append(c);
                pendingCr_ = false;
                atLineStart_ = false;
            }
        }
    }
    // To be called after the last chunk. Input that was empty or ended with a line end gets
    // nothing added.
    void finish(QByteArray& out) {
        if (!atLineStart_)
            out.append("\r\n", 2);
        pendingCr_ = false;
        atLineStart_ = true;
    }

private:
    bool pendingCr_ = false;
    bool atLineStart_ = true;
};

constexpr qint64 ChunkBytes = 1 << 20;

// Byte offset at which line Lines + 1 of the file starts; nothing when the file ends first.
std::optional<qint64> lineStartOffset(QFile& in, int64_t lines, QString& error) {
    // Two results have no value: with error set, reading failed; with error empty, the file has no
    // line after the given number. RotateDadToDar tells them apart by that.
    const qint64 size = in.size();
    if (lines <= 0)
        return size > 0 ? std::optional<qint64>(0) : std::nullopt;
    int64_t ends = 0;
    bool pendingCr = false;
    qint64 pos = 0;
    QByteArray chunk;
    while (pos < size) {
        chunk = in.read(ChunkBytes);
        if (chunk.isEmpty()) {
            error = QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString());
            return std::nullopt;
        }
        for (qsizetype i = 0; i < chunk.size(); ++i, ++pos) {
            const char c = chunk[i];
            if (c == '\n') {
                pendingCr = false;
                // For the bytes a, CR, LF, b and one line the offset is 3. A line end that closes
                // the file has no line after it and gives nothing.
                if (++ends == lines)
                    return pos + 1 < size ? std::optional<qint64>(pos + 1) : std::nullopt;
            } else {
                // A lone CR is recognised only at the byte after it, and that byte is where the
                // next line starts.
                if (pendingCr && ++ends == lines)
                    return pos;
                pendingCr = c == '\r';
            }
        }
    }
    // A lone CR as the very last byte ends a line with nothing after it.
    return std::nullopt;
}

bool copyRange(QFile& in, qint64 from, qint64 to, TextWriter& out, QString& error) {
    if (!in.seek(from)) {
        error = QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString());
        return false;
    }
    // A fresh normaliser for each range: the last line of the file is ended before the next range
    // is appended, and so cannot run into its first line.
    LineEndNormalizer lines;
    QByteArray bytes;
    qint64 pos = from;
    while (pos < to) {
        const QByteArray chunk = in.read(std::min(ChunkBytes, to - pos));
        if (chunk.isEmpty()) {
            error = QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString());
            return false;
        }
        pos += chunk.size();
        bytes.clear();
        lines.feed(chunk.constData(), chunk.size(), bytes);
        // The closing line end has to join the bytes of the last chunk, since nothing is written
        // after it. An empty range never enters the loop and counts as copied.
        if (pos >= to)
            lines.finish(bytes);
        // Cp1252 has one byte per character, so a chunk boundary cannot split one.
        out.write(Cp1252::toUnicode(bytes));
        if (!out.errorText().isEmpty())
            return false;
    }
    return true;
}

} // namespace

// The schedule comes from the recorder's memory image on a first conversion or when
// UseMidIntervals is set, otherwise from the sequence definition, which has either several
// intervals or a single one. Whatever the source, the position is rewound, the clock is marked as
// stopped, and the number of the first interval is returned.
uint8_t LoadIntervalSchedule(TMeasurementTimeState& S, TRecorder& Recorder, bool Reconversion) {
    ClearIntervalChannels(Recorder);
    const ModelState m = current();
    const TSequenceDefinition& def = SequenceServices().CurrentSequenceDefinition();
    // A register that the image does not contain reads as 0.
    const auto reg = [&Recorder](int r) -> int { return ImageByte(Recorder.MidImage, r).value_or(0); };

    if (!Reconversion || PassSettings().UseMidIntervals) {
        for (int i = 1; i <= 7; ++i) {
            // Seven registers per interval: the first uses 66 to 72, the second 73 to 79. Two-byte
            // values have their low byte first.
            const int j = 7 * (i - 1);
            const auto k = static_cast<std::size_t>(i);
            S.IntervalCounts[k] = reg(71 + j) + 256 * reg(72 + j);
            // The firmware selects one of three layouts. In this one a flag turns the value into
            // minutes: 10 with the flag set is 600 s.
            if (FirmwareAtLeast(m.firmware, LoggerWordIntervalMinFirmware[m.model])) {
                int32_t seconds = reg(67 + j) + 256 * reg(68 + j);
                if (reg(66 + j) & 2)
                    seconds *= 60;
                S.IntervalSeconds[k] = seconds;
            } else if (FirmwareAtLeast(m.firmware, LoggerFirmwareMinA[m.model])) {
                // Total minutes plus a seconds register: 90 minutes and 15 s give 3600 + 1800 + 15
                // = 5415 s.
                const int32_t minutes = reg(67 + j) + 256 * reg(68 + j);
                S.IntervalSeconds[k] = (minutes / 60) * 3600 + (minutes % 60) * 60 + reg(70 + j);
            } else {
                S.IntervalSeconds[k] = reg(67 + j) * 3600 + reg(69 + j) * 60 + reg(70 + j);
            }
        }
        for (int k = 1; k <= IntervalOrderLength; ++k)
            S.IntervalOrder[static_cast<std::size_t>(k)] =
                static_cast<uint8_t>(reg(IntervalOrderFirstRegister + k - 1));
        LoadFumaroTiltLimits(Recorder.MidImage);
        if (HasIntervalChannelFlags())
            DecodeIntervalChannels(Recorder, Recorder.MidImage);
    } else if (def.MultiInterval) {
        const bool flags = HasIntervalChannelFlags();
        for (std::size_t k = 1; k <= 7; ++k) {
            // The definition counts intervals and order entries from 0, the state from 1.
            const TSequenceIntervalDefinition& d = def.Intervals[k - 1];
            S.IntervalSeconds[k] = d.Hours * 3600 + d.Minutes * 60 + d.Seconds;
            S.IntervalCounts[k] = d.Count;
            if (flags)
                markChannel(Recorder, static_cast<uint8_t>(k), d.Primary, d.Channel);
        }
        for (std::size_t k = 1; k <= 14; ++k)
            S.IntervalOrder[k] = def.Order[k - 1];
    } else {
        const bool flags = HasIntervalChannelFlags();
        const TIntervalDefinition& d = def.SingleInterval;
        // A single interval is copied into all seven slots and the order names slot 1 throughout,
        // so the clock needs no special case for it.
        for (std::size_t k = 1; k <= 7; ++k) {
            S.IntervalSeconds[k] = d.Hours * 3600 + d.Minutes * 60 + d.Seconds;
            S.IntervalCounts[k] = d.Count;
            if (flags)
                markChannel(Recorder, static_cast<uint8_t>(k), def.SinglePrimary, def.SingleChannel);
        }
        for (std::size_t k = 1; k <= 14; ++k)
            S.IntervalOrder[k] = 1;
    }

    S.OrderPos = 1;
    S.FirstInterval = validInterval(S.IntervalOrder[1]);
    S.CurrentInterval = S.FirstInterval;
    S.CountInInterval = 0;
    S.IntervalSwitched = false;
    // With the clock stopped, the next call of AdvanceMeasurementTime with index 1 starts it
    // afresh.
    S.ClockRunning = false;
    return S.FirstInterval;
}

void ApplyNmsIntervalTime(bool Reconversion) {
    // The exact opposite of the image condition in LoadIntervalSchedule, so this runs just when
    // that function takes the schedule from the sequence definition.
    if (Reconversion && !PassSettings().UseMidIntervals)
        SetupSequenceIntervalTime();
}

void ArmConversionRange(TMeasurementTimeState& S, bool Active, bool AllData, int32_t From, int32_t To) {
    S.RangeActive = Active;
    S.RangeAllData = AllData;
    S.RangeFrom = From;
    S.RangeTo = To;
    // The base is not known yet; the first measurement inside the range supplies it in
    // AdvanceMeasurementTime.
    S.RangeBaseTaken = false;
    S.RangeBase = 0;
}

int64_t TimeLinearStepSeconds() {
    const TTimeLinearAdjust& t = PassSettings().TimeLinearAdjust;
    if (!t.On || t.Minutes == 0)
        return 0;
    // Seconds of running time per minute of correction: 4 minutes over 30 days is one minute every
    // 648000 s. The sign is dropped here, and AdvanceMeasurementTime takes the direction from
    // Minutes again. A result of 0 turns the adjustment off.
    const Extended step = static_cast<Extended>(t.SpanDays) * 86400 / t.Minutes;
    return std::abs(RoundHalfEven(step));
}

void AdvanceMeasurementTime(TMeasurementTimeState& S, int32_t Index) {
    // The flag describes this call only, so a caller has to look at it before advancing again.
    S.IntervalSwitched = false;
    if (Index == 1 && !continuesRecycledClock(S, Index)) {
        startClock(S);
    } else if (LoggerMoorlinLayout[current().model]) {
        advanceMoorlin(S, Index);
    } else {
        advanceMultiInterval(S);
    }

    // At most one minute per measurement. It enters Step as well as Elapsed, because the calendar
    // is moved by Step alone and would otherwise drift away from the counters. AdjustCount raises
    // the next threshold, so a subtracted minute cannot trigger the same correction again.
    if (S.AdjustStepSeconds > 0 && S.Elapsed >= static_cast<Extended>(S.AdjustStepSeconds) * S.AdjustCount) {
        const Extended minute = PassSettings().TimeLinearAdjust.Minutes < 0 ? -60 : 60;
        S.Step += minute;
        S.Elapsed += minute;
        ++S.AdjustCount;
    }

    const int64_t seconds = std::isfinite(S.Elapsed) ? RoundHalfEven(S.Elapsed) : 0;
    setCounters(ElapsedTime, seconds);

    if (S.RangeActive && (S.RangeAllData || (Index >= S.RangeFrom && Index <= S.RangeTo))) {
        // The first measurement in the range is time zero for the converted data; later ones count
        // from it.
        if (!S.RangeBaseTaken) {
            S.RangeBaseTaken = true;
            S.RangeBase = seconds;
            ConvertedTime = {};
        } else {
            setCounters(ConvertedTime, seconds - S.RangeBase);
        }
    }

    // Must come after the minute adjustment, and the texts after the calendar they are made from.
    addStep(S.Calendar, S.Step);
    setTexts(S);
}

QString TwoDigitText(int Value) {
    if (Value >= 0 && Value <= 9)
        return u'0' + QString::number(Value);
    return QString::number(Value);
}

void ComposeDateTimeTextFrom(TMeasurementTimeState& S, const QString& DateText, const QString& TimeText) {
    const QChar between = S.Format.Joined ? QChar(u' ') : S.Format.FieldSeparator;
    QString& out = S.DateTimeText;
    // A caller may pass DateTimeText itself as one of the parts; resizing it first would destroy
    // that input, so the result is then built separately.
    if (&DateText == &out || &TimeText == &out) {
        out = DateText + between + TimeText;
        return;
    }
    // Built in the text's own buffer: once per data line, without an allocation.
    const qsizetype d = DateText.size();
    const qsizetype t = TimeText.size();
    out.resize(d + 1 + t);
    QChar* p = out.data();
    std::copy_n(DateText.constData(), d, p);
    p[d] = between;
    std::copy_n(TimeText.constData(), t, p + d + 1);
}

void ComposeDateTimeText(TMeasurementTimeState& S) {
    ComposeDateTimeTextFrom(S, S.DateText, S.TimeText);
}

std::optional<TDateTime> ParseDateTimeText(const QString& DateText, const QString& TimeText,
                                           bool MonthFirst) {
    const QString d = DateText.trimmed();
    const QString t = TimeText.trimmed();
    // The time may be longer than eight characters; what follows the seconds is ignored.
    if (d.size() != 8 || t.size() < 8)
        return std::nullopt;
    const auto twoDigits = [](const QString& s, int at) {
        // isDigit also accepts digits of other scripts, so the code is limited to ASCII as well.
        return s[at].isDigit() && s[at + 1].isDigit() && s[at].unicode() < 128 && s[at + 1].unicode() < 128;
    };
    for (const int at : {0, 3, 6}) {
        if (!twoDigits(d, at) || !twoDigits(t, at))
            return std::nullopt;
    }
    FormatSettings fs;
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.ShortDateFormat = MonthFirst ? QStringLiteral("mm/dd/yy") : QStringLiteral("dd/mm/yy");
    // Must stay equal to the 92 in MeasurementDateTime, so that a text and the calendar name the
    // same century.
    fs.TwoDigitYearPivot = 92;
    TDateTime date = 0;
    TDateTime time = 0;
    // Rebuilt with fixed separators, so whatever stands at positions 2 and 5 of the input does not
    // matter.
    const QString dateText = d.mid(0, 2) + u'/' + d.mid(3, 2) + u'/' + d.mid(6, 2);
    const QString timeText = t.mid(0, 2) + u':' + t.mid(3, 2) + u':' + t.mid(6, 2);
    if (!TryStrToDate(dateText, date, fs) || !TryStrToTime(timeText, time, fs))
        return std::nullopt;
    return date + time;
}

TDateTime MeasurementDateTime(const TMeasurementTimeState& S) {
    const TMeasurementCalendar& c = S.Calendar;
    // Measurements follow one another within a day: the day's number is worked out once.
    struct TDay {
        // No calendar year is -1, so the first call on each thread works out its day. Being
        // thread_local, the kept day needs no lock.
        int Year = -1, Month = 0, Day = 0;
        bool Valid = false;
        TDateTime Date = 0;
    };
    thread_local TDay day;
    if (c.Year != day.Year || c.Month != day.Month || c.Day != day.Day) {
        // 24 becomes 2024 and 95 becomes 1995.
        const int year = c.Year < 92 ? 2000 + c.Year : 1900 + c.Year;
        day = {c.Year, c.Month, c.Day, false, 0};
        // A failed date is kept too, with Valid false, and gives 0 until the calendar moves to
        // another day.
        day.Valid = TryEncodeDate(year, c.Month, c.Day, day.Date);
    }
    TDateTime time = 0;
    if (!day.Valid || !TryEncodeTime(c.Hour, c.Minute, c.Second, 0, time))
        return 0;
    return day.Date + time;
}

bool RotateDadToDar(const QString& DadName, int64_t OldestPosition, const QString& TargetPath,
                    QString* ErrorText) {
    QString error;
    // The text can be empty on failure: in those cases a message box has already told the user.
    const auto fail = [&] {
        if (ErrorText)
            *ErrorText = error;
        return false;
    };
    QFile in;
    if (NothingAt(DadName)) {
        VornMessageBox(QStringLiteral("Not found: ") + DadName + QStringLiteral("\rTerminating conversion!"),
                       QStringLiteral("DAD File Not Found"), MB_ICONERROR);
        return fail();
    }
    if (QString reason; !OpenForReading(in, DadName, reason)) {
        error = QStringLiteral("Cannot open \"%1\": %2").arg(DadName, reason);
        return fail();
    }
    const auto offset = lineStartOffset(in, std::max<int64_t>(OldestPosition, 0), error);
    if (!offset) {
        if (error.isEmpty())
            VornMessageBox(
                QStringLiteral("The DAD file is inconsistent with\rno. of meas. Terminating conversion"),
                QStringLiteral("Conversion Error"), MB_ICONERROR);
        return fail();
    }

    const bool atomic = TargetPath.isEmpty();
    const QString target = atomic ? [&] {
        const qsizetype dot = DadName.lastIndexOf(u'.');
        const qsizetype slash = std::max(DadName.lastIndexOf(u'/'), DadName.lastIndexOf(u'\\'));
        // The dot counts only behind the last path separator: run.1/data becomes run.1/data.DAR,
        // not run.DAR.
        return (dot > slash ? DadName.left(dot) : DadName) + QStringLiteral(".DAR");
    }()
                                  : TargetPath;
    TextWriter out;
    if (!out.open(target, atomic ? TextWriter::Mode::Atomic : TextWriter::Mode::Truncate)) {
        error = out.errorText();
        return fail();
    }
    const bool copied =
        copyRange(in, *offset, in.size(), out, error) && copyRange(in, 0, *offset, out, error);
    if (!out.close() || !copied) {
        // A read error from copyRange is kept; a write error leaves the text empty, and the writer
        // supplies it.
        if (error.isEmpty())
            error = out.errorText();
        return fail();
    }
    return true;
}

void CreateConversionDataSets(const TCurrentLogger& Logger, const QString& FileBase,
                              std::array<std::unique_ptr<TData>, 5>& Sets) {
    // All slots are emptied first, so a kind that is not set up leaves a null pointer and not the
    // set of an earlier pass.
    for (auto& set : Sets)
        set.reset();
    const QString section = RecorderFilesSection(Logger);
    for (std::size_t i = 0; i < ConversionDataKinds.size(); ++i) {
        // The position in ConversionDataKinds is also the slot in Sets, so the list must not grow
        // beyond the five slots and its order matters to users of the array.
        const QString& kind = ConversionDataKinds[i];
        if (!RecorderFilesSetup().ValueExists(section, kind))
            continue;
        auto set = std::make_unique<TData>();
        set->InitFromRecorderIni(Logger, kind, FileBase);
        // A set without channels is dropped, and its slot stays null as for a missing kind.
        if (set->ChannelCount() > 0)
            Sets[i] = std::move(set);
    }
}
