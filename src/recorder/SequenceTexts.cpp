/*
 * Turns a recorder's settings registers into the sequence block of the reports, and prepares a few
 * schedule values and texts for conversions and templates. WriteSequenceDescription drives the
 * block: it writes the start lines, chooses the option columns from the model's decoding rules,
 * and adds a line for each interval definition that the order runs, or for the two fixed
 * intervals. Register layouts depend on model and firmware, so the length and channel readers test
 * the same firmware thresholds in the same order. SetupSequenceIntervalTime and
 * SetStartFromDataHeader write to the current recorder's MidSchedule instead of to a report. The
 * model and firmware come from CurrentLogger, with fixed fallbacks when there is none.
 */
#include "recorder/SequenceTexts.h"

#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/SequenceServices.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"
#include "core/RecorderBase.h"
#include "core/LoggerType.h"
#include "recorder/families/Family.h"
#include "recorder/Recorder.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

namespace {

// A register outside the image reads as 0, so a short settings image gives zeros in the report
// instead of stopping it.
uint8_t reg(std::span<const uint8_t> image, int r) { return ImageByte(image, r).value_or(0); }

// The low byte comes first: 0x2C at r and 0x01 at r + 1 give 300.
unsigned wordLE(std::span<const uint8_t> image, int r) { return reg(image, r) | (reg(image, r + 1) << 8); }

QString twoDigits(int64_t value) {
    QString s = QString::number(value);
    PadLeftZeros(2, s);
    return s;
}

QString hms(int64_t hours, int64_t minutes, int64_t seconds) {
    return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
}

// Hours are not reduced to days, so 90000 seconds print as 25:00:00.
QString hmsFromSeconds(int64_t seconds) { return hms(seconds / 3600, seconds / 60 % 60, seconds % 60); }

// Without a recorder this model and the firmware level 1 below stand in together, so the model
// tables can still be indexed and the decoding rules looked up.
TLoggerType currentModel() { return CurrentLogger ? CurrentLogger->GetLoggerType() : MoorlinMiniNr; }

uint8_t currentFirmware() { return CurrentLogger ? CurrentLogger->Firmware : 1; }

// --- Option columns of the sequence block --------------------------------------------------
//
// The option columns follow the interval part of each line at OptionColumn (the width of
// " Measurement settings:  [dd:hh:mm:ss] x number", which a five-digit count fills exactly);
// their heads stand at the same column. Each kind (the model's family gives it, TOptionColumns)
// lists its head lines, the length of the dashed line under them and where its cells start,
// relative to OptionColumn:
//
//   kind            cells
//   TdPs            "x" secondary at 2, PrimarySecondaryText at 16
//   LightPs         as TdPs
//   TdPsBurst       as TdPs, "10x" burst (bit 5) at 28
//   TdPsNoAcc       as TdPs, "x" unfiltered (bit 5) at 26
//   TdPsNoAccBurst  as TdPs, "x" unfiltered (bit 5) at 26, "5x" burst (bit 6) at 37
//   Heart           secondary counter at 2, PrimarySecondaryText at 15, "x" save buffer (bit 4)
//                   at 24, "x" blink (bit 7) at 35
//   HeartRf         the same at 2, 16, 26, 37 and "x" RF (bit 5) at 44
//   Gps             secondary counter at 2, GpsOptionsText at 16
//   Rf              "x" primary (bit 3) at 5, "x" blink (bit 7) at 12
//   BurstBlink      "5x"/"10x"/"15x" (bits 4-5) at 4, "x" blink at 14
//   Blink           "x" blink (bit 7) at 4
//
// Models without interval channel flags get no option columns of the TdPs kinds.
constexpr int OptionColumn = 46;


// Column positions inside the lines and the dash count are relative to OptionColumn. The default,
// no lines and 0 dashes, makes the writer leave the heads out.
struct OptionHeads {
    QStringList lines;
    int dashes = 0;
};

// The rules name a kind for the model and firmware, and may name another for recorders of the
// older ID layout. That one replaces the first only when the model has an entry in the old-layout
// flags and its flag is set.
TOptionColumns optionFamily(TLoggerType model, uint8_t firmware) {
    const TDecodingRules rules = DecodingRulesOf(model, firmware);
    TOptionColumns family = rules.OptionColumns;
    if (rules.OldLayoutOptionColumns) {
        const auto index = OldRidLayoutIndex(model);
        if (index && RecorderBase().OldRidLayoutFlags[static_cast<std::size_t>(*index)])
            family = *rules.OldLayoutOptionColumns;
    }
    // This test comes after the old-layout replacement so that it judges the kind that will really
    // be printed.
    if (OptionColumnsNeedIntervalFlags(family) && !HasIntervalChannelFlags())
        return TOptionColumns::None;
    return family;
}

// The heads must stay in step with the columns in optionCells: "TD-P/S" begins at 16 in its line
// because its cell is put at 16. The dash count reaches the end of the longest head, as with 28 +
// 5 = 33 for "Burst".
OptionHeads optionHeads(TOptionColumns family) {
    const QString selection = QStringLiteral("  x primary     Selection ");
    switch (family) {
    case TOptionColumns::None:
        return {};
    case TOptionColumns::TdPs:
        return {{QStringLiteral("  Secondary     TD-P/S    "), selection}, 33};
    case TOptionColumns::LightPs:
        return {{QStringLiteral("  Secondary     TL-P/S    "), selection}, 33};
    case TOptionColumns::TdPsBurst:
        return {{QStringLiteral("  Secondary     TD-P/S      Burst"), selection}, 33};
    case TOptionColumns::TdPsNoAcc:
        return {{QStringLiteral("  Secondary     TD-P/S    NoAccFilter"), selection}, 37};
    case TOptionColumns::TdPsNoAccBurst:
        return {{QStringLiteral("  Secondary     TD-P/S    NoAccFilt  Burst"), selection}, 42};
    case TOptionColumns::Heart:
        return {{QStringLiteral("  Secondary    TH-P/S   Save-Buff. Blink")}, 40};
    case TOptionColumns::HeartRf:
        return {{QStringLiteral("  Secondary     TH-P/S    Save-Buff. Blink  RF")}, 46};
    case TOptionColumns::Gps:
        return {{QStringLiteral("  Secondary       GPS     --------- After GOOD -------"),
                 QStringLiteral("  x primary     Primary   Do SI   Change interval def.")},
                53};
    case TOptionColumns::Rf:
        return {{QStringLiteral("     RF"), QStringLiteral(" x primary  Blink")}, 18};
    case TOptionColumns::BurstBlink:
        return {{QStringLiteral("    Burst     Blink")}, 19};
    case TOptionColumns::Blink:
        return {{QStringLiteral("    Blink")}, 9};
    }
    return {};
}

// Puts text at column col of the option part; a cell that would overlap the one before
// starts one blank after it.
void putCell(QString& cells, int col, const QString& text) {
    // A cell before that ends exactly at col counts as overlapping: with 26 characters present, a
    // cell for column 26 starts at 27. Without that blank the two texts would run together.
    if (cells.size() < col)
        cells += QString(col - cells.size(), u' ');
    else if (!cells.isEmpty())
        cells += u' ';
    cells += text;
}

// Cells are only ever appended, so the calls within a kind must go from left to right. The kind
// also decides what a flag bit means: bit 5 is a burst, an unfiltered mark or RF depending on the
// column set.
QString optionCells(TOptionColumns family, uint8_t flags, uint8_t channel) {
    QString cells;
    // Secondary needs both bits, 0x18. Bit 3 alone is the primary mode, and bit 4 alone does not
    // count here.
    const bool secondary = (flags & 0x08) && (flags & 0x10);
    // A clear flag adds nothing; the padding for the next cell fills the gap, so the later columns
    // keep their places.
    auto mark = [&](int col, bool set, const QString& text = QStringLiteral("x")) {
        if (set)
            putCell(cells, col, text);
    };
    switch (family) {
    case TOptionColumns::None:
        break;
    case TOptionColumns::TdPs:
    case TOptionColumns::LightPs:
    case TOptionColumns::TdPsBurst:
    case TOptionColumns::TdPsNoAcc:
    case TOptionColumns::TdPsNoAccBurst:
        // With flags 0x38 in the TdPsBurst kind, "x" goes to column 2, the mode text to 16 and
        // "10x" to 28, provided the mode text ends before 28.
        mark(2, secondary);
        putCell(cells, 16, PrimarySecondaryText(flags));
        if (family == TOptionColumns::TdPsBurst)
            mark(28, flags & 0x20, QStringLiteral("10x"));
        if (family == TOptionColumns::TdPsNoAcc || family == TOptionColumns::TdPsNoAccBurst)
            mark(26, flags & 0x20);
        if (family == TOptionColumns::TdPsNoAccBurst)
            mark(37, flags & 0x40, QStringLiteral("5x"));
        break;
    case TOptionColumns::Heart:
    case TOptionColumns::HeartRf: {
        // The RF kind has wider gaps, so the columns after the channel number differ between the
        // two kinds although the flag bits are the same.
        const bool rf = family == TOptionColumns::HeartRf;
        putCell(cells, 2, QString::number(channel));
        putCell(cells, rf ? 16 : 15, PrimarySecondaryText(flags));
        mark(rf ? 26 : 24, flags & 0x10);
        mark(rf ? 37 : 35, flags & 0x80);
        if (rf)
            mark(44, flags & 0x20);
        break;
    }
    case TOptionColumns::Gps:
        putCell(cells, 2, QString::number(channel));
        putCell(cells, 16, GpsOptionsText(flags));
        break;
    case TOptionColumns::Rf:
        mark(5, flags & 0x08);
        mark(12, flags & 0x80);
        break;
    case TOptionColumns::BurstBlink: {
        // Bits 4 and 5 form the index: 0x20 gives 2 and so "10x". The empty entry 0 only keeps the
        // indexes aligned, since mark skips the cell when both bits are clear.
        static const QString bursts[] = {QString(), QStringLiteral("5x"), QStringLiteral("10x"),
                                         QStringLiteral("15x")};
        mark(4, flags & 0x30, bursts[(flags >> 4) & 3]);
        mark(14, flags & 0x80);
        break;
    }
    case TOptionColumns::Blink:
        mark(4, flags & 0x80);
        break;
    }
    return cells;
}

// Length in seconds of the interval definition whose flag byte is at register flagReg.
int64_t intervalSeconds(std::span<const uint8_t> s, int flagReg, TLoggerType model, uint8_t firmware) {
    // The newest layout is tested first and the first match wins. Here a word follows the flag
    // byte, and bit 1 of the flag selects its unit: a word of 300 is 300 seconds with the bit
    // clear and 300 minutes, or 18000 seconds, with it set.
    if (FirmwareAtLeast(firmware, LoggerWordIntervalMinFirmware[model]))
        return int64_t{wordLE(s, flagReg + 1)} * ((reg(s, flagReg) & 0x02) ? 60 : 1);
    // In this layout the word counts minutes and the seconds stand at offset 4; offset 3 between
    // them holds the channel.
    if (FirmwareAtLeast(firmware, LoggerFirmwareMinA[model]))
        return int64_t{wordLE(s, flagReg + 1)} * 60 + reg(s, flagReg + 4);
    // The oldest layout has single bytes for hours, minutes and seconds, with the channel at
    // offset 2 between hours and minutes.
    return int64_t{reg(s, flagReg + 1)} * 3600 + int64_t{reg(s, flagReg + 3)} * 60 + reg(s, flagReg + 4);
}

// Length in seconds of interval 1 or 2 of the two-interval layout (registers 67-70, 75-78).
int64_t twoIntervalSeconds(std::span<const uint8_t> s, int first, TLoggerType model, uint8_t firmware) {
    const int64_t word = wordLE(s, first);
    const int64_t seconds = reg(s, first + 3);
    // The same word counts minutes from this firmware level on and hours below it. The separate
    // minute byte at first + 2 is read only in the hour form.
    if (FirmwareAtLeast(firmware, LoggerFirmwareMinA[model]))
        return word * 60 + seconds;
    return word * 3600 + int64_t{reg(s, first + 2)} * 60 + seconds;
}

// For a one-digit number and hours below 100 the text before the count takes 41 characters, so a
// five-digit count ends at 46, where the option columns start. Changing a blank here shifts the
// cells against their heads.
QString intervalPart(const QString& number, int64_t seconds, unsigned count) {
    return QStringLiteral(" ") + number + QStringLiteral(". interval period   :     ") + hmsFromSeconds(seconds) +
           QStringLiteral("  x  ") + QString::number(count);
}

} // namespace

// The first two parts are padded to 10 and 9 characters, so the later parts start at 10 and 19.
// Bit 7 matters only with bit 4 set, and bit 6 takes precedence over bit 5. Flags 0x98 give "On",
// "Once" and "Continue as is".
QString GpsOptionsText(uint8_t Flags) {
    QString s = (Flags & 0x08) ? QStringLiteral("On        ") : QStringLiteral("Off       ");
    if (Flags & 0x10)
        s += (Flags & 0x80) ? QStringLiteral("Once     ") : QStringLiteral("Yes      ");
    else
        s += QStringLiteral("No       ");
    if (Flags & 0x40)
        s += QStringLiteral("Swap P & S     ");
    else if (Flags & 0x20)
        s += QStringLiteral("Stop GPS meas. ");
    else
        s += QStringLiteral("Continue as is");
    return s;
}

// Bit 3 is tested first, so 0x10 alone still gives the normal text. 0x08 gives the first form, and
// 0x18 the second form or, where the pair has none, the first again.
QString PrimarySecondaryText(uint8_t Flags) {
    struct Texts {
        const char* normal;
        const char* first;
        const char* second; // nullptr: the pair has no second-channel form
    };
    const TDecodingRules rules = DecodingRulesOf(currentModel(), currentFirmware());
    const Texts t{rules.PrimaryNormalText, rules.FirstPrimaryText, rules.SecondPrimaryText};
    if (!(Flags & 0x08))
        return QString::fromLatin1(t.normal);
    if ((Flags & 0x10) && t.second)
        return QString::fromLatin1(t.second);
    return QString::fromLatin1(t.first);
}

void SetupSequenceIntervalTime() {
    const TSequenceDefinition& def = SequenceServices().CurrentSequenceDefinition();
    Extended seconds = 0;
    // This count survives only for a single interval; the multi-interval branch replaces it.
    int32_t count = 25700;
    if (def.MultiInterval) {
        const TSequenceIntervalDefinition& d = def.Intervals[1];
        seconds = DhmsToSeconds(0, d.Hours, d.Minutes, d.Seconds);
        count = d.Count;
    } else {
        const TIntervalDefinition& d = def.SingleInterval;
        seconds = DhmsToSeconds(0, d.Hours, d.Minutes, d.Seconds);
    }
    CurrentRecorder().MidSchedule.Interval1 = seconds;
    CurrentRecorder().MidSchedule.Interval2 = seconds;
    CurrentRecorder().MidSchedule.Count1 = count;
    CurrentRecorder().MidSchedule.Count2 = count;
}

// Rounds up to the next multiple of the step. For 20 seconds the step is 60 / 20 = 3, so a count
// of 10 becomes 12, which is 4 minutes. A length of 0 gives gcd 60 and step 1, leaving the count
// as it is, and a count of 0 stays 0.
int32_t RoundCountToWholeMinutes(uint16_t IntervalSeconds, int32_t Count) {
    constexpr int32_t MaxCount = 65535;
    const int32_t count = std::clamp(Count, 0, MaxCount);
    // Counts that make whole minutes are the multiples of 60 / gcd(seconds, 60).
    const int32_t step = 60 / std::gcd(static_cast<int32_t>(IntervalSeconds), 60);
    const int32_t up = (count + step - 1) / step * step;
    if (up <= MaxCount)
        return up;
    // Reached when rounding up leaves the 16-bit range: 7 seconds have step 60, so 65530 would
    // become 65580 and 65520 is returned instead.
    return MaxCount / step * step;
}

// Two of a kind are enough for a date or time such as 12.05.2024; a third would remain. Other
// characters, blanks included, are kept.
void RemoveDateSeparators(QString& S) {
    for (const QChar c : {u'.', u':', u'/', u'_', u'-'}) {
        for (int n = 0; n < 2; ++n) {
            const qsizetype at = S.indexOf(c);
            if (at < 0)
                break;
            S.remove(at, 1);
        }
    }
}

bool MakeMstIdentifier() {
    // One reading of the clock serves both date and time, so the two parts cannot fall on
    // different sides of midnight.
    const TDateTime now = Now();
    const FormatSettings& fs = FormatSettings::System();
    QString date = FormatDateTime(fs.ShortDateFormat, now, fs);
    QString time = FormatDateTime(fs.LongTimeFormat, now, fs);
    RemoveDateSeparators(date);
    RemoveDateSeparators(time);
    const bool multi = SequenceServices().CurrentSequenceDefinition().MultiInterval;
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    const QString typeName = CurrentLogger ? LoggerTypeTable[CurrentLogger->GetLoggerType()].DisplayName : QString();
    // The identity is set before the question is asked, and this function does not take it back
    // when the answer is false.
    SequenceServices().SetTemplateIdentity(QStringLiteral("MST") + date + name + time +
                                               (multi ? QStringLiteral("MI") : QStringLiteral("SI")),
                                           multi, typeName);
    return SequenceServices().AskTemplateDescription();
}

// The whole part of the value is the day and the fraction the time: 45000.75 is passed on as 45000
// and 0.75, which is 18:00.
void SetStartFromDataHeader(TDateTime HeaderDateTime) {
    const double datePart = std::floor(HeaderDateTime);
    DateTimeToRecorderDateTime(CurrentRecorder().MidSchedule.Start, datePart, HeaderDateTime - datePart);
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(HeaderDateTime, h, n, s, ms);
    // Set after the conversion above, so the decoded second is the one that stays; milliseconds
    // are dropped.
    CurrentRecorder().MidSchedule.Start.Second = static_cast<uint16_t>(s);
    CurrentRecorder().MidSchedule.StartDelay = 0;
}

bool WriteSequenceDescription(TextWriter& F, std::span<const uint8_t> Settings, TDateTime StartTime,
                              TDateTime TransmissionTime, const FormatSettings& Format) {
    if (!F.isOpen())
        return false;
    const TLoggerType model = currentModel();
    const uint8_t firmware = currentFirmware();
    const TDecodingRules rules = DecodingRulesOf(model, firmware);
    // Single writes are not checked. The error text is looked at after each group of lines, so a
    // failure ends the block at the next check and the lines already written remain.
    const auto ok = [&F] { return F.errorText().isEmpty(); };

    F.writeLine(QStringLiteral(" Measurement start time     : ") + FormatDateTime(u"ddddd tt", StartTime, Format));
    if (rules.TransmissionTimeLine)
        F.writeLine(QStringLiteral(" Transmission time          : ") +
                    FormatDateTime(u"ddddd tt", TransmissionTime, Format));
    F.writeLine(QStringLiteral(" ----------------------------------------------"));
    F.writeLine(QStringLiteral(" Measurement settings:  [dd:hh:mm:ss] x number"));
    F.writeLine(QString(46, u' '));
    F.writeLine(QString(58, u'-'));
    if (!ok())
        return false;

    // Recorders with this feature get the delay worked out from the two times passed in;
    // otherwise, and without a recorder, it is decoded from the settings registers.
    if (CurrentLogger && CurrentLogger->HasFirmwareFeatureB()) {
        QString duration;
        DurationText(duration, StartTime, TransmissionTime, Format);
        F.writeLine(QStringLiteral(" Start delay          : ") + duration);
    } else {
        const TStartDelay d = DecodeStartDelay(Settings);
        F.writeLine(QStringLiteral(" Start delay          :  ") + twoDigits(d.Days) + u':' + twoDigits(d.Hours) + u':' +
                    twoDigits(d.Minutes) + u':' + twoDigits(d.Seconds));
    }

    // These models hold two fixed intervals and no order list. Their branch below returns early,
    // so they get neither option columns nor the special interval and sequence lines.
    const bool twoIntervals = LoggerMoorlinLayout[model];
    const TOptionColumns family = twoIntervals ? TOptionColumns::None : optionFamily(model, firmware);
    const OptionHeads heads = optionHeads(family);
    const QString indent(OptionColumn, u' ');
    for (const QString& head : heads.lines)
        F.writeLine(indent + head);
    if (heads.dashes > 0)
        F.writeLine(indent + QString(heads.dashes, u'-'));
    if (!ok())
        return false;

    if (twoIntervals) {
        F.writeLine(intervalPart(QStringLiteral("1"), twoIntervalSeconds(Settings, 67, model, firmware),
                                 wordLE(Settings, 71)));
        F.writeLine(intervalPart(QStringLiteral("2"), twoIntervalSeconds(Settings, 75, model, firmware),
                                 wordLE(Settings, 79)));
        return ok();
    }

    // The definitions the order runs; an entry outside 1..7 runs definition 1.
    std::array<bool, 8> used{};
    // The range test also keeps the index inside the array. A definition named several times is
    // marked once, so it gets one line.
    for (int k = 0; k < IntervalOrderLength; ++k) {
        const uint8_t entry = reg(Settings, IntervalOrderFirstRegister + k);
        used[entry >= 1 && entry <= 7 ? entry : 1] = true;
    }
    // The thresholds and their order must match intervalSeconds, because the channel byte sits
    // where that layout leaves room: offset 4 after the word interval, 3 before the seconds, 2
    // after the hours.
    const int channelOffset = FirmwareAtLeast(firmware, LoggerWordIntervalMinFirmware[model]) ? 4
                              : FirmwareAtLeast(firmware, LoggerFirmwareMinA[model])      ? 3
                                                                                          : 2;
    for (int i = 1; i <= 7; ++i) {
        if (!used[static_cast<std::size_t>(i)])
            continue;
        const int flagReg = IntervalFlagRegister(i);
        const uint8_t flags = reg(Settings, flagReg);
        QString line = intervalPart(QString::number(i), intervalSeconds(Settings, flagReg, model, firmware),
                                    wordLE(Settings, IntervalCountRegister(i)));
        if (family != TOptionColumns::None) {
            // A count of 100 leaves the line at 44 characters, so two blanks are added. A line
            // already past the column is not cut; its cells simply start further right.
            if (line.size() < OptionColumn)
                line += QString(OptionColumn - line.size(), u' ');
            line += optionCells(family, flags, reg(Settings, flagReg + channelOffset));
        }
        F.writeLine(line);
    }

    if (rules.SpecialIntervalLine) {
        // The special interval block: flag, hours, 0, minutes, seconds, count.
        const int64_t seconds = int64_t{reg(Settings, 166)} * 3600 + int64_t{reg(Settings, 168)} * 60 + reg(Settings, 169);
        F.writeLine(QStringLiteral(" Special Interval (SI)  :    ") + hmsFromSeconds(seconds) + QStringLiteral("  x  ") +
                    QString::number(wordLE(Settings, 170)));
    }

    QStringList order;
    // The register values are printed as they stand, so an entry of 0 appears as 0 here although
    // definition 1 was listed for it above.
    for (int k = 0; k < IntervalOrderLength; ++k)
        order << QString::number(reg(Settings, IntervalOrderFirstRegister + k));
    F.writeLine(QStringLiteral(" Measurement interval sequence: ") + order.join(u'-'));
    return ok();
}
