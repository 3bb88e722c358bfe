/*
 * Checks the clock record files (.CLK) and the text reports made from them (.CCT, .CCD, .MCD), for
 * the recorder's ID and for the measurement. Readers and writers take no record argument: they
 * work on the global CurrentRecorder(), which supplies the file base names, the current and
 * previous records and the drift texts. The fixture therefore resets that state, fixes the time
 * and puts the files in a temporary folder before each test. Tests then compare whole files byte
 * for byte, and after a refused read or failed write they check that the old record or file is
 * unchanged.
 */
#include "recorder/ClockFiles.h"

#include "core/EventLog.h"
#include "recorder/MemoryImages.h"
#include "platform/AppPaths.h"
#include "support/FakeShell.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include "support/HangGuard.h"
#include "support/PlantedKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// D52 closes a report's header, D42 underlines a block title and D60 underlines the drift title.
// Reports are compared byte for byte, so the number of dashes matters.
const QString D52 = "\t----------------------------------------------------";
const QString D42 = "\t------------------------------------------";
const QString D60 = "\t------------------------------------------------------------";

// Every line ends in CR LF, the last one too, so a report lacking its final line end does not
// match.
QByteArray lines(const QStringList& list) {
    return (list.join("\r\n") + "\r\n").toLatin1();
}

// 2024-03-15 is day 45366 (2024-01-01 = 45292, + 31 + 29 + 14).
TDateTime at(int h, int n, int s) {
    // Gives days with the time as a fraction: at(14, 30, 5) is 45366 + 52205 / 86400, about
    // 45366.604.
    return 45366 + (h * 3600 + n * 60 + s) / 86400.0;
}

class ClockFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetClockFiles();
        ResetMemoryImages();
        AppPaths::setRoot(dir.path());
        shell.dataPath = dir.path() + "/";
        CurrentRecorder().RidBase = dir.path() + "/T0123";
        CurrentRecorder().MidBase = dir.path() + "/12T0123";
        // The fixed time differs from the sample's PcTime of 14:30:05, so a report that mixed up
        // its own date with the connection time would not match.
        SetNowFunction([] { return at(14, 31, 0); });
    }
    void TearDown() override {
        ResetNowFunction();
        AppPaths::reset();
        ResetClockFiles();
        ResetMemoryImages();
    }

    // The decoded form of the clock-record.CLK fixture. The reports print the registers in
    // decimal, so 0x20, 0x08 and 0x85 appear there as 32, 8 and 133.
    static TClkRecord sample() {
        TClkRecord r;
        r.Year = 24;
        r.Month = 3;
        r.Day = 15;
        r.Second = 5;
        r.Minute = 30;
        r.Hour = 14;
        r.Control1 = 0x20;
        r.Control2 = 0x08;
        r.Trim = 0x85;
        r.ReadOk = 1;
        r.PcTime = at(14, 30, 5);
        return r;
    }

    // Every reader of a clock file: the current and the previous record, from the ID and the
    // measurement's image.
    struct Reader {
        // Pairs a reader with the base name it uses (mid selects MidBase) and the record it fills,
        // so one loop can check that a refused read left that record alone.
        bool (*read)();
        bool mid;
        TClkRecord* record;
    };
    static std::vector<Reader> readers() {
        return {{ReadRidClkFile, false, &CurrentRecorder().CurrentClk},
                {ReadMidClkFile, true, &CurrentRecorder().CurrentClk},
                {ReadPrevRidClkFile, false, &CurrentRecorder().PreviousClk},
                {ReadPrevMidClkFile, true, &CurrentRecorder().PreviousClk}};
    }

    QTemporaryDir dir;
    FakeShell shell;
};

TEST_F(ClockFilesTest, HandMadeRecordRoundTrips) {
    const QByteArray fixture = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA) + "/clock-record.CLK");
    ASSERT_EQ(fixture.size(), 24);
    WriteFileBytes(CurrentRecorder().RidBase + ".CLK", fixture);

    ASSERT_TRUE(ReadRidClkFile());
    EXPECT_EQ(CurrentRecorder().CurrentClk, sample());
    ASSERT_TRUE(ReadPrevRidClkFile());
    EXPECT_EQ(CurrentRecorder().PreviousClk, sample());

    // With the fixture gone, the writer has to build the file from CurrentClk; otherwise an
    // untouched copy would pass the comparison.
    QFile::remove(CurrentRecorder().RidBase + ".CLK");
    ASSERT_TRUE(WriteClkFile(false));
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CLK"), fixture);
    // The record written over an existing file replaces it.
    CurrentRecorder().CurrentClk.Trim = 7;
    ASSERT_TRUE(WriteClkFile(false));
    // Byte 8 of the file holds Trim, so reading 7 there shows that the new record replaced the old
    // one.
    EXPECT_EQ(static_cast<uint8_t>(ReadFileBytes(CurrentRecorder().RidBase + ".CLK")[8]), 7);
}

TEST_F(ClockFilesTest, MidClockFileIsWrittenOnce) {
    CurrentRecorder().CurrentClk = sample();
    ASSERT_TRUE(WriteClkFile(true));
    const QByteArray first = ReadFileBytes(CurrentRecorder().MidBase + ".CLK");
    // The changed time makes a second write detectable in the file. It also shows that the read
    // below really restores the record from disk.
    CurrentRecorder().CurrentClk.PcTime = at(15, 0, 0);
    EXPECT_FALSE(WriteClkFile(true));
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().MidBase + ".CLK"), first);
    ASSERT_TRUE(ReadMidClkFile());
    EXPECT_EQ(CurrentRecorder().CurrentClk, sample());
}

TEST_F(ClockFilesTest, DamagedOrMissingFilesAreRefusedByEveryReader) {
    const QByteArray good = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA) + "/clock-record.CLK");
    // PcTime is the 8-byte double at offset 16, the last field of the 24-byte file. Replacing only
    // it leaves the length right, so the time alone must cause the refusal.
    auto withTime = [&](double t) {
        QByteArray b = good;
        std::memcpy(b.data() + 16, &t, 8);
        return b;
    };
    // The first three entries have 0, 23 and 25 bytes, which pins the length to exactly 24. The
    // others have the right length but a time that is not finite or lies outside the accepted
    // years.
    const QByteArray damaged[] = {
        QByteArray(),
        good.left(23),
        good + '\0',
        withTime(std::numeric_limits<double>::quiet_NaN()),
        withTime(std::numeric_limits<double>::infinity()),
        withTime(-1000), // 1897
        withTime(1e300), // far beyond 9999
        withTime(3e6),   // year 10113
    };
    for (const Reader& r : readers()) {
        const QString name = (r.mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase) + ".CLK";
        QFile::remove(name);
        *r.record = sample();
        EXPECT_FALSE(r.read()); // missing
        for (const QByteArray& bytes : damaged) {
            WriteFileBytes(name, bytes);
            EXPECT_FALSE(r.read()) << bytes.size();
            // A reader may store the record only after the whole file has passed its checks.
            // Filling it field by field would leave a mixture here.
            EXPECT_EQ(*r.record, sample());
        }
        QFile::remove(name);
    }
    const QByteArray log = ReadFileBytes(EventLog::LogFileName());
    EXPECT_TRUE(log.contains(QFileInfo(CurrentRecorder().RidBase + ".CLK").fileName().toLatin1())) << log.toStdString();
    EXPECT_TRUE(log.contains(QFileInfo(CurrentRecorder().MidBase + ".CLK").fileName().toLatin1()));
}

// Anything but a regular file at a clock file's name (a link, even to a good record outside, a
// FIFO, a folder, a socket) is no record and no missing file either: every reader refuses it
// without waiting, keeps its record, and the log names the file and what is there.
TEST_F(ClockFilesTest, AClockFileThatIsNoRegularFileIsNamedInTheLog) {
    // The outside file is a valid record, so a reader that followed a link to it would succeed and
    // be caught by the checks below.
    const QString outside = dir.path() + "/outside.CLK";
    WriteFileBytes(outside, ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA) + "/clock-record.CLK"));
    for (const TPlantedKind& c : PlantedKinds()) {
        for (const Reader& r : readers()) {
            const QString name = (r.mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase) + ".CLK";
            SCOPED_TRACE(std::string(c.What) + " at " + name.toStdString());
            ASSERT_TRUE(c.Plant(name, outside));
            TClkRecord unchanged = sample();
            // The outside record has Trim 0x85, so a value of 1 tells the kept record from one
            // read through the link.
            unchanged.Trim = 1;
            *r.record = unchanged;
            // The log grows through all the loops. Remembering its size lets the count below see
            // only what this one read added.
            const qint64 logBefore = QFileInfo(EventLog::LogFileName()).size();
            {
                // Opening a FIFO for reading normally blocks until a writer appears, so the guard
                // surrounds just the call that might wait.
                HangGuard guard("a clock file at a FIFO");
                EXPECT_FALSE(r.read());
            }
            EXPECT_EQ(*r.record, unchanged);
            const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()).mid(logBefore));
            // Exactly one line is expected per refused read, with the full path and the reason for
            // this kind of entry.
            EXPECT_EQ(log.count("]Clock file ignored: " + name + ": " + c.Why + "\r\n"), 1) << log.toStdString();
            // Two readers share each file name, so the entry must go before the next one is
            // planted there.
            Unplant(name);
        }
    }
}

TEST_F(ClockFilesTest, CctGoldenText) {
    CurrentRecorder().CurrentClk = sample();
    ASSERT_TRUE(WriteRidCctFile());
    ASSERT_TRUE(WriteMidCctFile());
    for (bool mid : {false, true}) {
        const QString name = (mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase) + ".CCT";
        // The two reports differ only in the file name and the block title. The strings must match
        // the writer's output exactly, spelling included, so a change of wording there has to be
        // made here as well.
        EXPECT_EQ(ReadFileBytes(name), lines({
                                           "\tFilename: " + name,
                                           "\tPantrell (test)",
                                           "\tDate & Time: 2024-03-15 14:31:00",
                                           D52,
                                           "",
                                           mid ? "\tMID connection time and recorder CLK data"
                                               : "\tRID connection time and recorder CLK data",
                                           D42,
                                           "\tPC-connetion time: 2024-03-15 14:30:05",
                                           "\tCLK-Year reg.    : 24",
                                           "\tCLK-Month reg.   : 3",
                                           "\tCLK-Day reg.     : 15",
                                           "\tCLK-Hour reg.    : 14",
                                           "\tCLK-Minute reg.  : 30",
                                           "\tCLK-Second reg.  : 5",
                                           "\tCLK-Contr1 reg.  : 32",
                                           "\tCLK-Contr2 reg.  : 8",
                                           "\tCLK-Trim reg.    : 133",
                                       }));
    }
}

// The connect sequence's order of calls at a connection with data in the recorder.
void connectWithData(const TClkRecord& clock) {
    // The previous record comes from the same .CLK file that WriteClkFile(false) replaces, so it
    // must be read first. Read afterwards, it would equal the current record and the last
    // connection would be lost.
    CurrentRecorder().PrevRidClkRead = ReadPrevRidClkFile();
    CurrentRecorder().CurrentClk = clock;
    ASSERT_TRUE(WriteClkFile(false));
    ASSERT_TRUE(WriteRidCctFile());
    CurrentRecorder().PrevMidClkRead = ReadPrevMidClkFile();
    // The result is not asserted because from the second connection on the measurement's file
    // exists and the call returns false. That file keeps the first connection's record.
    WriteClkFile(true);
    ASSERT_TRUE(WriteMidCctFile());
    ASSERT_TRUE(WriteCcdFiles(true));
}

TEST_F(ClockFilesTest, SecondConnectionShowsTheFirstInTheLastConnectionBlock) {
    const QStringList head{"", "\tPantrell (test)", "\tDate & Time: 2024-03-15 14:31:00", D52};
    // Puts the file's own name into the first header line. The rest of the header stays the same
    // for both connections because the current time is fixed.
    auto expected = [&](const QString& name, const QStringList& body) {
        QStringList all = head;
        all[0] = "\tFilename: " + name;
        return lines(all + body);
    };
    const QString ridCcd = CurrentRecorder().RidBase + ".CCD";
    const QString midCcd = CurrentRecorder().MidBase + ".CCD";

    // No .CLK file exists yet, so both reads of a previous record fail and the reports hold only
    // the current block.
    connectWithData(sample());
    const QStringList current{"", "\tCurrent connection time and recorder CLK data", D42,
                              "\tPC-connetion time: 2024-03-15 14:30:05"};
    EXPECT_EQ(ReadFileBytes(ridCcd), expected(ridCcd, current));
    EXPECT_EQ(ReadFileBytes(midCcd), expected(midCcd, current));
    const QByteArray firstMidCcd = ReadFileBytes(midCcd);

    TClkRecord second = sample();
    second.PcTime = at(16, 45, 10);
    connectWithData(second);
    const QStringList both{"",  "\tLast connection time and recorder CLK data",
                           D42, "\tPC-connetion time: 2024-03-15 14:30:05",
                           "",  "\tCurrent connection time and recorder CLK data",
                           D42, "\tPC-connetion time: 2024-03-15 16:45:10"};
    // The ID's report is rewritten with both times: 14:30:05, read back from the first
    // connection's file, and 16:45:10 from the new record.
    EXPECT_EQ(ReadFileBytes(ridCcd), expected(ridCcd, both));
    EXPECT_EQ(ReadFileBytes(midCcd), firstMidCcd); // only written when missing
}

TEST_F(ClockFilesTest, DriftBlockOnlyWhenValid) {
    CurrentRecorder().CurrentClk = sample();
    const QString mcd = CurrentRecorder().MidBase + ".MCD";
    const QStringList body{"\tFilename: " + mcd,
                           "\tPantrell (test)",
                           "\tDate & Time: 2024-03-15 14:31:00",
                           D52,
                           "",
                           "\tMID connection time and recorder CLK data",
                           D42,
                           "\tPC-connetion time: 2024-03-15 14:30:05"};
    // The texts are filled in while ClockDriftValid is still false, which shows that the flag, not
    // the presence of text, decides whether the block appears.
    CurrentRecorder().ClockDriftSecondsText = "-12";
    CurrentRecorder().ClockDriftPpmText = "3";
    ASSERT_TRUE(WriteMcdFile());
    EXPECT_EQ(ReadFileBytes(mcd), lines(body));

    CurrentRecorder().ClockDriftValid = true;
    ASSERT_TRUE(WriteMcdFile());
    const QStringList drift{"", "\tDrift calculations based on Recorder-Meas.Time v.s. PC-time\"", D60,
                            "\tRecorder clock drift [sec]    : -12", "\tRecorder clock drift [ppm]    : 3"};
    EXPECT_EQ(ReadFileBytes(mcd), lines(body + drift));

    // With false only the ID's report is written, and it ends with the same drift block. Passing
    // true asks for the measurement's report as well.
    ASSERT_TRUE(WriteCcdFiles(false));
    EXPECT_TRUE(ReadFileBytes(CurrentRecorder().RidBase + ".CCD").endsWith(lines(drift)));
    EXPECT_FALSE(QFile::exists(CurrentRecorder().MidBase + ".CCD"));
}

TEST_F(ClockFilesTest, FailedWritesKeepOldFilesAndWriteNoMidCcd) {
    CurrentRecorder().CurrentClk = sample();
    ASSERT_TRUE(WriteClkFile(false));
    ASSERT_TRUE(WriteRidCctFile());
    ASSERT_TRUE(WriteCcdFiles(false));
    const QByteArray oldClk = ReadFileBytes(CurrentRecorder().RidBase + ".CLK");
    const QByteArray oldCct = ReadFileBytes(CurrentRecorder().RidBase + ".CCT");
    const QByteArray oldCcd = ReadFileBytes(CurrentRecorder().RidBase + ".CCD");
    // A new time makes the new contents differ from the old, so the comparisons below would notice
    // a file that had been replaced.
    CurrentRecorder().CurrentClk.PcTime = at(18, 0, 0);
    {
        // Even the 24-byte clock record is larger than 16, so none of the three writers can
        // finish. The inner scope lifts the limit before the files are read back.
        FileSizeLimit limit(16);
        EXPECT_FALSE(WriteClkFile(false));
        EXPECT_FALSE(WriteRidCctFile());
        EXPECT_FALSE(WriteCcdFiles(true));
    }
    EXPECT_FALSE(ClockFilesErrorText().isEmpty());
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CLK"), oldClk);
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CCT"), oldCct);
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".CCD"), oldCcd);
    EXPECT_FALSE(QFile::exists(CurrentRecorder().MidBase + ".CCD"));
    // The three files are the ID's .CLK, .CCT and .CCD. A temporary file left by a failed write
    // would make a fourth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(ClockFilesTest, FailedWritesKeepTheMeasurementsReports) {
    // The RID files are in FailedWritesKeepOldFilesAndWriteNoMidCcd.
    struct Case {
        bool (*write)();
        const char* ext;
    };
    CurrentRecorder().CurrentClk = sample();
    for (const Case& c : {Case{WriteMidCctFile, ".CCT"}, Case{WriteMcdFile, ".MCD"}}) {
        const QString name = CurrentRecorder().MidBase + c.ext;
        ASSERT_TRUE(c.write()) << c.ext;
        const QByteArray old = ReadFileBytes(name);
        CurrentRecorder().CurrentClk.PcTime = at(18, 0, 0);
        {
            FileSizeLimit limit(16);
            EXPECT_FALSE(c.write()) << c.ext;
        }
        EXPECT_EQ(ReadFileBytes(name), old) << c.ext;
        // Restores the time changed above so that the next writer starts from the same record.
        CurrentRecorder().CurrentClk = sample();
    }
    // Comparing the full list of names also rules out leftovers from the failed writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"12T0123.CCT", "12T0123.MCD"}));
}

} // namespace
