/*
 * Turns the recorder's raw data back into numbered, dated events. The byte stream hands out data
 * bytes, skips the bytes that close each bank and, on the way, lists what it read. The schedule
 * comes either from a register image or from a sequence definition, and the replay runs it against
 * a calendar clock, asking the sink for measurements and acquisitions in the order the program
 * would have made them. What an acquisition reports back (codes, a flagged marker, a secondary
 * part) changes the slots that follow, so events have to be replayed from the first one on and
 * cannot be worked out singly.
 */
#include "conversion/GpsConversion.h"

#include "conversion/RawReader.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace {

// Years carry two digits here, so a plain test by four is enough: year 0 counts as a leap year, as
// 2000 was.
int daysInMonth(int month, int year) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[(month - 1) % 12];
}

// Two digits of v (0..99) at p.
void putTwo(QChar* p, int v) {
    p[0] = QChar(u'0' + v / 10 % 10);
    p[1] = QChar(u'0' + v % 10);
}

// Overwrites all eight characters, so a string can be reused without clearing it. 7, 5 and 9 with
// ':' give "07:05:09".
void fillThree(QString& out, int a, QChar s, int b, int c) {
    out.resize(8);
    QChar* p = out.data();
    putTwo(p, a);
    p[2] = s;
    putTwo(p + 3, b);
    p[5] = s;
    putTwo(p + 6, c);
}

// A byte's value right-aligned in three characters.
struct TByteTexts {
    std::array<std::array<char, 3>, 256> text{};
    // Digits are filled in from the right, and the do loop runs at least once, so 0 becomes "  0"
    // and 42 becomes " 42".
    TByteTexts() {
        for (int v = 0; v < 256; ++v) {
            text[std::size_t(v)] = {' ', ' ', ' '};
            int x = v;
            int i = 2;
            do {
                text[std::size_t(v)][std::size_t(i--)] = char('0' + x % 10);
                x /= 10;
            } while (x > 0);
        }
    }
};
const TByteTexts ByteTexts;

void appendByte3(std::string& out, uint8_t v) {
    out.append(ByteTexts.text[v].data(), 3);
}

// A line may run over this: a triple added at 26 ends at 29, which is why endEntry compares with
// >= and not ==.
constexpr int ListingLineWidth = 27; // single entries a listing line holds (a triple counts three)

} // namespace

// Milliseconds are dropped and the year is cut to two digits, the form that Advance and the text
// methods work with.
TGpsClock TGpsClock::FromDateTime(TDateTime Value) {
    TGpsClock c;
    int y = 0, ms = 0;
    DecodeDateTime(Value, y, c.Month, c.Day, c.Hour, c.Minute, c.Second, ms);
    c.Year = y % 100;
    return c;
}

// Moves forward only; zero or negative seconds leave the clock as it is. Whole days are split off
// first, so seconds, minutes and hours need at most one carry each. 23:59:30 plus 90 s gives
// second 60, so 0 and a carry, minute 61, so 1 and a carry, hour 24, so 0 and one more day:
// 00:01:00.
void TGpsClock::Advance(int64_t Seconds) {
    if (Seconds <= 0)
        return;
    int64_t days = Seconds / 86400;
    int64_t rest = Seconds % 86400;
    Second += int(rest % 60);
    Minute += int(rest / 60 % 60);
    Hour += int(rest / 3600);
    if (Second >= 60) {
        Second -= 60;
        ++Minute;
    }
    if (Minute >= 60) {
        Minute -= 60;
        ++Hour;
    }
    if (Hour >= 24) {
        Hour -= 24;
        ++days;
    }
    // Going day by day lets month ends and leap days fall out of daysInMonth; year 99 is followed
    // by 0.
    for (; days > 0; --days) {
        if (++Day > daysInMonth(Month, Year)) {
            Day = 1;
            if (++Month > 12) {
                Month = 1;
                Year = Year >= 99 ? 0 : Year + 1;
            }
        }
    }
}

// MDY puts the month first, any other order the day; the year is last in both.
void TGpsClock::FillDateText(QString& Out, const TDataFileFormat& Format) const {
    if (Format.Settings.Order() == FormatSettings::DateOrder::MDY)
        fillThree(Out, Month, Format.DateSeparator, Day, Year);
    else
        fillThree(Out, Day, Format.DateSeparator, Month, Year);
}

void TGpsClock::FillTimeText(QString& Out, const TDataFileFormat& Format) const {
    fillThree(Out, Hour, Format.TimeSeparator, Minute, Second);
}

QString TGpsClock::DateText(const TDataFileFormat& Format) const {
    QString out;
    FillDateText(out, Format);
    return out;
}

QString TGpsClock::TimeText(const TDataFileFormat& Format) const {
    QString out;
    FillTimeText(out, Format);
    return out;
}

TGpsBankSizes GpsBankSizes(uint8_t Firmware) {
    const TBankEnds e = BankEndsOf({KvoGPSNr, Firmware});
    return {e.FirstEnd, e.LaterEnd, e.LaterBytes};
}

// Dac may be null: bytes are then still counted and bank ends skipped, but nothing is listed.
TGpsByteStream::TGpsByteStream(TRawInput& Input, TextWriter* Dac, TGpsBankSizes Sizes)
    : input_(Input), dac_(Dac), sizes_(Sizes) {}

// Reads without listing or counting, which is what the bytes closing a bank need.
std::optional<uint8_t> TGpsByteStream::raw() {
    uint8_t b = 0;
    if (!input_.ReadByte(b))
        return std::nullopt;
    return b;
}

// Does nothing in mid-line. entries_ does not yet include the entry about to be added, hence the +
// 1: after a full line of 27 single bytes the next line starts with 28.
void TGpsByteStream::beginEntry() {
    if (lineFill_ != 0)
        return;
    // " " and the number of the line's first entry in five characters (more when it needs them).
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, entries_ + 1).ptr;
    const int n = int(end - digits);
    line_.assign(1, ' ');
    if (n < 5)
        line_.append(std::size_t(5 - n), ' ');
    line_.append(digits, std::size_t(n));
}

void TGpsByteStream::endEntry(int Width) {
    entries_ += Width;
    lineFill_ += Width;
    if (lineFill_ >= ListingLineWidth) {
        if (dac_)
            dac_->writeEncodedLine(line_);
        // Cleared without a listing too, or the line would grow with the whole stream.
        line_.clear();
        lineFill_ = 0;
        singlesInGroup_ = 0;
    }
}

// Must run once for each data byte, since count_ decides where the data stops and the closing
// bytes begin. It skips those as soon as the bank is full, so the next read starts on data again.
// Entry numbers run on across banks.
void TGpsByteStream::bankCheck() {
    const int32_t size = bank_ == 1 ? sizes_.First : sizes_.Others;
    if (++count_ < size)
        return;
    // The bytes after the bank's data are no data.
    uint8_t last = 0;
    for (int i = 0; i < sizes_.EndBytes; ++i) {
        if (const auto b = raw())
            last = *b;
    }
    // The open line has to be written before the divider, or entries of the full bank would appear
    // below it.
    Finish();
    // After bank 1 the second divider line carries the number 2. From bank 2 on, the first one
    // also shows the last closing byte read.
    if (dac_) {
        dac_->writeLine(bank_ > 1 ? QStringLiteral("    ") + Int64ToStrWidth(3, last) +
                                        QStringLiteral(" ------------")
                                  : QStringLiteral(" ------------"));
        dac_->writeLine(QStringLiteral("------------  ") + QString::number(bank_ + 1) +
                        QStringLiteral("  -----------------------------------"));
    }
    count_ = 0;
    ++bank_;
}

std::optional<uint8_t> TGpsByteStream::Byte() {
    const std::optional<uint8_t> b = raw();
    if (!b)
        return std::nullopt;
    beginEntry();
    line_ += ' ';
    appendByte3(line_, *b);
    if (++singlesInGroup_ % 3 == 0)
        line_.append(4, ' ');
    // The entry is finished before the bank check, so the byte that fills a bank is still listed
    // above the divider.
    endEntry(1);
    bankCheck();
    return b;
}

// A stream that ends inside the triple gives none and lists none of its bytes, though those
// already read are used up.
std::optional<std::array<uint8_t, 3>> TGpsByteStream::Triple() {
    std::array<uint8_t, 3> t{};
    for (uint8_t& x : t) {
        const std::optional<uint8_t> b = raw();
        if (!b)
            return std::nullopt;
        x = *b;
        // A bank may end inside a triple. The check runs before anything of the triple is listed,
        // so the whole triple appears below the divider.
        bankCheck();
    }
    beginEntry();
    line_.append(4, ' ');
    appendByte3(line_, t[0]);
    line_ += ' ';
    appendByte3(line_, t[1]);
    line_ += ' ';
    appendByte3(line_, t[2]);
    endEntry(3);
    return t;
}

// Writes a line that is not full yet, so it is also needed after the last entry. A second call in
// a row writes nothing.
void TGpsByteStream::Finish() {
    if (lineFill_ > 0 && dac_)
        dac_->writeEncodedLine(line_);
    line_.clear();
    lineFill_ = 0;
    singlesInGroup_ = 0;
}

// Most counters rise by at most one per acquisition, while ReadPositions and CompiledGood add up
// code records: one with six records, four of them good, adds 1 to Attempts, 6 and 4.
void CountGpsAcquisition(TGpsConversionCounters& Counters, const TGpsAcquisitionResult& Acquisition) {
    ++Counters.Attempts;
    Counters.SoundDetections += Acquisition.HadCodes ? 1 : 0;
    Counters.LgReads += Acquisition.SecondaryRan ? 1 : 0;
    Counters.ReadPositions += Acquisition.CodeRecords;
    Counters.HgCodes += Acquisition.PrimaryCodes ? 1 : 0;
    Counters.LgCodes += Acquisition.SecondaryCodes ? 1 : 0;
    Counters.LcGood += Acquisition.Flagged ? 1 : 0;
    Counters.CompiledGood += Acquisition.GoodCodes;
}

// --- The recorder's program replayed ----------------------------------------------------------

namespace {

// Holds the program's state between slots. It keeps references to the schedule and the sink, so
// both must outlive it.
class TReplay {
public:
    TReplay(const TGpsSchedule& Schedule, uint8_t Firmware, IGpsReplaySink& Sink)
        : schedule_(Schedule), firmware_(Firmware), sink_(Sink) {
        // A copy, because afterGoodRule can switch a type's mode for the rest of the replay while
        // the schedule stays const.
        for (std::size_t k = 0; k < 7; ++k)
            primaryByType_[k] = Schedule.Types[k].GpsPrimary;
    }

    // Measurement 1 is taken at the start plus the offset, with no interval before it. A
    // lastMeasurement of 0 means no limit.
    TGpsReplayResult Run(TGpsClock start, int64_t offset, uint32_t lastMeasurement) {
        clock_ = start;
        clock_.Advance(offset);
        loadType(1);
        if (!sink_.Measurement(mesNr_, clock_, false))
            return result();
        lastSlot_ = clock_;
        if (lastMeasurement > 0 && mesNr_ >= lastMeasurement)
            return result();
        // The first measurement is the first of the first type's run.
        nextMeasurement();
        while (!sink_.AtEnd() && !ended_) {
            clock_.Advance(type().Seconds);
            // Noted before slot() runs, because the rules in there may move clock_ on.
            lastSlot_ = clock_;
            slot();
            if (ended_)
                break;
            if (lastMeasurement > 0 && mesNr_ >= lastMeasurement)
                break;
            nextMeasurement();
        }
        return result();
    }

private:
    const TGpsIntervalType& type() const { return schedule_.Types[std::size_t(typeNr_ - 1)]; }

    // Steps count from 1, and a cycle entry outside 1..7 is taken as type 1. The mode comes from
    // primaryByType_, so a swap outlasts the run, whereas stdiOn_ and everyNthValue_ are restored
    // from the schedule. Clearing swapped_ allows one new swap per run.
    void loadType(int step) {
        step_ = step;
        const uint8_t t = schedule_.Cycle[std::size_t(step - 1)];
        typeNr_ = t >= 1 && t <= 7 ? t : 1;
        primary_ = primaryByType_[std::size_t(typeNr_ - 1)];
        stdiOn_ = type().Stdi;
        everyNthValue_ = type().EveryNth;
        swapped_ = false;
    }

    TGpsReplayResult result() const {
        TGpsReplayResult r;
        r.LastMesNr = mesNr_;
        r.LastSlot = lastSlot_;
        r.NextSlot = lastSlot_;
        r.NextSlot.Advance(type().Seconds);
        return r;
    }

    bool measure(bool halfMinute = false) {
        if (!sink_.Measurement(mesNr_, clock_, halfMinute)) {
            ended_ = true;
            return false;
        }
        return true;
    }

    // An acquisition cut off by the end of the data also ends the replay. lastSecondary_ keeps its
    // value until the next acquisition, as nextMeasurement may look at it later.
    std::optional<TGpsAcquisitionResult> acquire() {
        std::optional<TGpsAcquisitionResult> a = sink_.Acquisition(mesNr_, clock_);
        if (!a || a->EndOfData)
            ended_ = true;
        if (a)
            lastSecondary_ = a->SecondaryRan;
        return a;
    }

    // With a value of 4, three calls just count and the fourth sets the flags and starts over; 0
    // turns this off. flagA_ asks for a measurement in primary mode, flagB_ for an acquisition
    // otherwise.
    void countEveryNth(bool a, bool b) {
        if (everyNthValue_ == 0)
            return;
        if (++everyNth_ >= everyNthValue_) {
            everyNth_ = 0;
            flagA_ = a;
            flagB_ = b;
        }
    }

    // At a 60 s interval a secondary part takes up one further slot: the run's count and the clock
    // move on, the measurement number does not.
    void sixtySecondRule(const TGpsAcquisitionResult& a) {
        if (a.SecondaryRan && type().Seconds == 60) {
            ++counter_;
            clock_.Advance(60);
        }
    }

    // Acts on a flagged marker alone. AfterGood 1 swaps the mode once per run and stores it for
    // the type's later runs; 2 turns off primary mode and the every-nth count until loadType
    // restores them.
    void afterGoodRule(const TGpsAcquisitionResult& a) {
        if (!a.Flagged)
            return;
        if (type().AfterGood == 1 && !swapped_) {
            primary_ = !primary_;
            primaryByType_[std::size_t(typeNr_ - 1)] = primary_;
            swapped_ = true;
        } else if (type().AfterGood == 2) {
            primary_ = false;
            everyNthValue_ = 0;
        }
        if (stdiOn_) {
            // Has to come before specialInterval, which reads stdiOn_ to decide whether the clock
            // goes back.
            if (type().StdiOnce)
                stdiOn_ = false;
            specialInterval();
        }
    }

    // Takes extra measurements with numbers of their own; a count of 0 means one. With 3 runs of
    // 10 s after number 20, it makes 21, 22 and 23 at +10, +20 and +30 s. If the special interval
    // stays on, the clock then returns to where it was; if it was a single one, the clock stays at
    // +30 s.
    void specialInterval() {
        const TGpsClock saved = clock_;
        const int runs = schedule_.StdiCount == 0 ? 1 : schedule_.StdiCount;
        for (int i = 0; i < runs && !sink_.AtEnd(); ++i) {
            clock_.Advance(schedule_.StdiSeconds);
            ++mesNr_;
            if (!measure())
                break;
        }
        stdiRan_ = true;
        if (stdiOn_)
            clock_ = saved;
    }

    // In primary mode the acquisition comes first and decides whether a measurement follows;
    // otherwise the measurement comes first and an acquisition follows when flagB_ is set.
    void slot() {
        if (primary_) {
            const auto a = acquire();
            countEveryNth(true, false);
            if (!a || ended_)
                return;
            if (a->HadCodes) {
                // Up to firmware 13, codes bring no measurement of their own; one due by flagA_ is
                // still made.
                if (firmware_ > 13 && !measure())
                    return;
                if (flagA_) {
                    flagA_ = false;
                    if (!measure(true))
                        return;
                }
                sixtySecondRule(*a);
                afterGoodRule(*a);
            } else if (flagA_) {
                flagA_ = false;
                measure();
            }
        } else {
            if (!measure())
                return;
            // Counted before the test, so the nth slot itself makes the acquisition.
            countEveryNth(false, true);
            if (flagB_) {
                flagB_ = false;
                const auto a = acquire();
                if (!a || ended_)
                    return;
                sixtySecondRule(*a);
                if (a->HadCodes)
                    afterGoodRule(*a);
            }
        }
    }

    // Numbers the next slot and, once the run's count is reached, goes to the next cycle step. A
    // count of 5 lasts five calls, fewer if the 60 s rule raised counter_.
    void nextMeasurement() {
        ++mesNr_;
        if (++counter_ < type().Count)
            return;
        counter_ = 0;
        everyNth_ = 0;
        flagA_ = flagB_ = false;
        // Step 14 wraps to 1. The corrections below read type() and so must follow this call: they
        // are those of the new type.
        loadType(step_ % 14 + 1);
        // After a special interval in the finished run, the new run starts with CorrCount slots
        // already counted and the clock moved on by the type's correction time.
        if (stdiRan_) {
            counter_ = type().CorrCount;
            clock_.Advance(int64_t(type().CorrHours) * 3600 + int64_t(type().CorrMinutes) * 60);
            stdiRan_ = false;
        }
        if (lastSecondary_ && type().Seconds == 60) {
            ++counter_;
            clock_.Advance(60);
        }
    }

    const TGpsSchedule& schedule_;
    uint8_t firmware_;
    IGpsReplaySink& sink_;
    std::array<bool, 7> primaryByType_{};
    TGpsClock clock_;
    TGpsClock lastSlot_;
    uint32_t mesNr_ = 1;
    int step_ = 1;
    int typeNr_ = 1;
    // Slots used up in the current run, including those added by the 60 s rule or preset from
    // CorrCount.
    int32_t counter_ = 0;
    int32_t everyNth_ = 0;
    int32_t everyNthValue_ = 0;
    bool flagA_ = false, flagB_ = false;
    bool primary_ = false;
    bool stdiOn_ = false;
    // Stays set until the next change of type, where the correction is applied.
    bool stdiRan_ = false;
    bool swapped_ = false;
    bool lastSecondary_ = false;
    bool ended_ = false;
};

} // namespace

TGpsReplayResult ReplayGpsProgram(const TGpsSchedule& Schedule, uint8_t Firmware, TGpsClock Start,
                                  int64_t StartOffset, uint32_t LastMeasurement, IGpsReplaySink& Sink) {
    TReplay replay(Schedule, Firmware, Sink);
    return replay.Run(Start, StartOffset, LastMeasurement);
}

// Registers that the image does not hold read as 0. The interval's layout depends on the firmware,
// while flags, count and corrections sit at the same places in all three.
TGpsSchedule GpsScheduleFromImage(std::span<const uint8_t> Image, uint8_t Firmware) {
    const auto reg = [Image](int n) { return int(ImageByte(Image, n).value_or(0)); };
    // Low byte first: 44 followed by 1 is 300.
    const auto word = [&reg](int n) { return reg(n) + 256 * reg(n + 1); };
    const bool wordInterval = FirmwareAtLeast(Firmware, LoggerFirmwareMinC[KvoGPSNr]);
    const bool minuteWord = FirmwareAtLeast(Firmware, LoggerFirmwareMinA[KvoGPSNr]);
    TGpsSchedule s;
    for (int k = 1; k <= 7; ++k) {
        TGpsIntervalType& t = s.Types[std::size_t(k - 1)];
        const int b = IntervalFlagRegister(k);
        const int f = reg(b);
        if (wordInterval) {
            // A signed word in the unit the flags name.
            const int v = int16_t(uint16_t(word(b + 1)));
            // The lowest unit bit set wins, and none gives 0. A word of 90 with bit 1 is 5400 s.
            // Since Advance ignores values below 1, a zero or negative interval leaves the clock
            // standing.
            t.Seconds = (f & 0x01) ? v : (f & 0x02) ? int64_t(v) * 60 : (f & 0x04) ? int64_t(v) * 3600 : 0;
        } else if (minuteWord) {
            t.Seconds = int64_t(word(b + 1)) * 60 + reg(b + 4);
            t.EveryNth = reg(b + 3);
        } else {
            t.Seconds = int64_t(reg(b + 1)) * 3600 + int64_t(reg(b + 3)) * 60 + reg(b + 4);
            t.EveryNth = reg(b + 2);
        }
        t.Count = word(b + 5);
        t.GpsPrimary = (f & 0x08) != 0;
        t.Stdi = (f & 0x10) != 0;
        t.StdiOnce = (f & 0x80) != 0;
        // Bit 5 takes precedence when both bits are set.
        t.AfterGood = (f & 0x20) ? 2 : (f & 0x40) ? 1 : 0;
        // Four registers per type: type 3 has its hours at 141, its minutes at 142 and its count
        // at 143 and 144.
        const int c = 133 + 4 * (k - 1);
        t.CorrHours = uint8_t(reg(c));
        t.CorrMinutes = uint8_t(reg(c + 1));
        t.CorrCount = uint16_t(word(c + 2));
    }
    for (int k = 0; k < IntervalOrderLength; ++k)
        s.Cycle[std::size_t(k)] = uint8_t(reg(IntervalOrderFirstRegister + k));
    s.StdiSeconds = int64_t(reg(166)) * 3600 + int64_t(reg(168)) * 60 + reg(169);
    s.StdiCount = uint16_t(word(170));
    return s;
}

// Takes intervals, options and cycle from the definitions, but the correction values still from
// the image, at the same registers as GpsScheduleFromImage.
TGpsSchedule GpsScheduleFromDefinition(const TSequenceDefinition& Definition, const TIntervalDefinition& Stdi,
                                       std::span<const uint8_t> Image) {
    const auto reg = [Image](int n) { return int(ImageByte(Image, n).value_or(0)); };
    // The same reading of the options as a start writes them into the flag byte.
    const auto options = [](TGpsIntervalType& t, const TSequenceGpsOptions& g) {
        t.GpsPrimary = g.Primary;
        t.Stdi = g.Stdi > 0;
        t.StdiOnce = g.Stdi == 1;
        t.AfterGood = g.AfterGood == 1 || g.AfterGood == 2 ? g.AfterGood : 0;
    };
    TGpsSchedule s;
    for (std::size_t k = 0; k < s.Types.size(); ++k) {
        TGpsIntervalType& t = s.Types[k];
        if (Definition.MultiInterval) {
            const TSequenceIntervalDefinition& d = Definition.Intervals[k];
            t.Seconds = int64_t(d.Hours) * 3600 + int64_t(d.Minutes) * 60 + d.Seconds;
            t.Count = d.Count;
            t.EveryNth = d.Channel;
            options(t, Definition.IntervalGps[k]);
        } else {
            // A start writes the single interval into every type with the count 65535.
            const TIntervalDefinition& d = Definition.SingleInterval;
            t.Seconds = int64_t(d.Hours) * 3600 + int64_t(d.Minutes) * 60 + d.Seconds;
            t.Count = 65535;
            t.EveryNth = Definition.SingleChannel;
            options(t, Definition.SingleGps);
        }
        const int c = 133 + 4 * int(k);
        t.CorrHours = uint8_t(reg(c));
        t.CorrMinutes = uint8_t(reg(c + 1));
        t.CorrCount = uint16_t(reg(c + 2) + 256 * reg(c + 3));
    }
    // In the single case the cycle stays on type 1, so reaching 65535 just loads the same type
    // again.
    if (Definition.MultiInterval)
        s.Cycle = Definition.Order;
    else
        s.Cycle.fill(1);
    s.StdiSeconds = int64_t(Stdi.Hours) * 3600 + int64_t(Stdi.Minutes) * 60 + Stdi.Seconds;
    s.StdiCount = Stdi.Count;
    return s;
}
