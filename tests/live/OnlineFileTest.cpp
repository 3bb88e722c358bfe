/*
 * Pins down the texts and bytes an online measuring run leaves behind: header lines, data and memo
 * lines, the packed raw companion, the file names and the writing itself. The formatting tests
 * compare complete strings, so a changed blank, tab or decimal fails them. They share one fixed
 * date format and creation time and need no disk. The last two tests write real files in a
 * temporary folder and follow one object from Open through its appends to Close, including what it
 * answers after an error.
 */
#include "live/OnlineFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixed formats keep the expected texts independent of the machine's locale. Minutes are written
// nn, because mm stands for the month in the date format.
FormatSettings dottedGermanDates() {
    FormatSettings f;
    f.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    f.LongTimeFormat = QStringLiteral("hh:nn:ss");
    f.DateSeparator = u'.';
    f.TimeSeparator = u':';
    return f;
}

// A TDateTime counts days, with the time of day as the fraction, so a date and a time are joined
// by adding them.
const TDateTime created = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);

// Builds the header with everything but routine and units held constant. DP 1 and DS 2 are the
// settings that differ from zero, so a mix-up with DF or TS shows in the lines #5 to #8.
QStringList header(TOnlineRoutine r, const TOnlineUnits& u) {
    TDataFileFormatSettings fmt;
    fmt.DP = 1;
    fmt.DF = 0;
    fmt.DS = 2;
    fmt.TS = 0;
    return OnlineHeaderLines(r, u, fmt, dottedGermanDates(), created, QStringLiteral("3T0123"), 2);
}

// The nine lines every routine starts with, for a file of the given column count.
QStringList opening(int columns) {
    // The column count includes the sample number and the date-time ahead of the values: Temp has
    // 2 + 1 = 3, ThreeD 2 + 4 = 6 and MoorlinCtd 2 + 5 = 7. The #4 line stays at 2 whatever that
    // count is.
    return {QStringLiteral("#0\tDate-time:\t04.03.2026 05:06:07"),
            QStringLiteral("#1\tRecorder:\t3T0123"),
            QStringLiteral("#2\tFile type:\t1"),
            QStringLiteral("#3\tColumns:\t%1").arg(columns),
            QStringLiteral("#4\tChannels:\t2"),
            QStringLiteral("#5\tField separation:\t0"),
            QStringLiteral("#6\tDecimal point:\t1"),
            QStringLiteral("#7\tDate def.:\t0\t2"),
            QStringLiteral("#8\tTime def.:\t0")};
}

// The decimals differ between temperature (3), pressure (2) and light (1), so a channel line that
// took the wrong quantity's decimals is noticed. Load takes the pressure decimals, while the
// MoorlinCtd channels show 0 whatever the units say.
TEST(OnlineFileTest, HeadersOfTheSevenRoutines) {
    TOnlineUnits u;
    u.TempUnit = 0;
    u.TempDecimals = 3;
    u.PressUnit = 1;
    u.PressDecimals = 2;
    u.LightUnit = 0;
    u.LightDecimals = 1;
    u.AngleDecimals = 1;
    const QString t = QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1");
    const QString depth = QStringLiteral("#10\tChannel 2:\tDepth(m)\tDepth(m)\t2\t2");
    const QString r11 = QStringLiteral("#11\tReconvertion:\t0");
    struct Row {
        TOnlineRoutine routine;
        int columns;
        QStringList channels;
        int trend;
    };
    // The order within a row matters, since whole lists are compared. The #11 line normally stands
    // between #10 and #14, but for MoorlinCtd it follows #22. In the depth line the field before
    // the last is the decimals, and the last is 2 where the other channels have 1.
    const Row rows[] = {
        {TOnlineRoutine::Temp, 3, {t, r11}, 1},
        {TOnlineRoutine::Load, 3, {QStringLiteral("#9\tChannel 1:\tLoad (kg)\tLoad(kg)\t2\t1"), r11}, 2},
        {TOnlineRoutine::ThreeD,
         6,
         {t, QStringLiteral("#10\tChannel 2:\tX-Tilt Angle(°)\tX-tilt\t1\t1"), r11,
          QStringLiteral("#14\tChannel 3:\tY-tilt(°)\tY-tilt(°)\t1\t1"),
          QStringLiteral("#18\tChannel 4:\tZ-tilt(°)\tZ-tilt(°)\t1\t1")},
         1},
        {TOnlineRoutine::TempDepth, 4, {t, depth, r11}, 1},
        {TOnlineRoutine::TempLight, 4, {t, QStringLiteral("#10\tChannel 2:\tLight(Lux)\tLight(lx)\t1\t1"), r11}, 1},
        {TOnlineRoutine::Ctd, 5, {t, depth, r11, QStringLiteral("#14\tChannel 3:\tCond-bin\tCond-bin\t0\t1")}, 1},
        {TOnlineRoutine::MoorlinCtd,
         7,
         {QStringLiteral("#9\tChannel 1:\tTemp\tT\t0\t1"), QStringLiteral("#10\tChannel 2:\tPress\tP\t0\t1"),
          QStringLiteral("#14\tChannel 3:\tCond\tC\t0\t1"), QStringLiteral("#18\tChannel 4:\tTin\tTi\t0\t1"),
          QStringLiteral("#22\tChannel 5:\tCref\tCr\t0\t1"), r11},
         11},
    };
    for (const Row& row : rows) {
        QStringList expected = opening(row.columns) + row.channels;
        expected << QStringLiteral("#30\tTrend Type Number:\t%1").arg(row.trend);
        EXPECT_EQ(header(row.routine, u), expected) << static_cast<int>(row.routine);
    }
}

// A line's last field follows the unit as well: the metre and fathom depths end in 2, bar and psi
// in 1.
TEST(OnlineFileTest, ChannelLinesFollowTheUnits) {
    struct Row {
        TOnlineUnits units;
        TOnlineRoutine routine;
        QString line; // the "Channel 2" line, or channel 1 for a temperature unit
    };
    // Decimals stay at 2, 1 and 0 for temperature, pressure and light, so the rows vary by unit
    // alone.
    const auto units = [](uint8_t t, uint8_t p, uint8_t l) {
        TOnlineUnits u;
        u.TempUnit = t;
        u.TempDecimals = 2;
        u.PressUnit = p;
        u.PressDecimals = 1;
        u.LightUnit = l;
        u.LightDecimals = 0;
        return u;
    };
    const Row rows[] = {
        {units(1, 0, 0), TOnlineRoutine::Temp, QStringLiteral("#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t2\t1")},
        {units(0, 0, 0), TOnlineRoutine::TempDepth, QStringLiteral("#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t1\t1")},
        {units(0, 2, 0), TOnlineRoutine::TempDepth, QStringLiteral("#10\tChannel 2:\tDepth(fthm)\tDepth(fthm)\t1\t2")},
        {units(0, 3, 0), TOnlineRoutine::Ctd, QStringLiteral("#10\tChannel 2:\tPressure(psi)\tPress(psi)\t1\t1")},
        {units(0, 0, 1), TOnlineRoutine::TempLight,
         QStringLiteral("#10\tChannel 2:\tLight(Footcandle)\tLight(lm/sqft)\t0\t1")},
    };
    // Looks for the exact line anywhere in the header; its position is covered by the test above.
    for (const Row& row : rows)
        EXPECT_TRUE(header(row.routine, row.units).contains(row.line)) << row.line.toStdString();
}

TEST(OnlineFileTest, ValueTexts) {
    // Width 7: 12.375 is exact in binary, halves go away from zero: "12.38", then ',' and padding.
    EXPECT_EQ(OnlineWidth7Text(12.375L, 2, u','), QStringLiteral("  12,38"));
    // The sign counts towards the width: three blanks and four characters make 7.
    EXPECT_EQ(OnlineWidth7Text(-1.5L, 1, u'.'), QStringLiteral("   -1.5"));
    EXPECT_EQ(OnlineWidth7Text(1234567.5L, 1, u'.'), QStringLiteral("1234567.5")); // never cut
    // Angles and plain values through FormatValue (half to even at the last decimal).
    EXPECT_EQ(OnlineAngleText(45.25L, 1, u','), QStringLiteral("   45,2"));
    EXPECT_EQ(OnlinePlainText(10.125L, 2, u','), QStringLiteral("10,12"));
    // The trailing zero is kept, so the number of decimals stays constant down a column.
    EXPECT_EQ(OnlinePlainText(10.197162129779283L, 2, u'.'), QStringLiteral("10.20"));
    // The flag asks for padding to width 7, three blanks before four digits; without it the digits
    // stand alone.
    EXPECT_EQ(OnlineRawText(1234, true), QStringLiteral("   1234"));
    EXPECT_EQ(OnlineRawText(1234, false), QStringLiteral("1234"));
}

TEST(OnlineFileTest, DataAndMemoLines) {
    const QString values[] = {QStringLiteral("  20.00"), QStringLiteral("10.20")};
    // The sample number is right-aligned in five places, and a longer one such as 123456 below
    // widens the field instead of being cut.
    EXPECT_EQ(OnlineDataLine(7, created, dottedGermanDates(), values),
              QStringLiteral("    7\t04.03.2026 05:06:07\t  20.00\t10.20"));
    // Without values the line ends after the time, with no trailing tab.
    EXPECT_EQ(OnlineDataLine(123456, created, dottedGermanDates(), {}),
              QStringLiteral("123456\t04.03.2026 05:06:07"));

    EXPECT_EQ(OnlineFailureMemoLine(3), QStringLiteral("3\tCom. Fault."));
    // The two tabs leave an empty column between number and value.
    EXPECT_EQ(OnlineSingleMemoLine(2, QStringLiteral("  20.00")), QStringLiteral("2\t\t  20.00"));
    EXPECT_EQ(OnlineTimedMemoLine(4, QStringLiteral("05:06:07"), values),
              QStringLiteral("4\t\t05:06:07\t  20.00\t10.20"));
    EXPECT_EQ(Online3DMemoLine(1, QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")),
              QStringLiteral("1          T         X       Y      Z"));
    // The values after the first are right-aligned in eight places: three blanks before 25000,
    // seven before 0.
    EXPECT_EQ(OnlineMoorlinMemoLine(1, QStringLiteral("05:06:07"), 12, 25000, 0, 300, 7),
              QStringLiteral("1               05:06:07       12   25000       0     300       7"));
    // The first argument selects between the single temperature title and the one with the three
    // angles; the second is the temperature unit, 1 for °F and 0 for °C.
    EXPECT_EQ(OnlineTempColumnTitle(false, 1), QStringLiteral("   Temperature(°F)"));
    EXPECT_EQ(OnlineTempColumnTitle(true, 0), QStringLiteral("Temp.(°C)  X-ang(°)  Y-ang(°)  Z-ang(°)"));
}

TEST(OnlineFileTest, RawCompanionPacking) {
    // T 0x0ABC, P 0x0123: low T 0xBC = 188, low P 0x23 = 35, (0x1 shl 4) or 0xA = 0x1A = 26.
    std::vector<uint8_t> out;
    TDadPacker packer;
    // Two 12-bit codes fit three bytes: both low bytes, then one byte with the second code's high
    // four bits above the first's. Nothing has to wait for a later sample.
    packer.AddTwoChannel(0x0ABC, 0x0123, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{188, 35, 26}));

    // CTD pairs: nothing after the first sample; after the second
    // T1 lo 188, P1 lo 35, 0x1A; T2 0x0789, P2 0x0FED: 0x89 = 137, 0xED = 237, 0xF7 = 247;
    // C1 0x0456, C2 0x0321: 0x56 = 86, 0x21 = 33, (0x3 shl 4) or 0x4 = 52.
    out.clear();
    // Three 12-bit codes make 36 bits, which is no whole number of bytes. The packer therefore
    // holds the first sample until a second completes 72 bits, or 9 bytes.
    packer.AddThreeChannel({0x0ABC, 0x0123, 0x0456}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(packer.HasPending());
    packer.AddThreeChannel({0x0789, 0x0FED, 0x0321}, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{188, 35, 26, 137, 237, 247, 86, 33, 52}));
    // An odd last sample is held, never written half.
    packer.AddThreeChannel({1, 2, 3}, out);
    // The output still has the 9 bytes of the complete pair, so the third sample exists only
    // inside the packer.
    EXPECT_EQ(out.size(), 9u);
    EXPECT_TRUE(packer.HasPending());

    // Temperature pairs: first 0x0ABC, second 0x0123: second low 0x23 = 35, first low 188,
    // (0xA shl 4) or 0x1 = 0xA1 = 161.
    TDadPacker t;
    out.clear();
    // A separate packer is used because the first one still holds {1, 2, 3}. The order here
    // differs from the two-channel form: the later sample's low byte comes first, and the earlier
    // sample's high bits take the upper half of the shared byte.
    t.AddTemperature(0x0ABC, out);
    EXPECT_TRUE(out.empty());
    t.AddTemperature(0x0123, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{35, 188, 161}));
}

// Temp derives its name from the MID file by changing the extension. Ctd uses the RID file's
// folder and base name with a 0 in front, so its files land in /d/r.
TEST(OnlineFileTest, FileNamesByRoutine) {
    const QString mid = QStringLiteral("/d/T0123_5.MID");
    const QString rid = QStringLiteral("/d/r/T0123.RID");
    EXPECT_EQ(OnlineFileNames(TOnlineRoutine::Temp, mid, rid).Onl, QStringLiteral("/d/T0123_5.ONL"));
    EXPECT_TRUE(OnlineFileNames(TOnlineRoutine::TempLight, mid, rid).Dad.isEmpty());
    const TOnlineFileNames ctd = OnlineFileNames(TOnlineRoutine::Ctd, mid, rid);
    EXPECT_EQ(ctd.Onl, QStringLiteral("/d/r/0T0123.ONL"));
    EXPECT_EQ(ctd.Dad, QStringLiteral("/d/r/0T0123.DAD"));
    // A missing source name gives an empty result; the other name, though present, is not used as
    // a substitute.
    EXPECT_TRUE(OnlineFileNames(TOnlineRoutine::Load, QString(), rid).Onl.isEmpty());
    EXPECT_TRUE(OnlineFileNames(TOnlineRoutine::MoorlinCtd, mid, QString()).Onl.isEmpty());
}

TEST(OnlineFileTest, RunFilesKeepEarlierOnesAndWriteWindowsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onl = dir.filePath(QStringLiteral("0T0123.ONL"));
    // Occupies the target name beforehand, so that Open has to move this file aside, to the 1-
    // name checked at the end.
    WriteFileBytes(onl, QByteArray("earlier run\r\n"));
    const TOnlineFileNames names{onl, dir.filePath(QStringLiteral("0T0123.DAD"))};

    TOnlineFiles files;
    ASSERT_TRUE(files.Open(names)) << files.ErrorText().toStdString();
    // The degree sign must reach the disk as the single byte B0, not as two UTF-8 bytes. The
    // expected literal below is split after it because C is a hex digit and would be read as part
    // of the escape.
    ASSERT_TRUE(files.WriteHeaderLines({QStringLiteral("#9\tChannel 1:\tTemperature(°C)")}));
    ASSERT_TRUE(files.AppendLine(QStringLiteral("    1\tx")));
    const uint8_t dad[] = {188, 35, 26};
    ASSERT_TRUE(files.AppendDadBytes(dad));
    // Each sample is on disk before the run ends.
    EXPECT_EQ(ReadFileBytes(onl), QByteArray("#9\tChannel 1:\tTemperature(\xB0"
                                             "C)\r\n    1\tx\r\n"));
    // The companion is text: each byte becomes a decimal number on its own CRLF line.
    EXPECT_EQ(ReadFileBytes(names.Dad), QByteArray("188\r\n35\r\n26\r\n"));
    EXPECT_TRUE(files.Close());
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("1-0T0123.ONL"))), QByteArray("earlier run\r\n"));

    // A folder that is not there: the error names the file, nothing is written later.
    TOnlineFiles bad;
    // Open does not create the folder "none". The empty second name is no error in itself, as the
    // next test opens successfully with one.
    EXPECT_FALSE(bad.Open({dir.filePath(QStringLiteral("none/0T0123.ONL")), QString()}));
    EXPECT_TRUE(bad.ErrorText().contains(QStringLiteral("0T0123.ONL"))) << bad.ErrorText().toStdString();
    EXPECT_FALSE(bad.AppendLine(QStringLiteral("x")));
}

TEST(OnlineFileTest, AFullDiskEndsTheRunNamingTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onl = dir.filePath(QStringLiteral("T0123_1.ONL"));
    TOnlineFiles files;
    ASSERT_TRUE(files.Open({onl, QString()}));
    ASSERT_TRUE(files.AppendLine(QStringLiteral("first")));
    {
        // "first" with its line end is 7 bytes; 40 more characters and another line end would
        // bring the file to 49, well past 20.
        FileSizeLimit limit(20);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(files.AppendLine(QString(40, u'x')));
    }
    EXPECT_TRUE(files.Failed());
    EXPECT_TRUE(files.ErrorText().contains(onl)) << files.ErrorText().toStdString();
    // The limit's scope has ended, yet appending is still refused: a failure sticks for the rest
    // of the run, and Close reports it too.
    EXPECT_FALSE(files.AppendLine(QStringLiteral("later")));
    EXPECT_FALSE(files.Close());
    // What was written before the failure stays.
    EXPECT_TRUE(ReadFileBytes(onl).startsWith("first\r\n"));
}

} // namespace
