/*
 * Decides which measurements of a pass are written and builds the report lines for samples found
 * out of range. A window is made from the settings and then asked about each measurement. The line
 * writer copies its unit and correction settings when constructed, but keeps references to the
 * output file and the time state, so both must outlive it. The public writers choose the channel;
 * write then puts together a DV line, a UV line or both from startLine, the value, endLine and the
 * correction, reusing one buffer.
 */
#include "conversion/OorLines.h"

#include "conversion/ConversionSettings.h"
#include "conversion/OutOfRange.h"
#include "conversion/UnitConversions.h"
#include "recorder/ClockFiles.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/UnitSettings.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

// The trailing spaces are part of the written text, so the column reads "DV-min  " up to the tab.
// The order must match the result codes used as index.
const std::array<QString, 3> OorReasonNames{QString(), QStringLiteral("min  "), QStringLiteral("max  ")};

TConvertWindow MakeConvertWindow(bool Reconversion, TDateTime ConnectionTime) {
    TConvertWindow w;
    w.Ranged = Reconversion && !PassSettings().ConvertRange.AllData;
    w.From = PassSettings().ConvertRange.FromMeasurement;
    w.To = PassSettings().ConvertRange.ToMeasurement;
    w.BeforeConnectionOnly = PassSettings().DisableFutureTimestamps && ConnectionTime > 0;
    w.ConnectionTime = ConnectionTime;
    return w;
}

TConvertWindow MakeConvertWindow(bool Reconversion) {
    // The time is copied into the window, so a later change of CurrentClk does not reach a window
    // already made.
    return MakeConvertWindow(Reconversion, CurrentRecorder().CurrentClk.PcTime);
}

TWindowPlace ConvertWindowPlace(const TConvertWindow& Window, int32_t MeasurementNumber,
                                const TMeasurementTimeState& Time) {
    // Both ends belong to the range: 10 to 20 takes in eleven measurements. This test comes first,
    // so a measurement that is outside the range and also late is reported as OutsideRange.
    if (Window.Ranged && (MeasurementNumber < Window.From || MeasurementNumber > Window.To))
        return TWindowPlace::OutsideRange;
    if (Window.BeforeConnectionOnly) {
        // In milliseconds: a stamp equal to the connection time must compare equal (and so be
        // left out) however the two day fractions were computed.
        const auto ms = [](TDateTime t) { return std::llround(t * 86400000.0); };
        // A day has 86,400,000 ms, so a stamp one second before the connection differs by 1000 and
        // passes, while rounding noise in the day fraction vanishes.
        if (ms(MeasurementDateTime(Time)) >= ms(Window.ConnectionTime))
            return TWindowPlace::AtOrAfterConnection;
    }
    return TWindowPlace::Written;
}

bool InConvertWindow(const TConvertWindow& Window, int32_t MeasurementNumber,
                     const TMeasurementTimeState& Time) {
    return ConvertWindowPlace(Window, MeasurementNumber, Time) == TWindowPlace::Written;
}

// --- Out-of-range lines ------------------------------------------------------------------------

TOorLineWriter::TOorLineWriter(TextWriter& File, const TMeasurementTimeState& Time)
    : file_(File), time_(Time), dvCorrection_(PassSettings().OorDvCorrection != OorNoCorrection),
      uvCorrection_(PassSettings().OorUvCorrection != OorNoCorrection), temp_{QStringLiteral("Temp"),
                                                                              QStringLiteral("Temp"),
                                                                              TempUnitSetting.Decimals,
                                                                              TempUnitSetting.Unit == 1},
      ti_{QStringLiteral("Ti"), QStringLiteral("Ti"), TiUnitSetting.Decimals, TiUnitSetting.Unit == 1},
      press_{QStringLiteral("Press"), QStringLiteral("Press"), PressUnitSetting.Decimals, false},
      conduc_{QStringLiteral("Conduc"), QStringLiteral("Conduc"), SalUnitSetting.Decimals, false},
      salinity_{QStringLiteral("Conduc"), QStringLiteral("Salinty"), SalUnitSetting.Decimals, false},
      light_{QStringLiteral("Light"), QStringLiteral("Light"), LightUnitSetting.Decimals, false},
      angleDecimals_(AngleDecimals) {
    line_.reserve(96);
}

namespace {

// Windows-1252 has one byte per character, so the length in UTF-16 units is room enough; the
// second resize cuts the string back to the bytes really written. The pointer is taken after the
// first resize because growing may move the buffer.
void appendText(std::string& line, QStringView text) {
    const std::size_t at = line.size();
    line.resize(at + static_cast<std::size_t>(text.size()));
    line.resize(at + static_cast<std::size_t>(Cp1252::encodeTo(text, line.data() + at)));
}

// An int64 needs at most 20 characters with its sign, so to_chars cannot run out of room in 24 and
// its error code is not looked at.
void appendNumber(std::string& line, int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    line.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

void appendValue(std::string& line, int decimals, Extended value, QChar decimalSeparator) {
    char buf[MaxValueChars];
    line.append(buf, static_cast<std::size_t>(FormatValueChars(decimals, value, decimalSeparator, buf)));
}

} // namespace

// The lines are built as the bytes they are written as, in one buffer kept for the pass.
void TOorLineWriter::startLine(int32_t MeasurementNumber, const QString& Name) {
    line_.clear();
    char buf[128];
    const qsizetype texts = time_.DateText.size() + time_.TimeText.size() + Name.size();
    // The limit keeps the fast path inside buf: 96 text bytes, at most 11 for the number and 5
    // separators make 112 of 128. Raising it or adding a column means doing this sum again. Both
    // paths must give the same bytes.
    if (texts > 96) { // not the usual short texts: piece by piece
        line_ += '\t';
        appendNumber(line_, MeasurementNumber);
        line_ += '\t';
        appendText(line_, time_.DateText);
        line_ += ' ';
        appendText(line_, time_.TimeText);
        line_ += '\t';
        appendText(line_, Name);
        line_ += '\t';
        return;
    }
    char* p = buf;
    *p++ = '\t';
    p = std::to_chars(p, p + 12, MeasurementNumber).ptr;
    *p++ = '\t';
    p += Cp1252::encodeTo(time_.DateText, p);
    *p++ = ' ';
    p += Cp1252::encodeTo(time_.TimeText, p);
    *p++ = '\t';
    p += Cp1252::encodeTo(Name, p);
    *p++ = '\t';
    line_.append(buf, static_cast<std::size_t>(p - buf));
}

void TOorLineWriter::endLine(const char* Kind, uint8_t Reason) {
    line_ += '\t';
    line_ += Kind;
    // A code beyond the table adds no word, which keeps the index in bounds; the tab still
    // follows, so the columns stay in place.
    if (Reason < OorReasonNames.size())
        appendText(line_, OorReasonNames[Reason]);
    line_ += '\t';
}

void TOorLineWriter::write(const TChannel& Channel, int32_t MeasurementNumber, uint8_t DvReason,
                           uint8_t UvReason, const QString& DvText, Extended UvValue, uint16_t Raw,
                           Extended Value, const QString* ValueText) {
    // Each block stands alone and starts its line afresh, since startLine empties the shared
    // buffer.
    if (DvReason > 0) {
        startLine(MeasurementNumber, Channel.DvName);
        appendNumber(line_, Raw);
        endLine("DV-", DvReason);
        if (dvCorrection_)
            appendText(line_, DvText);
        file_.writeEncodedLine(line_);
    }
    if (UvReason > 0) {
        const QChar separator = time_.Format.DecimalSeparator;
        startLine(MeasurementNumber, Channel.UvName);
        // UvValue comes in °C and is converted here, whereas Value below is already in the output
        // unit and must not be converted a second time.
        appendValue(line_, Channel.Decimals, Channel.Fahrenheit ? CelsiusToFahrenheit(UvValue) : UvValue,
                    separator);
        endLine("UV-", UvReason);
        if (uvCorrection_) {
            // A caller that formatted the corrected value itself passes it as ValueText, and Value
            // is then not read.
            if (ValueText)
                appendText(line_, *ValueText);
            else
                appendValue(line_, Channel.Decimals, Value, separator);
        }
        file_.writeEncodedLine(line_);
    }
}

void TOorLineWriter::WriteTempOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                      const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value) {
    write(temp_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WriteTiOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                    const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value) {
    write(ti_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WritePressOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                       const QString& DvText, Extended UvValue, uint16_t Raw,
                                       Extended Value) {
    write(press_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WriteConducOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                        const QString& DvText, Extended UvValue, uint16_t Raw,
                                        Extended Value) {
    write(conduc_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WriteSalinityOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                          const QString& DvText, Extended UvValue, uint16_t Raw,
                                          Extended Value) {
    // Uses the same decimals as the conductivity writer; only the name in the UV line differs.
    write(salinity_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WriteLightOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                       const QString& DvText, Extended UvValue, uint16_t Raw,
                                       Extended Value) {
    write(light_, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, Value, nullptr);
}

void TOorLineWriter::WriteNamedOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                                       const QString& Name, Extended UvValue, uint16_t Raw,
                                       const QString& DvText, const QString& ValueText) {
    // The channel is built per call because its name comes from the caller; both lines use that
    // name, and no Fahrenheit conversion applies. The 0 passed as Value is a filler that write
    // does not read, since ValueText is set.
    const TChannel named{Name, Name, angleDecimals_, false};
    write(named, MeasurementNumber, DvReason, UvReason, DvText, UvValue, Raw, 0, &ValueText);
}
