#include "conversion/OorLines.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"

#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OutOfRange.h"
#include "core/Formatting.h"
#include "recorder/ClockFiles.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>
#include <ostream>

// Readable failure output for the line lists.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class OorLinesTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        ResetConversionSettings();
        ResetGlobalVariables();
        ResetDataFileFormat();
        CurrentRecorder().CurrentClk = TClkRecord{};
    }

    // Measurement time 01.05.24 12:02:00 with the given decimal separator.
    static TMeasurementTimeState timeAt(int hour, int minute, int second, QChar decimal = u'.') {
        TMeasurementTimeState s;
        s.Calendar = TMeasurementCalendar{24, 5, 1, hour, minute, second};
        s.DateText = QStringLiteral("01.05.24");
        s.TimeText = TwoDigitText(hour) + u':' + TwoDigitText(minute) + u':' + TwoDigitText(second);
        s.Format.DecimalSeparator = decimal;
        return s;
    }

    // The lines a writer appends, CR LF split, Windows-1252 decoded.
    static QStringList linesOf(const TMeasurementTimeState& time,
                               const std::function<void(TOorLineWriter&)>& write) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TextWriter file;
        EXPECT_TRUE(file.open(&buffer));
        TOorLineWriter oor(file, time);
        write(oor);
        EXPECT_TRUE(file.close());
        QStringList lines = Cp1252::toUnicode(buffer.data()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.last(), QString());
        lines.removeLast();
        return lines;
    }
};

// A code below the RBD lower limit (50) as the out-of-range test leaves its record, written
// under each DV correction mode: the correction column is empty, the last good code, or the
// limit.
TEST_F(OorLinesTest, DvLineEndsByCorrectionMode) {
    struct Case {
        uint8_t Mode;
        const char* Ending;
    };
    for (const Case& c : {Case{OorNoCorrection, "DV-min  \t"}, Case{OorLastValue, "DV-min  \t1000"},
                          Case{OorLimitValue, "DV-min  \t50"}}) {
        ConversionSettings().OorDvCorrection = c.Mode;
        TOOR temp;
        temp.Dv.LastGood = 1000;
        const uint8_t dv = TestTempDvOOR(30, DvSourceRbd, temp.Dv);
        ASSERT_EQ(dv, OorBelow);
        const QStringList lines = linesOf(timeAt(12, 2, 0), [&](TOorLineWriter& oor) {
            oor.WriteTempOorLine(7, dv, OorInRange, temp.Dv.ValueText, 15.0L, 30, 15.0L);
        });
        ASSERT_EQ(lines.size(), 1) << int(c.Mode);
        EXPECT_EQ(lines[0], QStringLiteral("\t7\t01.05.24 12:02:00\tTemp\t30\t") + QLatin1String(c.Ending))
            << int(c.Mode);
    }
}

// The pasteurisation recorder's 60 °C sample: above the UV limit 55, inside the DV limits.
// With both results set the DV line comes first, and it shows the raw code as read.
TEST_F(OorLinesTest, UvLineAndDvBeforeUv) {
    TempUnitSetting = TUnitSetting{0, 2};
    const TMeasurementTimeState time = timeAt(12, 2, 0);
    QStringList lines = linesOf(time, [](TOorLineWriter& oor) {
        oor.WriteTempOorLine(2, OorInRange, OorAbove, QString(), 60.0L, 2240, 60.0L);
    });
    EXPECT_EQ(lines, QStringList{QStringLiteral("\t2\t01.05.24 12:02:00\tTemp\t60.00\tUV-max  \t")});

    lines = linesOf(time, [](TOorLineWriter& oor) {
        oor.WriteTempOorLine(3, OorAbove, OorAbove, QStringLiteral("4050"), 65.0L, 4093, 65.0L);
    });
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\t3\t01.05.24 12:02:00\tTemp\t4093\tDV-max  \t"),
                                  QStringLiteral("\t3\t01.05.24 12:02:00\tTemp\t65.00\tUV-max  \t")}));
}

// The tested temperature is kept in °C and shown in °F when that is the unit; the corrected
// value (already in the output unit) fills the correction column only with a UV correction.
// The decimal separator is the data-file format's.
TEST_F(OorLinesTest, UvTestedValueInFahrenheitAndCorrectionColumn) {
    TempUnitSetting = TUnitSetting{1, 2};
    QStringList lines = linesOf(timeAt(12, 2, 0), [](TOorLineWriter& oor) {
        oor.WriteTempOorLine(2, OorInRange, OorAbove, QString(), 60.0L, 2240, 131.0L);
    });
    EXPECT_EQ(lines, QStringList{QStringLiteral("\t2\t01.05.24 12:02:00\tTemp\t140.00\tUV-max  \t")});

    ConversionSettings().OorUvCorrection = OorLimitValue;
    lines = linesOf(timeAt(12, 2, 0, u','), [](TOorLineWriter& oor) {
        oor.WriteTempOorLine(2, OorInRange, OorAbove, QString(), 60.0L, 2240, 131.0L);
    });
    EXPECT_EQ(lines, QStringList{QStringLiteral("\t2\t01.05.24 12:02:00\tTemp\t140,00\tUV-max  \t131,00")});
}

// Names, decimals and units of the other members of the family.
TEST_F(OorLinesTest, ChannelNamesAndDecimals) {
    TiUnitSetting = TUnitSetting{1, 1};
    PressUnitSetting = TUnitSetting{1, 3};
    SalUnitSetting = TUnitSetting{0, 4};
    LightUnitSetting = TUnitSetting{0, 0};
    AngleDecimals = 1;
    ConversionSettings().OorUvCorrection = OorLastValue;
    const QString at = QStringLiteral("\t5\t01.05.24 12:00:09\t");
    const QStringList lines = linesOf(timeAt(12, 0, 9), [](TOorLineWriter& oor) {
        oor.WriteTiOorLine(5, OorBelow, OorBelow, QString(), -10.0L, 12, 14.0L);
        oor.WritePressOorLine(5, OorInRange, OorAbove, QString(), 901.25L, 4000, 899.5L);
        oor.WriteConducOorLine(5, OorInRange, OorAbove, QString(), 71.5L, 4000, 70.0L);
        oor.WriteSalinityOorLine(5, OorAbove, OorAbove, QString(), 51.0L, 4092, 50.0L);
        oor.WriteLightOorLine(5, OorInRange, OorAbove, QString(), 901.6L, 4000, 900.0L);
        oor.WriteNamedOorLine(5, OorInRange, OorBelow, QStringLiteral("Pitch"), -1.25L, 7, QString(),
                              QStringLiteral("0.0"));
    });
    EXPECT_EQ(lines, (QStringList{
                         at + QStringLiteral("Ti\t12\tDV-min  \t"),
                         at + QStringLiteral("Ti\t14.0\tUV-min  \t14.0"), // -10 °C is 14 °F
                         at + QStringLiteral("Press\t901.250\tUV-max  \t899.500"),
                         at + QStringLiteral("Conduc\t71.5000\tUV-max  \t70.0000"),
                         at + QStringLiteral("Conduc\t4092\tDV-max  \t"),
                         at + QStringLiteral("Salinty\t51.0000\tUV-max  \t50.0000"),
                         at + QStringLiteral("Light\t902\tUV-max  \t900"),
                         at + QStringLiteral("Pitch\t-1.2\tUV-min  \t0.0"),
                     }));
}

// A ranged reconversion keeps both ends of its range; an upload ignores the range.
TEST_F(OorLinesTest, WindowRange) {
    ConversionSettings().ConvertRange = TConvertRange{false, 10, 20};
    const TMeasurementTimeState time = timeAt(12, 0, 0);
    const TConvertWindow ranged = MakeConvertWindow(true, 0);
    const TConvertWindow upload = MakeConvertWindow(false, 0);
    for (const auto& [n, in] : std::initializer_list<std::pair<int32_t, bool>>{
             {1, false}, {9, false}, {10, true}, {15, true}, {20, true}, {21, false}}) {
        EXPECT_EQ(InConvertWindow(ranged, n, time), in) << n;
        EXPECT_TRUE(InConvertWindow(upload, n, time)) << n;
    }
    ConversionSettings().ConvertRange.AllData = true;
    EXPECT_TRUE(InConvertWindow(MakeConvertWindow(true, 0), 21, time));
}

// With future time stamps disabled a measurement stamped at the connection time is left out,
// one a second earlier kept. An unknown connection time (no clock record) disables the filter
// rather than dropping every measurement.
TEST_F(OorLinesTest, WindowConnectionTime) {
    ConversionSettings().DisableFutureTimestamps = true;
    const TDateTime connection = EncodeDateTime(2024, 5, 1, 12, 4, 0, 0);
    const TConvertWindow window = MakeConvertWindow(false, connection);
    EXPECT_TRUE(InConvertWindow(window, 3, timeAt(12, 3, 59)));
    EXPECT_FALSE(InConvertWindow(window, 4, timeAt(12, 4, 0)));
    EXPECT_FALSE(InConvertWindow(window, 5, timeAt(12, 5, 0)));

    // The connection time as the connect sequence leaves it.
    CurrentRecorder().CurrentClk.PcTime = EncodeDate(2024, 5, 1) + EncodeTime(12, 4, 0, 0);
    EXPECT_FALSE(InConvertWindow(MakeConvertWindow(false), 4, timeAt(12, 4, 0)));
    CurrentRecorder().CurrentClk.PcTime = 0;
    EXPECT_TRUE(InConvertWindow(MakeConvertWindow(false), 4, timeAt(12, 4, 0)));
    EXPECT_TRUE(InConvertWindow(MakeConvertWindow(false), 4000, timeAt(23, 59, 59)));

    // Both filters: the range first, then the time.
    ConversionSettings().ConvertRange = TConvertRange{false, 1, 10};
    EXPECT_FALSE(InConvertWindow(MakeConvertWindow(true, connection), 11, timeAt(12, 0, 0)));
    EXPECT_FALSE(InConvertWindow(MakeConvertWindow(true, connection), 4, timeAt(12, 4, 0)));
    EXPECT_TRUE(InConvertWindow(MakeConvertWindow(true, connection), 3, timeAt(12, 3, 0)));
    ConversionSettings().DisableFutureTimestamps = false;
    EXPECT_TRUE(InConvertWindow(MakeConvertWindow(true, connection), 4, timeAt(12, 4, 0)));
}

} // namespace
