/*
 * Decodes the programmed start and the measuring intervals from the current recorder's MID image
 * into the shared NmsTemplate, and can write them out as a sequence template. DecodeMidNmsSettings
 * runs the decoding and hands the returned start to WriteNmsIni; ProgramMidDecoder offers the same
 * work behind an interface. Model and firmware choose the register layout. The image must be
 * loaded first, because missing registers read as 0 and give a plausible but empty sequence, not
 * an error.
 */
#include "app/MidDecoding.h"
#include "app/RecorderFiles.h"

#include "conversion/MidDecoder.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "platform/DateTime.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>

namespace {

// A register the image does not hold reads as 0.
int reg(int n) {
    return ImageByte(CurrentRecorder().MidImage, n).value_or(0);
}
// Low byte first: registers 0x2C and 0x01 give 0x012C, which is 300.
int word(int low) {
    return reg(low) | (reg(low + 1) << 8);
}

// With show off the error is silent; in both cases the callers carry on decoding.
void errorBox(bool show, const QString& text) {
    if (show)
        VornMessageBox(text, QString(), MB_ICONERROR);
}

TDateTime decodeDate(bool ShowErrors) {
    const TStartDate date = DecodeStartDate(CurrentRecorder().MidImage);
    // An out-of-range date is replaced without a message, while a date that does not exist is
    // reported and date.Date() is still returned.
    if (date.OutOfRange)
        return EncodeDate(2001, 1, 1);
    if (date.NoSuchDate)
        errorBox(ShowErrors, QStringLiteral("Error in MID start date"));
    return date.Date();
}

TDateTime decodeTime() {
    const int hour = reg(23), minute = reg(22), second = reg(21);
    // One bad field discards the whole time: 24:10:00 becomes 12:00:00, not 00:10:00.
    if (hour > 23 || minute > 59 || second > 59)
        return EncodeTime(12, 0, 0, 0);
    return EncodeTime(hour, minute, second, 0);
}

// Older firmware keeps the start as the programming time plus a delay: word (62, 63) hours,
// 64 minutes, 65 seconds; the recorder then starts on the next whole minute.
TDateTime startWithDelay(bool ShowErrors) {
    const int hours = word(62);
    const int minutes = reg(64);
    const int seconds = reg(65);
    // Whole days are counted apart from the rest, so they survive bad minutes or seconds. 50 hours
    // give 2 days (172800 s) here and 2 hours (7200 s) below; with 70 minutes only the 172800
    // remain.
    int64_t offset = int64_t(hours / 24) * 86400;
    if (minutes > 59 || seconds > 59)
        errorBox(ShowErrors, QStringLiteral("Error in recorder MID start date"));
    else
        offset += int64_t(hours % 24) * 3600 + minutes * 60 + seconds;
    // Adds what is missing to the full minute: a delay of 20 s on a programming time ending in 30
    // s makes 50, so 10 are added. Sums of 0 and 60 already lie on a minute.
    const int startSeconds = seconds + reg(21);
    if (startSeconds != 0 && startSeconds != 60)
        offset += 60 - startSeconds;
    // Date values count in days, so the seconds are divided by 86400; 43200 s add 0.5.
    return decodeDate(ShowErrors) + decodeTime() + double(offset) / 86400.0;
}

} // namespace

// Returns the start and fills the shared template as a side effect. Members that a layout does not
// carry are left alone and keep what an earlier decoding or edit put there.
TDateTime DecodeMidNmsTemplate(bool ShowErrors) {
    const TLoggerType model = CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
    const uint8_t fw = CurrentLogger ? CurrentLogger->Firmware : 1;
    TNmsTemplate& t = NmsDefinition().NmsTemplate;

    const TDateTime start = FirmwareAtLeast(fw, LoggerFirmwareMinB[model])
                                ? DecodeStartDateTime(SourceMidImage, ShowErrors)
                                : startWithDelay(ShowErrors);

    // This layout has two fixed sets of values and returns early, so Intervals and Sequence are
    // not touched. The first set also goes into the general fields.
    if (LoggerMoorlinLayout[model]) {
        t.H1 = uint16_t(reg(67));
        t.M1 = uint16_t(reg(69));
        t.S1 = uint16_t(reg(70));
        t.N1 = uint16_t(word(71));
        t.H2 = uint16_t(reg(75));
        t.M2 = uint16_t(reg(77));
        t.S2 = uint16_t(reg(78));
        t.N2 = uint16_t(word(79));
        t.Hours = t.H1;
        t.Minutes = t.M1;
        t.Seconds = t.S1;
        t.Primary = 0;
        t.Secondary = 0;
        // Mode 0 needs all four values of both sets to agree; one difference gives mode 1.
        const bool same = t.H1 == t.H2 && t.M1 == t.M2 && t.S1 == t.S2 && t.N1 == t.N2;
        t.IntervalMode = same ? 0 : 1;
        return start;
    }

    const bool newest = FirmwareAtLeast(fw, LoggerFirmwareMinC[model]);
    const bool minuteWord = FirmwareAtLeast(fw, LoggerFirmwareMinA[model]);
    for (int k = 1; k <= 7; ++k) {
        const int b = IntervalFlagRegister(k);
        const int f = reg(b);
        TNmsIntervalType& i = t.Intervals[static_cast<std::size_t>(k - 1)];
        // Bit 0x08 switches the value on and 0x10 selects between 1 and 2: 0x08 gives 1, 0x18
        // gives 2, and 0x10 alone gives 0.
        t.IntervalPrimary[static_cast<std::size_t>(k - 1)] = !(f & 0x08) ? 0 : (f & 0x10) ? 2 : 1;
        if (newest) {
            // A signed word whose unit the flags name; count and secondary are not in it.
            const int v = int16_t(uint16_t(word(b + 1)));
            // Cleared first, because each unit below sets only its own fields and a register
            // without a unit flag must leave a zero interval.
            i.Hours = i.Minutes = i.Seconds = 0;
            if (f & 0x01) {
                i.Seconds = uint16_t(v);
            } else if (f & 0x02) {
                // This unit is minutes: 90 becomes 1 hour 30 minutes. If several unit flags are
                // set, the first one tested wins.
                i.Hours = uint16_t(v / 60);
                i.Minutes = uint16_t(v % 60);
            } else if (f & 0x04) {
                i.Hours = uint16_t(v);
            }
            continue;
        }
        // Hours and minutes have a register each here. In the other layout a word of total minutes
        // fills b + 1 and b + 2, so 150 gives 2 hours 30 minutes and Secondary moves to b + 3.
        if (!minuteWord) {
            i.Hours = uint16_t(reg(b + 1));
            i.Secondary = uint16_t(reg(b + 2));
            i.Minutes = uint16_t(reg(b + 3));
        } else {
            const int w = word(b + 1);
            i.Hours = uint16_t(w / 60);
            i.Minutes = uint16_t(w % 60);
            i.Secondary = uint16_t(reg(b + 3));
        }
        i.Seconds = uint16_t(reg(b + 4));
        i.Count = uint16_t(word(b + 5));
    }
    // The general fields mirror the first interval, so this has to follow the loop.
    const TNmsIntervalType& first = t.Intervals[0];
    t.Hours = first.Hours;
    t.Minutes = first.Minutes;
    t.Seconds = first.Seconds;
    t.Secondary = first.Secondary;
    t.Primary = t.IntervalPrimary[0];
    for (int k = 0; k < IntervalOrderLength; ++k)
        t.Sequence[static_cast<std::size_t>(k)] = uint8_t(reg(IntervalOrderFirstRegister + k));

    if (model == KvoGPSNr) {
        t.GoodRule = uint16_t(reg(59));
        for (int k = 1; k <= 7; ++k) {
            // The flag registers are read again, since this model gives the bits further meanings.
            // 0x98 gives MgpsPrimary 1 and MgpsStdi 1; without 0x80 MgpsStdi would be 2. Either
            // bit of 0x60 sets MgpsAfterGood.
            const int f = reg(IntervalFlagRegister(k));
            const auto idx = static_cast<std::size_t>(k - 1);
            t.MgpsPrimary[idx] = (f & 0x08) ? 1 : 0;
            t.MgpsStdi[idx] = !(f & 0x10) ? 0 : (f & 0x80) ? 1 : 2;
            t.MgpsAfterGood[idx] = (f & 0x60) ? 1 : 0;
        }
        t.GpsPrimary = t.MgpsPrimary[0] != 0;
        t.AfterGood = t.MgpsAfterGood[0];
        t.DoStdi = t.MgpsStdi[0];
        t.Stdi = TIntervalDefinition{uint16_t(reg(166)), uint16_t(reg(168)), uint16_t(reg(169)),
                                     uint16_t(word(170))};
    }

    // The mode is 0 when the order repeats a single entry, as 1, 1, 1 does, and 1 as soon as one
    // entry differs from the first.
    bool allSame = true;
    for (uint8_t entry : t.Sequence)
        allSame = allSame && entry == t.Sequence[0];
    t.IntervalMode = allSame ? 0 : 1;
    return start;
}

// When writing fails the template in memory has already been replaced; false concerns the file
// alone.
bool DecodeMidNmsSettings(uint16_t Kind, bool ShowErrors) {
    const TDateTime start = DecodeMidNmsTemplate(ShowErrors);
    QString error;
    if (WriteNmsIni(Kind, start, &error))
        return true;
    EventLog::Write(QStringLiteral("Sequence template not written: ") + error);
    return false;
}

namespace {

// The leading "::" is needed: without it each method would call itself without end. The interface
// returns nothing, so a failed write shows only in the event log.
class TProgramMidDecoder final : public IMidDecoder {
public:
    void DecodeMidStartTime(bool ShowErrors) override { ::DecodeMidStartTime(ShowErrors); }
    void DecodeMidNmsSettings(uint8_t Kind, bool ShowErrors) override { ::DecodeMidNmsSettings(Kind, ShowErrors); }
};

} // namespace

IMidDecoder& ProgramMidDecoder() {
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static TProgramMidDecoder decoder;
    return decoder;
}
