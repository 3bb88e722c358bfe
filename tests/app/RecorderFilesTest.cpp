#include "app/RecorderFiles.h"
#include "conversion/ConversionSettings.h"
#include "conversion/MeasurementTime.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "recorder/IdDecoding.h"
#include "recorder/Recorder.h"
#include "recorder/SequenceTexts.h"
#include "support/FakeShell.h"
#include "support/HangGuard.h"
#include "support/PlantedKinds.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class RecorderFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetAll();
        CreateCurrentLogger({KvoBrivoNr, KvoTarvoNr, KvoTiltNr, KvoCompTiltNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = 14;
        CurrentLogger->SequenceNumber = 7;
        CurrentRecorder().MidImage.assign(LoggerImageSize(KvoBrivoNr), 0);
        presenter = RecordingPresenter::Install();
        shell.dataPath = dir.path() + u'/';
        shell.files.MidFileName = dir.filePath("7M1234.MID");
        shell.Register();
    }
    void TearDown() override {
        resetAll();
        ResetShellSeams();
        ResetMessagePresenter();
    }
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionPassSettings();
    }
    // Registers 18-23 (day, month, year, second, minute, hour) and the delay registers 62-65.
    static void setStart(int day, int month, int year, int hour, int minute, int second, uint16_t delay62,
                         uint8_t delay64 = 0, uint8_t delay65 = 0) {
        CurrentRecorder().MidImage[18] = static_cast<uint8_t>(day);
        CurrentRecorder().MidImage[19] = static_cast<uint8_t>(month);
        CurrentRecorder().MidImage[20] = static_cast<uint8_t>(year);
        CurrentRecorder().MidImage[21] = static_cast<uint8_t>(second);
        CurrentRecorder().MidImage[22] = static_cast<uint8_t>(minute);
        CurrentRecorder().MidImage[23] = static_cast<uint8_t>(hour);
        CurrentRecorder().MidImage[62] = static_cast<uint8_t>(delay62 & 0xFF);
        CurrentRecorder().MidImage[63] = static_cast<uint8_t>(delay62 >> 8);
        CurrentRecorder().MidImage[64] = delay64;
        CurrentRecorder().MidImage[65] = delay65;
    }
    static TDateTime start() {
        return ConversionSettings().ReconvertStart.Date + ConversionSettings().ReconvertStart.Time;
    }
    static TDateTime at(int y, int m, int d, int h, int n, int s) {
        return EncodeDateTime(y, m, d, h, n, s, 0);
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    FakeShell shell;
};

// --- Start of the measurement ------------------------------------------------------------------

TEST_F(RecorderFilesTest, StartPlusDelayWithCalendarCarries) {
    struct Case {
        const char* Name;
        int Day, Month, Year, Hour, Minute, Second;
        uint16_t Reg62;
        uint8_t Reg64, Reg65;
        TDateTime Expected;
    };
    const std::vector<Case> cases = {
        // 31 January 22:00 + 2 days 3 hours (51 hours) = 2 February 22:00 + 3 h = 3 February 01:00.
        {"MonthCarry", 31, 1, 24, 22, 0, 0, 51, 0, 0, at(2024, 2, 3, 1, 0, 0)},
        // 30 December + 5 days (120 hours) = 4 January of the next year.
        {"YearCarry", 30, 12, 23, 8, 15, 0, 120, 0, 0, at(2024, 1, 4, 8, 15, 0)},
        // 28 February 2024 23:59:30 + 45 s: the leap day, 00:00:15; 30 + 45 = 75 seconds take 15 s
        // back to the whole minute.
        {"LeapDay", 28, 2, 24, 23, 59, 30, 0, 0, 45, at(2024, 2, 29, 0, 0, 0)},
        // Month 0 and day 0 count as 1; hour 24, minute 60, second 61 as 0; delay minutes and
        // seconds above 59 as 0.
        {"OutOfRangeFields", 0, 0, 25, 24, 60, 61, 1, 75, 99, at(2025, 1, 1, 1, 0, 0)},
        {"MonthAbove12", 5, 13, 25, 10, 0, 0, 0, 30, 0, at(2025, 1, 5, 10, 30, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        setStart(c.Day, c.Month, c.Year, c.Hour, c.Minute, c.Second, c.Reg62, c.Reg64, c.Reg65);
        DecodeMidStartTime(true);
        EXPECT_EQ(start(), c.Expected);
        EXPECT_EQ(ConversionSettings().ReconvertStart.Date, std::floor(c.Expected)); // whole days
        EXPECT_GE(ConversionSettings().ReconvertStart.Time, 0.0);
        EXPECT_LT(ConversionSettings().ReconvertStart.Time, 1.0);
    }
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(RecorderFilesTest, MinuteDelayFromTheFirmwareLevelOn) {
    // Model 4 stores the delay as minutes + 1 from firmware 11 on.
    CurrentLogger->SetLoggerType(KvoTarvoNr);
    CurrentLogger->Firmware = 11;
    CurrentRecorder().MidImage.assign(LoggerImageSize(KvoTarvoNr), 0);
    // 1 day 2 hours 5 minutes = 1565 minutes, stored as 1566; registers 64 and 65 unused.
    setStart(10, 3, 24, 12, 0, 0, 1566, 59, 59);
    DecodeMidStartTime(false);
    EXPECT_EQ(start(), at(2024, 3, 11, 14, 5, 0));
    // 0 stored: no delay.
    setStart(10, 3, 24, 12, 0, 0, 0, 59, 59);
    DecodeMidStartTime(false);
    EXPECT_EQ(start(), at(2024, 3, 10, 12, 0, 0));
}

TEST_F(RecorderFilesTest, AbsoluteStartTimeFromTheFirmwareLevelOn) {
    // Model 4 from firmware 17 keeps the start itself in registers 24-29.
    CurrentLogger->SetLoggerType(KvoTarvoNr);
    CurrentLogger->Firmware = 17;
    CurrentRecorder().MidImage.assign(LoggerImageSize(KvoTarvoNr), 0);
    setStart(10, 3, 24, 12, 0, 0, 51);
    CurrentRecorder().MidImage[24] = 24;
    CurrentRecorder().MidImage[25] = 6;
    CurrentRecorder().MidImage[26] = 2;
    CurrentRecorder().MidImage[27] = 9;
    CurrentRecorder().MidImage[28] = 30;
    CurrentRecorder().MidImage[29] = 15;
    DecodeMidStartTime(false);
    EXPECT_EQ(start(), at(2024, 6, 2, 9, 30, 15));
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, std::floor(at(2024, 6, 2, 0, 0, 0)));
}

// A date no calendar has starts on the 1st of its month, as the retrieval's schedule does, with
// the delay added from there; the box says so only when asked.
TEST_F(RecorderFilesTest, AStartDateNoCalendarHasStartsOnTheFirstAndSaysSoWhenAsked) {
    struct Case {
        const char* Name;
        int Day, Month, Year;
        uint16_t Reg62; // delay hours
        TDateTime Expected;
    };
    const Case cases[] = {
        // 31 February 2024 10:00 -> 1 February 10:00, no delay.
        {"31February", 31, 2, 24, 0, at(2024, 2, 1, 10, 0, 0)},
        // 31 April 2026 10:00 -> 1 April 10:00 + 50 h (2 days 2 hours) = 3 April 12:00.
        {"31April", 31, 4, 26, 50, at(2026, 4, 3, 12, 0, 0)},
        // 29 February 2025 (no leap year) -> 1 February 10:00 + 24 h = 2 February 10:00.
        {"29February2025", 29, 2, 25, 24, at(2025, 2, 2, 10, 0, 0)},
        // 29 February 2100 (a century not divisible by 400) -> 1 February 2100 10:00.
        {"29February2100", 29, 2, 100, 0, at(2100, 2, 1, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        setStart(c.Day, c.Month, c.Year, 10, 0, 0, c.Reg62);
        ConversionSettings().ReconvertStart = {45000, 0.5};
        presenter = RecordingPresenter::Install();
        DecodeMidStartTime(false);
        EXPECT_EQ(start(), c.Expected);
        EXPECT_EQ(presenter->CallCount(), 0u);

        ConversionSettings().ReconvertStart = {45000, 0.5};
        DecodeMidStartTime(true);
        EXPECT_EQ(start(), c.Expected);
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Text, "Error in recorder MID start date");
        EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);

        bool noSuchDate = false;
        EXPECT_EQ(DecodeMidStartRegisters(CurrentRecorder().MidImage, &noSuchDate), c.Expected);
        EXPECT_TRUE(noSuchDate);
    }
    // A date that exists says nothing.
    setStart(29, 2, 24, 10, 0, 0, 0);
    bool noSuchDate = true;
    EXPECT_EQ(DecodeMidStartRegisters(CurrentRecorder().MidImage, &noSuchDate), at(2024, 2, 29, 10, 0, 0));
    EXPECT_FALSE(noSuchDate);
}

// The three ways to the start of a measurement from its image agree: the reconversion's first
// row (the start decoded into ReconvertStart, then stamped), the retrieval's (the schedule
// stamped) and the reports' (GetStartTimes). Below feature B the recorder starts on a whole
// minute: initiation + delay, plus 60 - s when s = register 21 + delay seconds lies in 1..59,
// less s - 60 when it is above 60.
TEST_F(RecorderFilesTest, ReconversionStartsWhereTheRetrievalAndTheReportsDo) {
    ResetCurrentLogger();
    CreateCurrentLogger({KvoBrivoNr, KvoTarvoNr, KvoVeskNr, KvoBirdNr});
    // To the nearest second: GetStartTimes adds its parts as fractions of a day.
    const auto stamp = [](TDateTime t) {
        return FormatDateTime(u"yyyy-mm-dd hh:nn:ss", std::round(t * 86400) / 86400, FormatSettings::System())
            .toStdString();
    };
    const auto firstRow = [](bool reconversion) {
        DecodeMidSchedule(false);
        if (reconversion)
            SetStartFromDataHeader(start());
        TMeasurementTimeState s;
        AdvanceMeasurementTime(s, 1);
        return MeasurementDateTime(s);
    };
    struct Case {
        const char* Name;
        TLoggerType Model;
        uint8_t Firmware;
        int Day, Month, Year, Hour, Minute, Second;
        uint16_t Reg62;
        uint8_t Reg64, Reg65;
        TDateTime Expected;
    };
    const std::vector<Case> cases = {
        // Model 2, delay in hours, minutes, seconds: 11:03:45 + 1 min 15 s = 11:05:00; 45 + 15 = 60,
        // already on the minute.
        {"SecondsSumTo60", KvoBrivoNr, 14, 10, 3, 24, 11, 3, 45, 0, 1, 15, at(2024, 3, 10, 11, 5, 0)},
        // 11:03:36 + 60 s = 11:04:36; 36 + 0 = 36: + 24 s = 11:05:00.
        {"BatteryWizard", KvoBrivoNr, 14, 10, 3, 24, 11, 3, 36, 0, 1, 0, at(2024, 3, 10, 11, 5, 0)},
        // 11:03:50 + 2 min 20 s = 11:06:10; 50 + 20 = 70: - 10 s = 11:06:00.
        {"SecondsAbove60", KvoBrivoNr, 14, 10, 3, 24, 11, 3, 50, 0, 2, 20, at(2024, 3, 10, 11, 6, 0)},
        // Level A, delay as minutes + 1 (registers 64, 65 unused): model 4 firmware 11, 12:15:02
        // + 0 min (stored 1) = 12:15:02; + 58 s = 12:16:00.
        {"Model4LevelA", KvoTarvoNr, 11, 10, 3, 24, 12, 15, 2, 1, 59, 59, at(2024, 3, 10, 12, 16, 0)},
        // Model 4 firmware 16: 12:14:31 + 2 h 5 min (stored 126) = 14:19:31; + 29 s = 14:20:00.
        {"Model4LastLevelA", KvoTarvoNr, 16, 10, 3, 24, 12, 14, 31, 126, 0, 0, at(2024, 3, 10, 14, 20, 0)},
        // Model 16 firmware 3: 12:14:31, no delay (stored 0); + 29 s = 12:15:00.
        {"Model16LevelA", KvoVeskNr, 3, 10, 3, 24, 12, 14, 31, 0, 0, 0, at(2024, 3, 10, 12, 15, 0)},
        // Model 22 firmware 5: 12:14:23 + 3 min (stored 4) = 12:17:23; + 37 s = 12:18:00.
        {"Model22LevelA", KvoBirdNr, 5, 10, 3, 24, 12, 14, 23, 4, 0, 0, at(2024, 3, 10, 12, 18, 0)},
        // Model 22 firmware 9: 31 December 2023 23:59:30, no delay (stored 1); + 30 s = 1 January
        // 2024 00:00:00.
        {"Model22IntoTheNewYear", KvoBirdNr, 9, 31, 12, 23, 23, 59, 30, 1, 0, 0, at(2024, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CurrentLogger->SetLoggerType(c.Model);
        CurrentLogger->Firmware = c.Firmware;
        CurrentRecorder().MidImage.assign(LoggerImageSize(c.Model), 0);
        setStart(c.Day, c.Month, c.Year, c.Hour, c.Minute, c.Second, c.Reg62, c.Reg64, c.Reg65);
        const std::string expected = stamp(c.Expected);
        TDateTime reported = 0;
        GetStartTimes(SourceMidImage, false, reported);
        EXPECT_EQ(stamp(reported), expected);
        EXPECT_EQ(stamp(firstRow(false)), expected);
        DecodeMidStartTime(false);
        EXPECT_EQ(stamp(start()), expected);
        EXPECT_EQ(stamp(firstRow(true)), expected);
    }

    // A start the user gives the reconversion is stamped as given, whatever the image holds.
    ConversionSettings().ReconvertStart = {EncodeDate(2024, 3, 11), EncodeTime(8, 30, 0, 0)};
    EXPECT_EQ(stamp(firstRow(true)), "2024-03-11 08:30:00");
    EXPECT_EQ(presenter->CallCount(), 0u);
}

// --- Archive copies --------------------------------------------------------------------------------

TEST_F(RecorderFilesTest, ArchiveExtensionsPerModel) {
    const QStringList brivo = ArchiveExtensions(*CurrentLogger);
    // DAT, CIT, DAB, OOR; the set-up section's kinds (TSD, ROC, BPD, ONL); A90, HAT, HAS.
    for (const char* ext : {"DAT", "CIT", "DAB", "OOR", "TSD", "ROC", "BPD", "ONL", "A90", "HAT", "HAS"})
        EXPECT_TRUE(brivo.contains(ext)) << ext;
    for (const char* ext : {"BCD", "TNR", "ACC", "MNR", "BTD"})
        EXPECT_FALSE(brivo.contains(ext)) << ext;
    EXPECT_EQ(brivo.count("DAT"), 1);

    CurrentLogger->SetLoggerType(KvoTiltNr);
    const QStringList tilt = ArchiveExtensions(*CurrentLogger);
    EXPECT_TRUE(tilt.contains("TNR"));
    EXPECT_TRUE(tilt.contains("ACC"));
    EXPECT_FALSE(tilt.contains("MNR")); // not for model 17
    CurrentLogger->SetLoggerType(KvoCompTiltNr);
    const QStringList compTilt = ArchiveExtensions(*CurrentLogger);
    for (const char* ext : {"TNR", "ACC", "MNR", "MHN", "MAG"})
        EXPECT_TRUE(compTilt.contains(ext)) << ext;
}

TEST_F(RecorderFilesTest, ArchiveCopiesExistingFilesInAnyCaseUnderTheDocumentedNames) {
    WriteFileBytes(dir.filePath("7M1234.DAT"), QByteArray("dat"));
    WriteFileBytes(dir.filePath("7M1234.cit"), QByteArray("cit"));
    WriteFileBytes(dir.filePath("7M1234.Oor"), QByteArray("oor"));
    WriteFileBytes(dir.filePath("7M1234.tsd"), QByteArray("tsd"));
    WriteFileBytes(dir.filePath("7M1234.XYZ"), QByteArray("xyz"));
    WriteFileBytes(dir.filePath("8M1234.DAB"), QByteArray("other measurement"));

    QString archiveDir;
    ASSERT_TRUE(ArchiveConvertedFiles(&archiveDir));
    EXPECT_EQ(archiveDir, dir.filePath("7"));
    QStringList names = QDir(archiveDir).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"0-7M1234.CIT", "0-7M1234.DAT", "0-7M1234.OOR", "0-7M1234.TSD"}));
    EXPECT_EQ(ReadFileBytes(dir.filePath("7/0-7M1234.CIT")), "cit");
    EXPECT_EQ(ReadFileBytes(dir.filePath("7/0-7M1234.TSD")), "tsd");
    // The numbered-copy state names the last copy (TSD comes after OOR) and is no copy.
    EXPECT_EQ(shell.copyState.FileName, dir.filePath("7/0-7M1234.TSD"));
    EXPECT_FALSE(shell.copyState.NumberedCopy);
    EXPECT_EQ(presenter->CallCount(), 0u);

    // Again after a new conversion: the copies are replaced.
    WriteFileBytes(dir.filePath("7M1234.DAT"), QByteArray("new dat"));
    shell.copyState.NumberedCopy = true;
    ASSERT_TRUE(ArchiveConvertedFiles());
    EXPECT_EQ(ReadFileBytes(dir.filePath("7/0-7M1234.DAT")), "new dat");
    EXPECT_FALSE(shell.copyState.NumberedCopy);
    EXPECT_EQ(QDir(archiveDir).entryList(QDir::Files).size(), 4); // no temporaries left
}

TEST_F(RecorderFilesTest, ArchiveFolderThatCannotBeMadeIsReportedAndCopiesNothing) {
    WriteFileBytes(dir.filePath("7M1234.DAT"), QByteArray("dat"));
    WriteFileBytes(dir.filePath("7"), QByteArray("a file where the folder should be"));
    shell.copyState.FileName = "before";
    EXPECT_FALSE(ArchiveConvertedFiles());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Cannot create " + dir.filePath("7") + ": it is a file");
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(shell.copyState.FileName, "before");
    EXPECT_EQ(ReadFileBytes(dir.filePath("7")), "a file where the folder should be");
}

// A link in the archive folder's place is named, and nothing goes to the folder it leads to.
TEST_F(RecorderFilesTest, ALinkInTheArchiveFoldersPlaceIsNamedAndTakesNoCopy) {
    WriteFileBytes(dir.filePath("7M1234.DAT"), QByteArray("dat"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("7")));
    EXPECT_FALSE(ArchiveConvertedFiles());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Cannot create " + dir.filePath("7") + ": it is a symbolic link");
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(RecorderFilesTest, ACopyThatFailsIsNamedAndTheOthersAreStillMade) {
    WriteFileBytes(dir.filePath("7M1234.DAT"), QByteArray("dat"));
    WriteFileBytes(dir.filePath("7M1234.CIT"), QByteArray("cit"));
    // A folder in the place of the .DAT copy: that copy cannot replace it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("7/0-7M1234.DAT")));
    const TArchiveResult r =
        ArchiveMeasurementFiles(shell.dataPath, 7, shell.files.MidFileName, {"DAT", "CIT"});
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.ErrorText.contains(dir.filePath("7/0-7M1234.DAT"))) << r.ErrorText.toStdString();
    EXPECT_EQ(r.Copied, QStringList{dir.filePath("7/0-7M1234.CIT")});
    EXPECT_EQ(ReadFileBytes(dir.filePath("7/0-7M1234.CIT")), "cit");
}

// A source that is no regular file (a link to a file outside or to nothing, a FIFO, a folder, a
// socket) is not passed by as missing: the archive step names it with what it is, copies the
// others, waits on nothing, and does not report success.
TEST_F(RecorderFilesTest, ASourceThatIsNoRegularFileIsNamedAndTheOthersAreStillCopied) {
    WriteFileBytes(dir.filePath("7M1234.CIT"), QByteArray("cit"));
    const QString outside = dir.filePath("outside");
    WriteFileBytes(outside, QByteArray("outside"));
    const QString source = dir.filePath("7M1234.DAT");
    for (const TPlantedKind& c : PlantedKinds()) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.Plant(source, outside));
        TArchiveResult r;
        {
            HangGuard guard("an archive copy from a FIFO");
            r = ArchiveMeasurementFiles(shell.dataPath, 7, shell.files.MidFileName, {"DAT", "CIT"});
        }
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.ErrorText, "Cannot copy into the archive folder:\r" + source + ": " + c.Why);
        EXPECT_EQ(r.Copied, QStringList{dir.filePath("7/0-7M1234.CIT")});
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("7/0-7M1234.DAT")));
        EXPECT_EQ(ReadFileBytes(outside), "outside");
        Unplant(source);
    }
}

} // namespace
