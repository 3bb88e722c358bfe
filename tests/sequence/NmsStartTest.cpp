// The start of a new measurement sequence against the simulated recorder on virtual time: the
// connect first (as the user does), then the start procedure on this thread.
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariables.h"
#include "operations/ConnectFixture.h"
#include "platform/DateTime.h"

#include "core/SequenceServices.h"
#include "sequence/EstimateReport.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/SequenceServicesImpl.h"
#include "sequence/StartImage.h"
#include "sequence/StartReports.h"

#include <QFileInfo>

#include "NmsStartFixture.h"
#include "core/DataFolders.h"
#include "recorder/Recorder.h"

namespace {

class NmsStartTest : public NmsStartFixture {
protected:
    // Connects to model 2 at Firmware with its sequence number Seq and defines a start an
    // hour ahead, one 10-second interval.
    void Prepare(uint8_t Firmware, uint16_t Seq = Sequence) {
        recsim::PresetOptions o;
        o.firmware = Firmware;
        PrepareModel(o, Seq);
    }
};

// --- Main paths --------------------------------------------------------------------------

TEST_F(NmsStartTest, StartsModel2AtBothFirmwaresWithAndWithoutReadBack) {
    for (const uint8_t fw : {uint8_t{14}, uint8_t{12}}) {
        for (const bool compare : {true, false}) {
            SCOPED_TRACE(testing::Message() << "fw " << int(fw) << " compare " << compare);
            Prepare(fw);
            RidCompareTest = compare;
            const int reads6 = engine->Occurrences(6);
            ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(params.Result.Ok);
            EXPECT_FALSE(params.Result.Cancelled);
            // The recorder measures with the image written, its sequence number the next one.
            EXPECT_EQ(engine->State().runState, 0);
            EXPECT_TRUE(WrittenEqual());
            EXPECT_EQ(NmsDefinition().NewSequenceNumber, Sequence + 1);
            EXPECT_EQ(engine->State().rid[43], Sequence + 1);
            EXPECT_EQ(engine->Occurrences(6) - reads6, compare ? 1 : 0);
            // Steps in their order, each ended OK.
            QStringList expected{QStringLiteral("Retrieving recorder ID..\tOK"),
                                 QStringLiteral("Testing recorder ID..\t\tOK")};
            QStringList got;
            for (const QString& l : nmsWindow.lines)
                if (l.endsWith(QStringLiteral("OK")) || l.endsWith(QStringLiteral("Fault")))
                    got << l;
            EXPECT_FALSE(nmsWindow.lines.join(QString()).contains(QStringLiteral("Fault")));
            EXPECT_EQ(got.mid(0, 2), expected);
            EXPECT_EQ(got.last(), QStringLiteral("Saving the MDT,RDT files..\tOK"));
            const int iNew = got.indexOf(QStringLiteral("New settings to recorder..\tOK"));
            const int iClk = got.indexOf(QStringLiteral("PC-clock settings to recorder..\tOK"));
            const int iRam = got.indexOf(QStringLiteral("Clearing RAM in recorder..\tOK"));
            const int iGo = got.indexOf(QStringLiteral("Initiating new meas. seq...\tOK"));
            EXPECT_TRUE(iNew > 1 && iNew < iClk && iClk < iRam && iRam < iGo) << got.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(got.contains(QStringLiteral("  Making a comparison test..\tOK")), compare);
            // Files and the log's OK line; the success box; the margin measured (at least 1 s).
            for (const QString& f : {CurrentRecorder().RidBase + ".RDD", StartBasePath + ".MDD", CurrentRecorder().RidBase + ".RDT", StartBasePath + ".MDT"})
                EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
            EXPECT_TRUE(StartBasePath.endsWith(QString::number(Sequence + 1) + CurrentLogger->RecorderName));
            EXPECT_TRUE(HasOkLogLine());
            EXPECT_EQ(Boxes(QStringLiteral("Start New Measurement Sequence")), 1);
            EXPECT_GE(NmsDefinition().LastStartMs, 1000);
            EXPECT_EQ(NmsDefinition().StartMarginSeconds, std::lround(NmsDefinition().LastStartMs / 1000.0));
            boxesSeen = presenter->CallCount();
            QFile::remove(SnmsLogFileName());
        }
    }
}

TEST_F(NmsStartTest, SequenceNumber65535IsFollowedBy1) {
    Prepare(14, 65535);
    ASSERT_TRUE(Start());
    EXPECT_EQ(NmsDefinition().NewSequenceNumber, 1);
    EXPECT_EQ(engine->State().rid[43], 1);
    EXPECT_EQ(engine->State().rid[44], 0);
}

// An acknowledged start stays a success when a file cannot be written: the saving line says
// Fault, the file is logged, the others are still written.
TEST_F(NmsStartTest, UnwritableFileAfterTheStartKeepsTheSuccess) {
    Prepare(14);
    const QString mdd = DataFolders().GetDataPath() + QString::number(Sequence + 1) + RecorderName() + ".MDD";
    ASSERT_TRUE(QDir().mkpath(mdd));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(params.Result.Ok);
    EXPECT_EQ(engine->State().runState, 0);
    EXPECT_TRUE(nmsWindow.lines.contains(QStringLiteral("Saving the MDT,RDT files..\tFault")));
    EXPECT_TRUE(QFileInfo::exists(CurrentRecorder().RidBase + ".RDD"));
    EXPECT_TRUE(QFileInfo::exists(StartBasePath + ".MDT"));
    EXPECT_EQ(Boxes(QStringLiteral("Start New Measurement Sequence")), 1);
    const QStringList log = EventLogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return l.contains(QStringLiteral("Start file not written: ") + mdd);
    }));
}

// Without the read-back the report describes the image written, not the connect's old read.
TEST_F(NmsStartTest, ReportWithoutReadBackDescribesTheImageWritten) {
    // The program's sequence services, so the start makes its forecast.
    InstallSequenceServices();
    const std::shared_ptr<void> reset(nullptr, [](void*) { ResetSequenceServices(); });
    Prepare(14);
    RidCompareTest = false;
    ASSERT_TRUE(Start());
    const QString mdt = QString::fromLatin1(ReadFileBytes(StartBasePath + ".MDT"));
    // The connect read ten-minute intervals; the start wrote one of 10 s.
    EXPECT_TRUE(mdt.contains(QStringLiteral("1. interval period   :     00:00:10  x  65535")));
    EXPECT_FALSE(mdt.contains(QStringLiteral("00:10:00")));
    // The forecast's battery comes from the register pair written, not the one the connect read.
    const unsigned written = CurrentRecorder().SettingsImage[17] * 256u + CurrentRecorder().SettingsImage[16];
    EXPECT_NE(written, CurrentRecorder().RidImage[17] * 256u + CurrentRecorder().RidImage[16]);
    EXPECT_EQ(EstimateResults().NmsCalcData.BatteryLeft,
              std::lround(EstimateResults().NmsCalcData.BatteryFull * written / 65535));
    // The forecast the start made follows the battery at start, the memory-full block last.
    const qsizetype battery = mdt.indexOf(QStringLiteral("\tBattery energy at start (%): "));
    const qsizetype table = mdt.indexOf(QStringLiteral("\r\n\r\n\tCycle 1    "));
    const qsizetype full = mdt.indexOf(QStringLiteral("\tMemory full                : "));
    EXPECT_TRUE(battery > 0 && battery < table && table < full) << mdt.toStdString();
    EXPECT_TRUE(mdt.contains(QStringLiteral("\tMemory full                : ") +
                             FormatDateTime(u"ddddd tt", EstimateResults().NmsReportData.MemoryFull.Time) +
                             QStringLiteral("\r\n")));
    const qsizetype left = mdt.indexOf(QStringLiteral("\t    Battery left (%)       : "), full);
    EXPECT_EQ(mdt.indexOf(QStringLiteral("\r\n"), left), mdt.size() - 5); // then the form feed line
    // The two reports differ only in their file name line.
    const QByteArray rdt = ReadFileBytes(CurrentRecorder().RidBase + ".RDT");
    EXPECT_EQ(rdt.mid(rdt.indexOf("\r\n")), mdt.toLatin1().mid(mdt.indexOf(QStringLiteral("\r\n"))));
}

// The low-battery warning belongs to the .MDT only: a start shows it once.
TEST_F(NmsStartTest, LowBatteryWarnsOnceForTheTwoReports) {
    Prepare(14);
    // 15 % of the model's capacity.
    const int32_t capacity = LoggerTypeTable[KvoBrivoNr].BatteryCapacity;
    EstimateResults().NmsCalcData.BatteryLeft = capacity * 15 / 100;
    const double percent = EstimateResults().NmsCalcData.BatteryLeft * 100.0 / capacity;
    StartBasePath = dir.path() + QStringLiteral("/8") + RecorderName();
    ASSERT_TRUE(WriteMdtReport(CurrentRecorder().RidBase + ".RDT", CurrentRecorder().SettingsImage));
    ASSERT_TRUE(WriteMdtReport(StartBasePath + ".MDT", CurrentRecorder().SettingsImage));
    EXPECT_EQ(Boxes(QStringLiteral("Low battery")), 1);
    const QString text = QString::number(percent, 'f', 1).rightJustified(5);
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT")
                    .contains((QStringLiteral("\tBattery energy at start (%): ") + text + "\r\n").toLatin1()));
}

// --- Faults: never half-programmed unannounced ---------------------------------------------

TEST_F(NmsStartTest, FaultsEndFalseAndNameTheRecordersState) {
    using recsim::FaultKind;
    struct Case {
        const char* name;
        FaultKind kind;
        uint8_t command;
        int byteIndex;
        TStartRecorderState state;
    };
    const uint8_t write = LoggerTypeTable[KvoBrivoNr].WriteCmd;
    const Case cases[] = {
        {"silence at the identity", FaultKind::Silence, 10, 0, TStartRecorderState::NotChanged},
        {"wrong echo of the write", FaultKind::WrongEcho, write, 0, TStartRecorderState::NotChanged},
        {"read-back differs", FaultKind::GarbleOut, 6, 40, TStartRecorderState::SettingsWritten},
        // The recorder vanishes as written byte k + 1 arrives: k bytes are in.
        {"disconnect after byte 1", FaultKind::Disconnect, write, 2, TStartRecorderState::PartlyWritten},
        {"disconnect after byte 2", FaultKind::Disconnect, write, 3, TStartRecorderState::PartlyWritten},
        {"disconnect after byte 40", FaultKind::Disconnect, write, 41, TStartRecorderState::PartlyWritten},
        {"no status to 28", FaultKind::Silence, 28, 1, TStartRecorderState::StartUnanswered},
        {"no echo of 28", FaultKind::Silence, 28, 0, TStartRecorderState::SettingsWritten},
        {"wrong echo of 28", FaultKind::WrongEcho, 28, 0, TStartRecorderState::SettingsWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(14);
        RidCompareTest = true;
        recsim::Fault f;
        f.kind = c.kind;
        f.command = c.command;
        f.occurrence = engine->Occurrences(c.command) + 1;
        f.byteIndex = c.byteIndex;
        engine->AddFault(f);
        boxesSeen = presenter->CallCount();
        EXPECT_FALSE(Start());
        EXPECT_FALSE(params.Result.Ok);
        EXPECT_EQ(params.StateLine, StartStateText(c.state));
        EXPECT_EQ(nmsWindow.lines.last(), params.StateLine);
        EXPECT_EQ(params.StateLine, SimStateLine()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Boxes(QStringLiteral("Start New Measurement Sequence")), 0);
        EXPECT_FALSE(HasOkLogLine());
        const QStringList log = EventLogLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.endsWith(params.StateLine); }));
        // Also a failed identity test reports into this start's own file.
        EXPECT_TRUE(StartBasePath.endsWith(QString::number(Sequence + 1) + CurrentLogger->RecorderName));
        EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains(params.StateLine.toLatin1()));
        QFile::remove(SnmsLogFileName());
    }
}

// A start that fails at the identity writes its error report under its own sequence: the
// report of the start before (here another recorder's) stays as it was.
TEST_F(NmsStartTest, IdentityFailureKeepsTheEarlierStartsReport) {
    Prepare(14);
    StartBasePath = dir.path() + QStringLiteral("/5M0999");
    NmsDefinition().NewSequenceNumber = 5;
    WriteFileBytes(StartBasePath + ".MDT", "the report of sequence 5\r\n");
    const QString earlier = StartBasePath + ".MDT";
    recsim::Fault f;
    f.kind = recsim::FaultKind::Silence;
    f.command = cmdReadEpId;
    f.occurrence = engine->Occurrences(cmdReadEpId) + 1;
    engine->AddFault(f);
    EXPECT_FALSE(Start());
    EXPECT_EQ(ReadFileBytes(earlier), "the report of sequence 5\r\n");
    EXPECT_EQ(NmsDefinition().NewSequenceNumber, Sequence + 1);
    EXPECT_EQ(StartBasePath, DataFolders().GetDataPath() + QString::number(Sequence + 1) + RecorderName());
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains("Measurement sequence number : 8"));
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains(
        StartStateText(TStartRecorderState::NotChanged).toLatin1()));
}

TEST_F(NmsStartTest, StartLessThanTwoMinutesAheadIsRefusedBeforeAnyWrite) {
    Prepare(14);
    const TDateTime start = Now() + 60.0 / 86400;
    NmsDefinition().NmsStartDate = std::floor(start);
    NmsDefinition().NmsStartTime = start - std::floor(start);
    NmsDefinition().MultiStartMode = true;
    const int writes = engine->Occurrences(LoggerTypeTable[KvoBrivoNr].WriteCmd);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(params.Result.StartTimeInvalid);
    EXPECT_FALSE(NmsDefinition().MultiStartMode);
    EXPECT_EQ(engine->Occurrences(LoggerTypeTable[KvoBrivoNr].WriteCmd), writes);
    EXPECT_EQ(params.StateLine, StartStateText(TStartRecorderState::NotChanged));
    EXPECT_EQ(params.StateLine, SimStateLine());
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains("\t   Invalid Start Time"));
}

TEST_F(NmsStartTest, CancelInTheSynchronisingWaitWritesNothing) {
    Prepare(12); // firmware 12 starts on a whole minute
    ASSERT_TRUE(UsesSynchronizedStart());
    nmsWindow.onLine = [](const QString& l) {
        if (l.startsWith(QStringLiteral("Synchronizing delay [sec]:\t")))
            Delay.Abort();
    };
    const int writes = engine->Occurrences(LoggerTypeTable[KvoBrivoNr].WriteCmd);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(params.Result.Cancelled);
    EXPECT_EQ(engine->Occurrences(LoggerTypeTable[KvoBrivoNr].WriteCmd), writes);
    EXPECT_EQ(params.StateLine, StartStateText(TStartRecorderState::NotChanged));
    EXPECT_EQ(params.StateLine, SimStateLine());
    EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains("\t   Start delay interrupted"));
}

// The wait for a whole minute across midnight ends at its absolute target, in short slices.
TEST_F(NmsStartTest, SynchronisedWaitAcrossMidnightEndsAtItsTarget) {
    Prepare(12);
    // 23:59:50 of the virtual day (it starts at 10:00).
    const int64_t beforeMidnight = (14 * 3600 - 10) * 1000LL;
    clock->clock().AdvanceTo(beforeMidnight);
    const TDateTime start = std::floor(Now()) + 1 + 10.0 / 1440; // 00:10 next day
    NmsDefinition().NmsStartDate = std::floor(start);
    NmsDefinition().NmsStartTime = start - std::floor(start);
    int countdownLines = 0;
    int64_t writeAt = -1;
    nmsWindow.onLine = [&](const QString& l) {
        if (l.startsWith(QStringLiteral("Synchronizing delay [sec]:")))
            ++countdownLines;
        if (l == QStringLiteral("New settings to recorder"))
            writeAt = clock->NowMs();
    };
    ASSERT_TRUE(Start()) << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(nmsWindow.lines.contains(QStringLiteral("Synchronizing delay [sec]:\t0")));
    // The write follows midnight, and the recorder's programming date is the next day.
    EXPECT_GT(writeAt, (14 * 3600) * 1000LL);
    int y = 0, m = 0, d = 0;
    DecodeDate(start, y, m, d);
    EXPECT_EQ(CurrentRecorder().SettingsImage[18], d);
    // One line per second counted down at most, plus the first and the last.
    EXPECT_LE(countdownLines, 200 + 2);
}

// Through the entry: the worker runs behind the (stand-in) window and is joined before the
// result is read.
TEST_F(NmsStartTest, EntryRunsTheWorkerAndJoinsIt) {
    Prepare(14);
    ResetNMSWindow();
    const TStartSequenceResult ok = StartNewMeasurementSequence();
    EXPECT_TRUE(ok.Ok);
    EXPECT_EQ(engine->State().runState, 0);
    Prepare(14);
    const TDateTime early = Now() + 30.0 / 86400;
    NmsDefinition().NmsStartDate = std::floor(early);
    NmsDefinition().NmsStartTime = early - std::floor(early);
    const TStartSequenceResult refused = StartNewMeasurementSequence();
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.StartTimeInvalid);
    EXPECT_FALSE(refused.Cancelled);
}

// The start log: created with its head, or an older one in the program folder moved in; the
// error report of an erase failure with its figures. Fixtures written by hand.
TEST_F(NmsStartTest, StartLogAndErrorReportFiles) {
    Prepare(14);
    NmsDefinition().NewSequenceNumber = 8;
    StartBasePath = dir.path() + QStringLiteral("/8") + RecorderName();
    const QString time = FormatDateTime(u"ddddd tt", Now());
    const QString logLine = QStringLiteral("\t   M1234        8  ") + time.rightJustified(19) + QStringLiteral("   ");
    ASSERT_EQ(CurrentLogger->RecorderName, QStringLiteral("M1234"));
    AppendSnmsLog(0);
    const QString code = LoggerShortNames[KvoBrivoNr];
    const QByteArray head = (QStringLiteral("\tFilename: ") + code +
                             QStringLiteral(".LOG\r\n\r\n\tRecorder  Seq.Nr.  Date  ---&---  Time  Result   "
                                            "Description\r\n\t-----------------------------------------------"
                                            "---------------------\r\n"))
                                .toLatin1();
    EXPECT_EQ(ReadFileBytes(SnmsLogFileName()), head + (logLine + QStringLiteral("OK\r\n\f\r\n")).toLatin1());

    // An older log in the program folder moves into the log folder with its lines.
    QFile::remove(SnmsLogFileName());
    const QString old = AppPaths::root() + QLatin1Char('/') + code + QStringLiteral(".LOG");
    WriteFileBytes(old, "old lines\r\n");
    SequenceServices().EraseCounters().ErasePage = 17;
    SequenceServices().EraseCounters().EraseLastPage = 255;
    WriteSnmsErrorReport(19, StartStateText(TStartRecorderState::MemoryErased, TEraseUnit::Page, 17, 255));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(ReadFileBytes(SnmsLogFileName()),
              QByteArray("old lines\r\n") + (logLine + QStringLiteral("Error   Page Erase failed\r\n\f\r\n")).toLatin1());
    const QByteArray report = QStringLiteral(
        "\t\r\n\t----------------------------------------------\r\n"
        "\tRecorder number             : M1234\r\n"
        "\tMeasurement sequence number : 8\r\n"
        "\tAttempted SNMS Date and Time: %1\r\n"
        "\t----------------------------------------------\r\n"
        "\t   There was an ERROR in the SNMS procedure\r\n"
        "\t----------------------------------------------\r\n\r\n"
        "\t   The Page Erase operation failed\r\n"
        "\t   on page 17 / 255\r\n"
        "\t   Recorder memory erased (page 17 / 255), settings unchanged, not started\r\n"
        "\t----------------------------------------------\r\n\r\n"
        "\tPlease note that the recorder was NOT started !\r\n"
        "\t            Please try again.\r\n\f\r\n").arg(time).toLatin1();
    EXPECT_EQ(ReadFileBytes(StartBasePath + ".MDT"), report);
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RDT"), report);
}

// --- Reports and log ---------------------------------------------------------------------

// Worked by hand from the report's layout: name padded to 8, number to 4, time to 19.
TEST(StartReportsTest, LogLineAndErrorReportLines) {
    const TDateTime t = EncodeDateTime(2024, 3, 15, 10, 0, 5, 0);
    const QString time = FormatDateTime(u"ddddd tt", t);
    EXPECT_EQ(SnmsLogLine(QStringLiteral("K1234"), 8, t, 0),
              QStringLiteral("\t   K1234        8  ") + time.rightJustified(19) + QStringLiteral("   OK"));
    // Longer fields are written whole.
    EXPECT_TRUE(SnmsLogLine(QStringLiteral("ABCDEFGHIJ"), 65535, t, 14)
                    .startsWith(QStringLiteral("\tABCDEFGHIJ     65535  ")));
    EXPECT_EQ(SnmsLogResultText(14), QStringLiteral("Error   Invalid start time"));
    EXPECT_EQ(SnmsLogResultText(13), SnmsLogResultText(14));
    for (uint8_t c : {21, 22, 23, 24, 25})
        EXPECT_TRUE(SnmsLogResultText(c).isEmpty()) << int(c);
    const QStringList r = SnmsErrorReportLines(7, QStringLiteral("K1234"), 8, t, QString());
    const QStringList expected{
        QStringLiteral("\t"),
        QStringLiteral("\t----------------------------------------------"),
        QStringLiteral("\tRecorder number             : K1234"),
        QStringLiteral("\tMeasurement sequence number : 8"),
        QStringLiteral("\tAttempted SNMS Date and Time: ") + time,
        QStringLiteral("\t----------------------------------------------"),
        QStringLiteral("\t   There was an ERROR in the SNMS procedure"),
        QStringLiteral("\t----------------------------------------------"),
        QString(),
        QStringLiteral("\t   A communication error occured when"),
        QStringLiteral("\t   transfering new settings to the recorder"),
        QStringLiteral("\t----------------------------------------------"),
        QString(),
        QStringLiteral("\tPlease note that the recorder was NOT started !"),
        QStringLiteral("\t            Please try again."),
        QString(QChar(12)),
    };
    EXPECT_EQ(r, expected);
}

TEST(StartReportsTest, ProgrammingTimeRepairsTheDate) {
    std::vector<uint8_t> img(64, 0);
    // 30 February 2024 10:20:30 reads as 28 February.
    img[18] = 30, img[19] = 2, img[20] = 24, img[21] = 30, img[22] = 20, img[23] = 10;
    bool valid = false;
    EXPECT_DOUBLE_EQ(MdtProgrammingTime(img, &valid), EncodeDateTime(2024, 2, 28, 10, 20, 30, 0));
    EXPECT_TRUE(valid);
    // 29 February of a common year cannot be: 1 January 2000, the time kept.
    img[18] = 29, img[20] = 23;
    EXPECT_DOUBLE_EQ(MdtProgrammingTime(img, &valid), EncodeDateTime(2000, 1, 1, 10, 20, 30, 0));
    EXPECT_FALSE(valid);
}

} // namespace
