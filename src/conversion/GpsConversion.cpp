#include "conversion/GpsConversion.h"

#include "conversion/RawReader.h"
#include "core/LoggerType.h"
#include "platform/TextFile.h"

#include <cmath>

namespace {

int daysInMonth(int month, int year) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[(month - 1) % 12];
}

QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

constexpr int ListingLineWidth = 27; // single entries a listing line holds (a triple counts three)

} // namespace

TGpsClock TGpsClock::FromDateTime(TDateTime Value) {
    TGpsClock c;
    int y = 0, ms = 0;
    DecodeDateTime(Value, y, c.Month, c.Day, c.Hour, c.Minute, c.Second, ms);
    c.Year = y % 100;
    return c;
}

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

QString TGpsClock::DateText(const TDataFileFormat& Format) const {
    const QChar s = Format.DateSeparator;
    if (Format.Settings.Order() == FormatSettings::DateOrder::MDY)
        return two(Month) + s + two(Day) + s + two(Year);
    return two(Day) + s + two(Month) + s + two(Year);
}

QString TGpsClock::TimeText(const TDataFileFormat& Format) const {
    const QChar s = Format.TimeSeparator;
    return two(Hour) + s + two(Minute) + s + two(Second);
}

TGpsBankSizes GpsBankSizes(uint8_t Firmware) {
    if (Firmware >= LoggerBank64KMinFirmware[KvoGPSNr])
        return {LoggerFirstBankSize64K[KvoGPSNr], 65533};
    return {LoggerTypeTable[KvoGPSNr].FirstBankSize, 32765};
}

TGpsByteStream::TGpsByteStream(TRawInput& Input, TextWriter* Dac, TGpsBankSizes Sizes)
    : input_(Input), dac_(Dac), sizes_(Sizes) {}

std::optional<uint8_t> TGpsByteStream::raw() {
    uint8_t b = 0;
    if (!input_.ReadByte(b))
        return std::nullopt;
    return b;
}

void TGpsByteStream::entry(const QString& Text, int Width) {
    if (lineFill_ == 0)
        line_ = u' ' + Int64ToStrWidth(5, entries_ + 1);
    line_ += Text;
    entries_ += Width;
    lineFill_ += Width;
    if (lineFill_ >= ListingLineWidth) {
        if (dac_)
            dac_->writeLine(line_);
        line_.clear();
        lineFill_ = 0;
        singlesInGroup_ = 0;
    }
}

void TGpsByteStream::bankCheck() {
    const int32_t size = bank_ == 1 ? sizes_.First : sizes_.Others;
    if (++count_ < size)
        return;
    // The two bytes after the bank's data are no data.
    uint8_t last = 0;
    for (int i = 0; i < 2; ++i) {
        if (const auto b = raw())
            last = *b;
    }
    Finish();
    if (dac_) {
        dac_->writeLine(bank_ > 1 ? QStringLiteral("    ") + Int64ToStrWidth(3, last) + QStringLiteral(" ------------")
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
    QString text = u' ' + Int64ToStrWidth(3, *b);
    if (++singlesInGroup_ % 3 == 0)
        text += QStringLiteral("    ");
    entry(text, 1);
    bankCheck();
    return b;
}

std::optional<std::array<uint8_t, 3>> TGpsByteStream::Triple() {
    std::array<uint8_t, 3> t{};
    for (uint8_t& x : t) {
        const std::optional<uint8_t> b = raw();
        if (!b)
            return std::nullopt;
        x = *b;
        bankCheck();
    }
    entry(QStringLiteral("    ") + Int64ToStrWidth(3, t[0]) + u' ' + Int64ToStrWidth(3, t[1]) + u' ' +
              Int64ToStrWidth(3, t[2]),
          3);
    return t;
}

void TGpsByteStream::Finish() {
    if (lineFill_ > 0 && dac_)
        dac_->writeLine(line_);
    line_.clear();
    lineFill_ = 0;
    singlesInGroup_ = 0;
}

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
