#pragma once
// ConvertData end to end on a small raw file in a temporary folder: the program state of a
// converting recorder (edition 2, pinned writing time 2024-03-05 14:07:09, point, TAB, one
// date-time column), an ID image with the fixture schedule (start 01.05.24 12:00:00 after a
// one-minute delay, one interval of 60 s) and temperature constants -10 + code / 32, and the
// outputs compared line by line or whole against the hand-made files of tests/data.
#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/VornUtils.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/FakeWaitSink.h"
#include "support/ImageBuilder.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "core/UnitSettings.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace convertfixture {

inline TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

inline QStringList lines(const QByteArray& Bytes) {
    QStringList l = Cp1252::toUnicode(Bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Three-byte groups from (X, Y) pairs.
inline std::vector<uint8_t> groups(std::initializer_list<std::pair<int, int>> XY) {
    std::vector<uint8_t> b;
    for (const auto& [x, y] : XY) {
        b.push_back(static_cast<uint8_t>(x & 255));
        b.push_back(static_cast<uint8_t>(y & 255));
        b.push_back(static_cast<uint8_t>(((y >> 8) << 4) | (x >> 8)));
    }
    return b;
}

class ConvertDataTest : public ::testing::Test {
public:
    void SetUp() override {
        ResetConversionState();
        SetNowFunction(writingTime);
        EditionIndex = 2;
        ApplyEditionModelOverrides(2);
        CreateCurrentLogger(AllModels());
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        SalUnitSetting = {0, 3};
        LightUnitSetting = {0, 1};
        DataFileFormatSettings() = TDataFileFormatSettings{.DP = 1};
        ApplyDateTimeFormat();
        presenter = RecordingPresenter::Install();
        wait = FakeWaitSink::Install();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetConversionState(); }

    // The recorder, and an image with the fixture's schedule and temperature constants.
    ImageBuilder useRecorder(TLoggerType Model, uint8_t Firmware) {
        CurrentLogger->SetLoggerType(Model);
        CurrentLogger->Firmware = Firmware;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->SetSequenceNumber(3);
        CurrentLogger->UpdateRecorderName();
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
        ImageBuilder b = ImageBuilder::ForModel(Model);
        b.Byte(18, 1).Byte(19, 5).Byte(20, 24).Byte(21, 0).Byte(22, 0).Byte(23, 12);
        b.Word(43, 3);
        b.Byte(62, 0).Byte(63, 0).Byte(64, 1).Byte(65, 0);
        // Interval 1: 60 s for 100 measurements, in the register layout of the firmware:
        // seconds word (67..68), minutes word (67..68) and seconds (70), or hours, minutes
        // (69) and seconds (70). The two-interval cycle's second interval alike (hours at
        // 75..76, minutes 77, seconds 78, count 79..80).
        b.Byte(66, 0).Byte(67, 0).Byte(68, 0).Byte(69, 1).Byte(70, 0).Word(71, 100);
        if (LoggerMoorlinLayout[Model])
            b.Byte(77, 1).Word(79, 100);
        else if (FirmwareAtLeast(Firmware, LoggerWordIntervalMinFirmware[Model]))
            b.Word(67, 60);
        else if (FirmwareAtLeast(Firmware, LoggerFirmwareMinA[Model]))
            b.Word(67, 1);
        b.Byte(115, 1);
        b.Exts(LoggerTypeTable[Model].TCalReg, {-10.0L, 0.03125L, 0, 0, 0, 0});
        return b;
    }
    static void useImage(ImageBuilder& B) {
        CurrentRecorder().MidImage = B.Take();
        CurrentRecorder().RidImage = CurrentRecorder().MidImage;
    }
    static void useTVariant(uint8_t Index) {
        CurrentLogger->ConnectedTVariant = true;
        CurrentRecorder().VariantIndex = Index;
    }

    QString path(const QString& Ext) const { return dir.filePath(QStringLiteral("3M0123.") + Ext); }
    void writeDad(const std::vector<uint8_t>& Bytes) const {
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path(QStringLiteral("DAD")), Bytes));
    }
    QStringList fileLines(const QString& Ext) const { return lines(ReadFileBytes(path(Ext))); }
    // The data lines of a file from the column after the date-time on.
    QStringList values(const QString& Ext) const {
        QStringList v;
        for (const QString& l : fileLines(Ext))
            if (!l.startsWith(u'#'))
                v << l.section(u'\t', 2);
        return v;
    }
    QStringList dataLines(const QString& Ext) const {
        QStringList v;
        for (const QString& l : fileLines(Ext))
            if (!l.startsWith(u'#'))
                v << l;
        return v;
    }
    // Every data line has as many fields as the header's "#3" line announces.
    void expectColumnsAsDeclared(const QString& Ext) const {
        const QStringList all = fileLines(Ext);
        const QStringList declared = all.filter(QStringLiteral("#3\tColumns:\t"));
        ASSERT_EQ(declared.size(), 1) << Ext.toStdString();
        const int columns = declared[0].section(u'\t', 2).toInt();
        for (const QString& l : all) {
            if (!l.startsWith(u'#')) {
                ASSERT_EQ(l.split(u'\t').size(), columns) << Ext.toStdString() << ": " << l.toStdString();
            }
        }
    }
    // Each output whole, byte for byte, against tests/data/<Prefix><ext> (the text shown on a
    // difference).
    void expectFilesAsFixtures(const QString& Prefix, std::initializer_list<const char*> Exts) const {
        for (const char* ext : Exts) {
            SCOPED_TRACE(ext);
            const QByteArray got = ReadFileBytes(path(QString::fromLatin1(ext)));
            const QByteArray want =
                ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + Prefix + QString::fromLatin1(ext));
            ASSERT_FALSE(want.isEmpty());
            EXPECT_EQ(got, want) << Cp1252::toUnicode(got).toStdString();
        }
    }

    // Converts the raw file already written, writes the report beside the .DAT and compares it
    // with tests/data/<Fixture> (@DIR@ the test's folder, @VERSION@ the program's version).
    void expectReportAsFixture(const char* Fixture) {
        TConvertDataArgs args;
        ASSERT_TRUE(convert(args));
        args.MeasurementFileName = path(QStringLiteral("MID"));
        ASSERT_TRUE(CreateConversionReport(CurrentRecorder(), path(QStringLiteral("DAT")), args, oor));
        const QByteArray got = ReadFileBytes(path(QStringLiteral("CIT")));
        QByteArray want =
            ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + QString::fromLatin1(Fixture));
        ASSERT_FALSE(want.isEmpty());
        want.replace("@DIR@", dir.path().toUtf8());
        want.replace("@VERSION@", GetFileVersionText().toUtf8());
        EXPECT_EQ(got, want) << Cp1252::toUnicode(got).toStdString();
    }

    bool convert(TConvertDataArgs Args = {}) {
        Args.MeasurementFileName = path(QStringLiteral("MID"));
        oor = TConversionOorRecords{};
        return ConvertData(CurrentRecorder(), Args, oor);
    }

    QTemporaryDir dir;
    TConversionOorRecords oor;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<FakeWaitSink> wait;
};

} // namespace convertfixture
