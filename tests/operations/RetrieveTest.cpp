// "Retrieve and Convert Data" against the simulated recorder in process: connect, then the
// retrieval worker's run (on the test thread, or on its worker behind the window), with the
// real conversion and reports into the temporary folder.
#include "RetrieveFixture.h"

#include "operations/ui/RDForm.h"
#include "recsim/Calibration.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <stdexcept>

namespace {

using recsim::Preset;

const QString OkLines[] = {
    "Retrieving recorder ID.. OK", "Testing ID..  OK",          "Retrieving data..  OK",
    "Making the 1. MIT file.. OK", "Converting the data.. OK",  "Making the MIT file.. OK",
    "Making the CIT file.. OK",    "Updating settings to recorder   OK",
};

QStringList Expected(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

class RetrieveTest : public RetrieveFixture {
protected:
    // The calibrated recorder as the preset makes it (its own sequence, not the fixture's).
    void MakeCalibrated(const recsim::PresetOptions& o) {
        recsim::PresetOptions with = o;
        with.serial = Serial;
        recsim::RecorderState s = recsim::MakeRecorder(Preset::Measuring, with);
        CloseComPort();
        engine = std::make_unique<recsim::Engine>(std::move(s), recsim::MakeOptions(Preset::Measuring));
    }

    // Earlier files of the same sequence, to see them kept under their number.
    void PlantEarlierRetrieval() {
        WriteFileBytes(SeqFile("DAD"), QByteArray("1\r\n2\r\n"));
        WriteFileBytes(SeqFile("MIT"), QByteArray("old report\r\n"));
    }
    void ExpectEarlierRetrievalKept() {
        EXPECT_EQ(ReadFileBytes(NumberedFile(1, "DAD")), QByteArray("1\r\n2\r\n"));
        EXPECT_EQ(ReadFileBytes(NumberedFile(1, "MIT")), QByteArray("old report\r\n"));
    }

    std::vector<QString> Captions() const {
        std::vector<QString> out;
        for (const auto& c : presenter->Calls())
            out.push_back(c.Caption);
        return out;
    }
};

// A retrieval whose progress sink fails after some blocks.
class ThrowingRetrieve : public TRetrieveData {
public:
    ThrowingRetrieve(TRetrieveParams& p, int afterBlocks) : TRetrieveData(p), after_(afterBlocks) {}
    void SetReceivedPacks(const QString& Text) override {
        TRetrieveData::SetReceivedPacks(Text);
        if (Text.toInt() >= after_)
            throw std::runtime_error("progress sink failed");
    }

private:
    int after_;
};

class ThrowingConversion : public TStandardConversionService {
public:
    bool ConvertData(const TConvertDataArgs&, TConversionOorRecords&) override {
        throw AppError(QStringLiteral("conversion broke"));
    }
};

} // namespace

// The whole path on the worker behind the window: the DAD holds the recorder's memory, every
// DAT value is the known value within the resolution, both reports and the CIT are written,
// the recorder is marked retrieved with a valid CRC, the flags say retrieved and the log has
// the count.
TEST_F(RetrieveTest, EndToEndRetrievesConvertsAndMarksTheRecorder) {
    const recsim::PresetOptions o = Calibrated(14, 3000);
    MakeCalibrated(o);
    ConnectFirst();
    PlantEarlierRetrieval();
    const QByteArray rid = ReadFileBytes(RidBase + ".RID");
    const int32_t used = MemoryUsedBytes;
    ASSERT_GT(used, 0);

    EXPECT_EQ(RetrieveRecorderData(1, 0), used);

    EXPECT_EQ(rd.modalResult, 1);
    EXPECT_EQ(rd.lines, QStringList(std::begin(OkLines), std::end(OkLines)));
    EXPECT_EQ(rd.Label(TRDLabel::TByteTxt), QString::number(used));
    EXPECT_EQ(rd.position, used);
    EXPECT_EQ(rd.cancelStates, (std::vector<bool>{true, false}));
    // At most the out-of-range summary.
    for (const auto& c : presenter->Calls())
        EXPECT_EQ(c.Caption, "Information") << c.Text.toStdString();
    // The memory, byte for byte.
    const auto& memory = engine->State().memory;
    ASSERT_GE(memory.size(), static_cast<std::size_t>(used));
    EXPECT_EQ(DadBytes(SeqFile("DAD")), std::vector<uint8_t>(memory.begin(), memory.begin() + used));
    EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD") + ".part"));
    // Every known value within half a code step plus half the last decimal.
    const recsim::Calibration& cal = recsim::BrivoCalibration();
    const auto values = recsim::CalibratedValues(o);
    QStringList dat = Text(SeqFile("DAT")).split("\r\n");
    dat.removeIf([](const QString& l) { return l.isEmpty() || l.startsWith(u'#'); });
    ASSERT_EQ(dat.size(), static_cast<qsizetype>(values.size()));
    // Half the last written decimal, from the channel lines of the header.
    auto halfDecimal = [&](const QString& head) {
        for (const QString& l : Text(SeqFile("DAT")).split("\r\n"))
            if (l.startsWith(head))
                return 0.5 * std::pow(10.0, -l.split(u'\t').value(3).toInt());
        return 0.0;
    };
    const double tHalf = halfDecimal("#9\tChannel 1:");
    const double pHalf = halfDecimal("#10\tChannel 2:");
    ASSERT_GT(tHalf, 0);
    ASSERT_GT(pHalf, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& v = values[i];
        // The data file is written with a decimal comma here.
        const QStringList f = QString(dat[static_cast<qsizetype>(i)]).replace(u',', u'.').split(u'\t');
        ASSERT_GE(f.size(), 4);
        ASSERT_EQ(f[0].toInt(), v.number);
        ASSERT_LE(std::fabs(f[2].toDouble() - v.celsius),
                  static_cast<double>(cal.TemperatureHalfStep(v.celsius)) + tHalf + 1e-9)
            << "measurement " << v.number;
        if (v.bar) {
            const long double codeCelsius = cal.Celsius(cal.TemperatureCode(v.celsius));
            ASSERT_LE(std::fabs(f[3].toDouble() - *v.bar),
                      static_cast<double>(cal.PressureHalfStep(*v.bar, codeCelsius)) + pHalf + 1e-9)
                << "measurement " << v.number;
        }
    }
    // The reports: the second MIT has the statistics; the CIT is there.
    const QString mit = Text(SeqFile("MIT"));
    EXPECT_TRUE(mit.contains("\tRequested bytes  : " + QString::number(used) + "\r\n"));
    EXPECT_TRUE(mit.contains("\tReceived bytes   : " + QString::number(used) + "\r\n"));
    EXPECT_TRUE(mit.contains("\t    Statistical Data\r\n"));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("CIT")));
    ExpectEarlierRetrievalKept();
    EXPECT_EQ(ReadFileBytes(RidBase + ".RID"), rid);
    // The recorder: retrieved, power-down counts cleared, valid CRC.
    const auto& r = engine->State().rid;
    EXPECT_EQ(r[45], 2);
    EXPECT_EQ(r[57], 0);
    EXPECT_EQ(r[58], 0);
    EXPECT_EQ(r[39], 0);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_TRUE(NoDataToRetrieve);
    EXPECT_TRUE(DataAlreadyRetrieved);
    EXPECT_TRUE(UseMidIntervals);
    EXPECT_TRUE(EventLogLines().last().endsWith(QStringLiteral("Recorder data retrieved: %1 of %1 bytes").arg(used)));
    // The wait window was shown for the conversion and closed.
    ASSERT_FALSE(wait->Events.isEmpty());
    EXPECT_EQ(wait->Events.first(), "Converting Converting data(DAD->DAT)");
    EXPECT_FALSE(wait->Visible);
}

// A block bad once is asked again and the run completes; the report counts the resend.
TEST_F(RetrieveTest, BlockBadOnceIsResentAndCounted) {
    MakeRecorder(Preset::Measuring);
    recsim::Fault f;
    f.kind = recsim::FaultKind::CorruptCheck;
    f.command = 7;
    f.block = 3;
    f.attempt = 1;
    engine->AddFault(f);
    ConnectFirst();

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(p.BytesRetrieved, MemoryUsedBytes);
    EXPECT_EQ(rd.lines.last(), "Updating settings to recorder   OK");
    EXPECT_EQ(ResentBlocksTotal, 1u);
    EXPECT_TRUE(Text(SeqFile("MIT")).contains("\t\tRe-sent packs    : 1\r\n"));
    EXPECT_EQ(engine->State().rid[45], 2);
}

// Firmware 16: CRC-16 blocks and the 64K bank map, end to end.
TEST_F(RetrieveTest, Firmware16RecorderRetrievesAndConverts) {
    const recsim::PresetOptions o = Calibrated(16, 70000);
    MakeCalibrated(o);
    ConnectFirst();

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(rd.lines, QStringList(std::begin(OkLines), std::end(OkLines)));
    QStringList dat = Text(SeqFile("DAT")).split("\r\n");
    dat.removeIf([](const QString& l) { return l.isEmpty() || l.startsWith(u'#'); });
    EXPECT_EQ(dat.size(), static_cast<qsizetype>(recsim::CalibratedValues(o).size()));
    EXPECT_EQ(engine->State().rid[45], 2);
    EXPECT_TRUE(SimCrcValid());
}

// Every way the download or the conversion can go wrong: what the window says, which boxes,
// what the report says, the flags; the recorder is never marked, and the earlier files and the
// connect's files stay.
TEST_F(RetrieveTest, FaultTable) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool throwingSink = false;
        QString downloadLine;
        std::vector<QString> captions;
        QString mitLine; // a line the last report holds
        QString lastLine;
    };
    const QString comm = "Communication Fault!";
    const Case cases[] = {
        {"cancel",
         [this] {
             rd.onPosition = [this](int v) {
                 if (v > 0)
                     rd.Cancel();
             };
         },
         false, "Retrieving data..  Stopped by user", {"Data retrieval canceled"},
         "\t\tRetrieval of data stopped by user\r\n", "Making the CIT file.. OK"},
        {"disconnect after three blocks",
         [this] {
             recsim::Fault f;
             f.kind = recsim::FaultKind::Disconnect;
             f.command = 7;
             f.block = 4;
             f.attempt = 0;
             f.byteIndex = 10;
             engine->AddFault(f);
         },
         false, "Retrieving data..  Fault", {"Partial Data Retrieved", "Communication Fault!"},
         "\t\tError message    : ", "Making the CIT file.. OK"},
        {"a block bad 31 times",
         [this] {
             recsim::Fault f;
             f.kind = recsim::FaultKind::CorruptCheck;
    f.command = 7;
             f.block = 2;
             f.attempt = 0;
             engine->AddFault(f);
         },
         false, "Retrieving data..  Fault", {"Partial Data Retrieved", "Communication Fault!"},
         "\t\tError message    : " + ComErrorTitles[rceCrcErrors] + "\r\n", "Making the CIT file.. OK"},
        {"an exception in the download", [] {}, true, "Retrieving data..  Fault",
         {"Partial Data Retrieved", "Unhandled error occured"}, "\t\tError message    : ", "Making the CIT file.. OK"},
        {"an exception in the conversion",
         [] { SetConversionService(std::make_shared<ThrowingConversion>()); }, false,
         "Retrieving data..  OK", {"Unhandled error occured"}, "\t\tRequested bytes  : ", "Converting the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QDir(TypeDataDir).removeRecursively();
        rd.onLine = nullptr;
        rd.onPosition = nullptr;
        MakeRecorder(Preset::Measuring, Bytes(6000));
        ConnectFirst();
        PlantEarlierRetrieval();
        const QByteArray rid = ReadFileBytes(RidBase + ".RID");
        const QByteArray midFile = ReadFileBytes(MidFile());
        c.arrange();

        TRetrieveParams p;
        rd.Clear();
        if (c.throwingSink) {
            ThrowingRetrieve worker(p, 3);
            worker.Execute();
        } else {
            RetrieveThreadProc(p);
        }

        ASSERT_GE(rd.lines.size(), 3);
        EXPECT_EQ(rd.lines[2], c.downloadLine);
        EXPECT_EQ(rd.lines.last(), c.lastLine);
        EXPECT_EQ(Captions(), c.captions);
        EXPECT_TRUE(Text(SeqFile("MIT")).contains(c.mitLine)) << Text(SeqFile("MIT")).toStdString();
        EXPECT_FALSE(NoDataToRetrieve);
        EXPECT_FALSE(DataAlreadyRetrieved);
        EXPECT_EQ(engine->State().rid[45], 3);
        ExpectEarlierRetrievalKept();
        EXPECT_EQ(ReadFileBytes(RidBase + ".RID"), rid);
        EXPECT_EQ(ReadFileBytes(MidFile()), midFile);
        EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD") + ".part"));
        if (c.downloadLine != "Retrieving data..  OK") {
            // What came is kept and converted.
            EXPECT_EQ(static_cast<int32_t>(DadBytes(SeqFile("DAD")).size()), BytesReceived);
            EXPECT_LT(BytesReceived, MemoryUsedBytes);
            EXPECT_TRUE(QFileInfo::exists(SeqFile("DAT")));
        }
        if (c.captions.back() == "Unhandled error occured") {
            const QString text = presenter->Calls().back().Text;
            EXPECT_TRUE(text == "progress sink failed" || text == "conversion broke") << text.toStdString();
            EXPECT_TRUE(EventLogLines().last().endsWith("Unhandled error occured: " + text));
        }
        if (c.captions.back() == comm && std::string(c.name) != "a block bad 31 times") {
            EXPECT_TRUE(presenter->Calls().back().Text.contains("Number of Data Retrieved: "));
        }
    }
}

// A cancel once the download is through cannot cut the write-back short.
TEST_F(RetrieveTest, CancelDuringTheWriteBackDoesNothing) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    rd.onLine = [this](const QString& text) {
        if (text == "Updating settings to recorder")
            rd.Cancel();
    };

    const TRetrieveParams p = Retrieve();

    EXPECT_FALSE(Delay.Aborted());
    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(rd.lines.last(), "Updating settings to recorder   OK");
    EXPECT_EQ(rd.cancelStates.back(), false);
    EXPECT_EQ(engine->State().rid[45], 2);
    EXPECT_TRUE(SimCrcValid());
}

// The service test's quick retrieval: 200 bytes, no reports, no write-back.
TEST_F(RetrieveTest, QuickRetrievalTakes200BytesAndNothingElse) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();

    const TRetrieveParams p = Retrieve(1);

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(p.BytesRequested, 200);
    EXPECT_EQ(DadBytes(SeqFile("DAD")).size(), 200u);
    EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK", "Retrieving data..  OK"}));
    EXPECT_FALSE(QFileInfo::exists(SeqFile("MIT")));
    EXPECT_FALSE(QFileInfo::exists(SeqFile("CIT")));
    EXPECT_EQ(engine->State().rid[45], 3);
}

// Nothing to retrieve: the window closes with 3 and the log says so.
TEST_F(RetrieveTest, NoDataGivesResultThreeAndTheFailureLine) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    MemoryUsedBytes = 0;

    EXPECT_EQ(RetrieveRecorderData(0, 0), 0);

    EXPECT_EQ(rd.modalResult, 3);
    EXPECT_TRUE(EventLogLines().last().endsWith("Failed to retrieve recorder data"));
    EXPECT_EQ(engine->State().rid[45], 3);
}

// The user's byte count is taken only when the caller allows it and the user chose it.
TEST_F(RetrieveTest, UserByteCountIsTakenWhenChosen) {
    MakeRecorder(Preset::Measuring, Bytes(6000));
    ConnectFirst();
    RetrieveUserDefined = true;
    RetrieveUserByteCount = 600;

    EXPECT_EQ(Retrieve(0, 1).BytesRequested, 600);
    EXPECT_EQ(DadBytes(SeqFile("DAD")).size(), 600u);
    EXPECT_EQ(Retrieve(0, 0).BytesRequested, 6000);
}

// The write-back: register 45 = 0 or 3 is written as 2 in the model's form (the echoed one for
// the old model-2 board), 1 and 2 are not written.
TEST_F(RetrieveTest, WriteBackForms) {
    struct Case {
        uint8_t reg45;
        uint16_t serial;
        uint8_t firmware;
        bool written;
    };
    const Case cases[] = {{0, 1234, 14, true}, {3, 1234, 14, true}, {1, 1234, 14, false},
                          {2, 1234, 14, false}, {0, 999, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reg45 " << int(c.reg45) << " serial " << c.serial);
        TearDown();
        SetUp();
        QDir(TypeDataDir).removeRecursively();
        rd.onLine = nullptr;
        rd.onPosition = nullptr;
        recsim::PresetOptions o;
        o.serial = c.serial;
        o.firmware = c.firmware;
        MakeRecorder(Preset::Measuring, o);
        ConnectFirst();
        EXPECT_EQ(Type2LegacyWrite, c.serial == 999);
        static_cast<void>(SetImageByte(RidImage, 45, c.reg45));
        const uint8_t before = engine->State().rid[45];

        const TRetrieveParams p = Retrieve();

        EXPECT_EQ(p.ModalResult, 1);
        EXPECT_EQ(rd.lines.contains("Updating settings to recorder   OK"), c.written);
        EXPECT_EQ(engine->State().rid[45], c.written ? 2 : before);
        EXPECT_TRUE(SimCrcValid());
    }
}

// A recorder that answers with another serial: No ends the run quietly, Yes goes on.
TEST_F(RetrieveTest, WrongIdentityAsksAndNoEndsTheRun) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    engine->State().serial = 4321;

    presenter->Script({IDNO});
    TRetrieveParams p = Retrieve();
    EXPECT_EQ(p.ModalResult, 3);
    EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  Fault"}));
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "Recorder ID error");
    EXPECT_EQ(presenter->Calls()[0].Text, "The ID does not match!\rContinue anyway?");
    EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD")));

    presenter->Script({IDYES});
    p = Retrieve();
    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(rd.lines.last(), "Updating settings to recorder   OK");
}

// The previous raw file and report keep their number; a taken number of either is skipped.
TEST_F(RetrieveTest, BackupNumbering) {
    const QString d = dir.path() + "/b/";
    QDir().mkpath(d);
    const QString dad = d + "7T1234.DAD";
    WriteFileBytes(dad, QByteArray("new"));
    WriteFileBytes(d + "7T1234.MIT", QByteArray("report"));
    WriteFileBytes(d + "1#7T1234.DAD", QByteArray("first"));
    WriteFileBytes(d + "1#7T1234.MIT", QByteArray("first report"));
    WriteFileBytes(d + "2#7T1234.MIT", QByteArray("lone report"));

    ASSERT_TRUE(BackupOldDadFile(dad));

    EXPECT_FALSE(QFileInfo::exists(dad));
    EXPECT_EQ(ReadFileBytes(d + "3#7T1234.DAD"), QByteArray("new"));
    EXPECT_EQ(ReadFileBytes(d + "3#7T1234.MIT"), QByteArray("report"));
    EXPECT_EQ(ReadFileBytes(d + "2#7T1234.MIT"), QByteArray("lone report"));
    EXPECT_EQ(ReadFileBytes(d + "1#7T1234.DAD"), QByteArray("first"));
    // Nothing to keep.
    EXPECT_TRUE(BackupOldDadFile(dad));

    // Past 100: the search goes on.
    for (int n = 4; n <= 100; ++n)
        WriteFileBytes(d + QString::number(n) + "#7T1234.DAD", QByteArray("x"));
    WriteFileBytes(dad, QByteArray("again"));
    ASSERT_TRUE(BackupOldDadFile(dad));
    EXPECT_EQ(ReadFileBytes(d + "101#7T1234.DAD"), QByteArray("again"));
    EXPECT_FALSE(QFileInfo::exists(d + "101#7T1234.MIT"));
}

// Two retrievals of one sequence: the earlier files carry 1 and 2, the new run the plain names.
TEST_F(RetrieveTest, TwoEarlierRetrievalsAreNumberedOneAndTwo) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    ASSERT_EQ(Retrieve().ModalResult, 1);
    const QByteArray first = ReadFileBytes(SeqFile("MIT"));
    ASSERT_EQ(Retrieve().ModalResult, 1);
    ASSERT_EQ(Retrieve().ModalResult, 1);
    EXPECT_EQ(ReadFileBytes(NumberedFile(1, "MIT")), first);
    EXPECT_TRUE(QFileInfo::exists(NumberedFile(2, "DAD")));
    EXPECT_TRUE(QFileInfo::exists(NumberedFile(2, "MIT")));
    EXPECT_FALSE(QFileInfo::exists(NumberedFile(3, "DAD")));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("DAD")));
}

// No free number: the run stops before the download with its box and log line; the old raw
// file stays where it is.
TEST_F(RetrieveTest, NoFreeBackupNumberStopsBeforeTheDownload) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    PlantEarlierRetrieval();
    const QFileInfo mid(MidFile());
    for (int n = 1; n <= 9999; ++n) {
        QFile f(mid.path() + '/' + QString::number(n) + '#' + mid.completeBaseName() + ".MIT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 3);
    EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK"}));
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "File handle error");
    const QString text = "The previous data file could not be kept:\r" + SeqFile("DAD") + "\rNo data was retrieved";
    EXPECT_EQ(presenter->Calls()[0].Text, text);
    EXPECT_TRUE(EventLogLines().last().contains(text));
    EXPECT_EQ(ReadFileBytes(SeqFile("DAD")), QByteArray("1\r\n2\r\n"));
    EXPECT_EQ(BytesReceived, 0);
    EXPECT_EQ(engine->State().rid[45], 3);
}

// A model whose measurements have no size counts none, whatever came.
TEST_F(RetrieveTest, MeasurementCountWithoutAMeasurementSizeIsZero) {
    UseModels({ltHoarim}, ltHoarim);
    EXPECT_EQ(RetrievedMeasurementsFor(3000), 0);
    UseModels({KvoBrivoNr}, KvoBrivoNr);
    EXPECT_EQ(RetrievedMeasurementsFor(3000), 1000);
    EXPECT_EQ(RetrievedMeasurementsFor(3001), 1000);
}

// The real window behind the worker: lines, labels and progress as the worker sent them, the
// block captions enabled, Cancel off once the download's outcome is known, and the window
// closed with the worker's result.
TEST_F(RetrieveTest, RealWindowShowsTheRunAndClosesWithOne) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    TRDform form;
    SetRDWindow(&form);
    form.AddLine("left from an earlier retrieval");

    EXPECT_EQ(RetrieveRecorderData(0, 0), MemoryUsedBytes);

    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Lines(), QStringList(std::begin(OkLines), std::end(OkLines)));
    EXPECT_EQ(form.RDG->toPlainText(), form.Lines().join('\n'));
    EXPECT_EQ(form.windowTitle(), "Retrieve Data from Recorder");
    EXPECT_EQ(form.RDCancelBtn->text(), "Cancel data retrieval ");
    EXPECT_EQ(form.TByteTxt->text(), QString::number(MemoryUsedBytes));
    EXPECT_EQ(form.RByteTxt->text(), QString::number(MemoryUsedBytes));
    EXPECT_EQ(form.RDProgress->maximum(), MemoryUsedBytes);
    EXPECT_EQ(form.RDProgress->value(), MemoryUsedBytes);
    EXPECT_TRUE(form.L3->isEnabled());
    EXPECT_FALSE(form.RDCancelBtn->isEnabled());
    // Its Cancel does nothing now.
    form.RDCancelBtnClick();
    EXPECT_FALSE(Delay.Aborted());
    EXPECT_EQ(engine->State().rid[45], 2);
}

TEST_F(RetrieveTest, ProbeStats) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    Retrieve();
    const QString mit = Text(SeqFile("MIT"));
    std::printf("%s\n", mit.mid(mit.indexOf("Statistical")).toUtf8().constData());
    const QString dat = Text(SeqFile("DAT"));
    std::printf("%s\n", dat.left(3000).toUtf8().constData());
}
