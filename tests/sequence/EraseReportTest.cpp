// The production line test's flash erase writes its error report with the program's own
// writer, for the recorder it erases, as a failed start would: under the sequence number after
// the recorder's current measurement, so that neither the retrieved measurement's start report
// nor the files an earlier start of this session left are replaced.
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"
#include "operations/EraseFlash.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "recorder/MemoryImages.h"
#include "recorder/Recorder.h"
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

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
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

// The report as the start procedure writes one for a page fault, worked from the report's
// layout: sequence number, the time it was written, the page reached of 255.
QByteArray pageFaultReport(const QString& Name, int Sequence, TDateTime At, int Page) {
    return (QStringLiteral("\t\r\n\t----------------------------------------------\r\n"
                           "\tRecorder number             : %1\r\n"
                           "\tMeasurement sequence number : %2\r\n"
                           "\tAttempted SNMS Date and Time: %3\r\n"
                           "\t----------------------------------------------\r\n"
                           "\t   There was an ERROR in the SNMS procedure\r\n"
                           "\t----------------------------------------------\r\n\r\n"
                           "\t   The Page Erase operation failed\r\n"
                           "\t   on page %4 / 255\r\n"
                           "\t   Erasing stopped at page %4 / 255\r\n"
                           "\t----------------------------------------------\r\n\r\n"
                           "\tPlease note that the recorder was NOT started !\r\n"
                           "\t            Please try again.\r\n\f\r\n")
                .arg(Name)
                .arg(Sequence)
                .arg(FormatDateTime(u"ddddd tt", At))
                .arg(Page))
        .toLatin1();
}

// The report was written at some whole second between From and To (virtual time moves while
// the erase runs): true when File holds the report of one of them.
bool HoldsReportWrittenBetween(const QString& File, const QString& Name, int Sequence, TDateTime From,
                               TDateTime To) {
    const QByteArray bytes = ReadFileBytes(File);
    for (TDateTime t = std::floor(From * 86400) / 86400; t <= To + 1.0 / 86400; t += 1.0 / 86400)
        if (bytes == pageFaultReport(Name, Sequence, t, 5))
            return true;
    ADD_FAILURE() << File.toStdString() << " holds:\n" << bytes.toStdString();
    return false;
}

TEST_F(EraseReportTest, FailedEraseReportsUnderTheNextSequenceAndKeepsTheRetrievedOnesReport) {
    // Recorder A (model 2, serial 1111) was started as sequence 8 earlier in this session: its
    // running sequence's report is the .MDT of that start.
    Connected(KvoBrivoNr, 1111, 8);
    const QString startA = shell.dataPath + "8" + CurrentLogger->RecorderName;
    StartBasePath = startA;
    NmsDefinition().NewSequenceNumber = 8;
    const QByteArray runningReport = "the start report of recorder A\r\n";
    WriteFileBytes(startA + ".MDT", runningReport);

    // Recorder B (model 15, serial 2222), its measurement 5 just retrieved, whose start report
    // is 5<name>.MDT, fails the production test's erase.
    Connected(KvoBrivoFNr, 2222, 5);
    const QString nameB = CurrentLogger->RecorderName;
    const QString retrievedB = shell.dataPath + "5" + nameB;
    const QByteArray retrievedReport = "\tFilename: the start report of sequence 5\r\n\f\r\n";
    WriteFileBytes(retrievedB + ".MDT", retrievedReport);
    const TDateTime before = Now();
    EXPECT_FALSE(FailedErase());
    const TDateTime after = Now();

    EXPECT_EQ(ReadFileBytes(startA + ".MDT"), runningReport) << "recorder A's report untouched";
    EXPECT_EQ(ReadFileBytes(retrievedB + ".MDT"), retrievedReport)
        << "the retrieved sequence's report untouched";
    // The report of the start that would follow: sequence 6, as a failed start names its own.
    const QString nextB = shell.dataPath + "6" + nameB + ".MDT";
    EXPECT_TRUE(HoldsReportWrittenBetween(nextB, nameB, 6, before, after));
    EXPECT_EQ(ReadFileBytes(shell.dataPath + nameB + ".RDT"), ReadFileBytes(nextB));
    EXPECT_EQ(NmsDefinition().NewSequenceNumber, 8) << "the erase starts no sequence";
    EXPECT_EQ(StartBasePath, startA);

    // Without any start since the program began, and at the last sequence number: the next one
    // is 1, as for a start.
    StartBasePath.clear();
    NmsDefinition().NewSequenceNumber = 0;
    Connected(KvoBrivoFNr, 2222, 65535);
    const QString lastB = shell.dataPath + "65535" + nameB;
    WriteFileBytes(lastB + ".MDT", retrievedReport);
    const TDateTime before2 = Now();
    EXPECT_FALSE(FailedErase());
    const TDateTime after2 = Now();
    EXPECT_EQ(ReadFileBytes(lastB + ".MDT"), retrievedReport);
    EXPECT_TRUE(HoldsReportWrittenBetween(shell.dataPath + "1" + nameB + ".MDT", nameB, 1, before2, after2));
    EXPECT_TRUE(StartBasePath.isEmpty());
}

} // namespace
