#include "app/RecorderFiles.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "platform/DateTime.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <cmath>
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
        // 28 February 2024 23:59:30 + 45 s: the leap day.
        {"LeapDay", 28, 2, 24, 23, 59, 30, 0, 0, 45, at(2024, 2, 29, 0, 0, 15)},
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

TEST_F(RecorderFilesTest, InvalidStartDateKeepsTheDefaultAndSaysSoWhenAsked) {
    setStart(31, 2, 24, 10, 0, 0, 0); // 31 February
    ConversionSettings().ReconvertStart = {45000, 0.5};
    DecodeMidStartTime(false);
    EXPECT_EQ(ConversionSettings().ReconvertStart.Date, 2000.0);
    EXPECT_EQ(ConversionSettings().ReconvertStart.Time, 0.0);
    EXPECT_EQ(presenter->CallCount(), 0u);

    DecodeMidStartTime(true);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Error in recorder MID start date");
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);

    QString error;
    EXPECT_FALSE(DecodeMidStartRegisters(CurrentRecorder().MidImage, &error));
    EXPECT_EQ(error, "Error in recorder MID start date");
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
    EXPECT_EQ(presenter->Calls()[0].Text, "Cannot create " + dir.filePath("7"));
    EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(shell.copyState.FileName, "before");
    EXPECT_EQ(ReadFileBytes(dir.filePath("7")), "a file where the folder should be");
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

} // namespace
