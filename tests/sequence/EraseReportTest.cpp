// The production line test's flash erase writes its error report with the program's own
// writer, for the recorder it erases: that recorder's current measurement, whatever recorder
// an earlier start of this session left its sequence path to.
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"
#include "operations/EraseFlash.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "platform/AppPaths.h"
#include "platform/Cp1252.h"
#include "recsim/Presets.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class NullSink final : public IFlashEraseSink {
public:
    void AddLine(const QString&) override {}
    void ReplaceLastLine(const QString&) override {}
    void SetStatusBar(const QString&, int) override {}
};

class EraseReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCom4ForTests();
        ResetGlobalVariables();
        ResetMemoryImages();
        CreateCurrentLogger(AllModels());
        AppPaths::setRoot(dir.path());
        presenter = RecordingPresenter::Install();
        InstallSequenceServices();
    }
    void TearDown() override {
        ResetCom4ForTests();
        ResetSequenceServices();
        ResetMessagePresenter();
        ResetMemoryImages();
        ResetCurrentLogger();
        ResetGlobalVariables();
        NmsDefinition().NewSequenceNumber = 0;
        ETMMFWindow().Reset();
    }

    // A recorder as the connect leaves it: its data folder, ID image and base names.
    QString Connected(TLoggerType model, uint16_t serial, uint16_t sequence) {
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = 14;
        CurrentLogger->SetSerialNumber(serial);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
        const QString folder = dir.path() + QLatin1Char('/') + CurrentLogger->RecorderName;
        QDir().mkpath(folder);
        shell.dataPath = folder + QLatin1Char('/');
        CurrentRecorder().RidImage[43] = static_cast<uint8_t>(sequence & 0xFF);
        CurrentRecorder().RidImage[44] = static_cast<uint8_t>(sequence >> 8);
        CurrentRecorder().RidBase = shell.dataPath + CurrentLogger->RecorderName;
        MakeMidBaseName();
        return folder;
    }

    // Recorder B, model 15, erased on the simulator; page 5 fails five times in a row.
    bool FailedErase() {
        recsim::PresetOptions preset;
        preset.model = 15;
        preset.firmware = 14;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset));
        engine->State().memory.assign(recsim::FindModel(15)->memoryBytes, 0x00);
        for (int occurrence = 4; occurrence <= 8; ++occurrence)
            engine->AddFault(recsim::Fault{recsim::FaultKind::EraseFail, 14, occurrence});
        Form2.SetSerialLinkFactory([this](const QString&) -> std::unique_ptr<ILink> {
            return std::make_unique<SimLink>(*engine);
        });
        Form2.ComPortNumber = QStringLiteral("ttyS0");
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[KvoBrivoFNr].Baud);
        EXPECT_TRUE(OpenComPort(KvoBrivoFNr));
        engine->State().awake = true;
        CurrentRecorder().RecorderOnline = true;
        NullSink sink;
        const bool ok = EraseFlashThreadProc(sink);
        ResetCom4ForTests();
        return ok;
    }

    QTemporaryDir dir;
    VirtualClockScope clock;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
};

TEST_F(EraseReportTest, FailedEraseReportsForTheErasedRecordersOwnMeasurement) {
    // Recorder A (model 2, serial 1111) was started as sequence 8 earlier in this session: its
    // running sequence's report is the .MDT of that start.
    Connected(KvoBrivoNr, 1111, 8);
    const QString startA = shell.dataPath + "8" + CurrentLogger->RecorderName;
    StartBasePath = startA;
    NmsDefinition().NewSequenceNumber = 8;
    const QByteArray runningReport = "the start report of recorder A\r\n";
    WriteFileBytes(startA + ".MDT", runningReport);

    // Recorder B (model 15, serial 2222), its measurement 5, fails the production test's erase.
    Connected(KvoBrivoFNr, 2222, 5);
    const QString nameB = CurrentLogger->RecorderName;
    const QString baseB = shell.dataPath + "5" + nameB;
    EXPECT_FALSE(FailedErase());

    EXPECT_EQ(ReadFileBytes(startA + ".MDT"), runningReport) << "recorder A's report untouched";
    const QString report = Cp1252::toUnicode(ReadFileBytes(baseB + ".MDT"));
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains("\tRecorder number             : " + nameB)) << report.toStdString();
    EXPECT_TRUE(lines.contains("\tMeasurement sequence number : 5")) << report.toStdString();
    EXPECT_TRUE(lines.contains("\t   The Page Erase operation failed"));
    EXPECT_TRUE(lines.contains("\t   on page 5 / 255"));
    EXPECT_TRUE(lines.contains("\t   Erasing stopped at page 5 / 255"));
    EXPECT_EQ(ReadFileBytes(shell.dataPath + nameB + ".RDT"), ReadFileBytes(baseB + ".MDT"));

    // Without any start since the program began the report is written all the same.
    StartBasePath.clear();
    NmsDefinition().NewSequenceNumber = 0;
    QFile::remove(baseB + ".MDT");
    EXPECT_FALSE(FailedErase());
    const QString again = Cp1252::toUnicode(ReadFileBytes(baseB + ".MDT"));
    EXPECT_TRUE(again.contains("\tMeasurement sequence number : 5\r\n")) << again.toStdString();
}

} // namespace
