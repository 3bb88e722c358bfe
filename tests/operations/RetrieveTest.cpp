// "Retrieve and Convert Data" against the simulated recorder in process: connect, then the
// retrieval worker's run (on the test thread, or on its worker behind the window), with the
// real conversion and reports into the temporary folder.
#include "RetrieveFixture.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "core/ImageBytes.h"

#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionSettings.h"
#include "core/FileGroupListener.h"
#include "core/LoggerGroup.h"
#include "operations/ui/RDForm.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "recsim/Calibration.h"
#include "support/CommitStop.h"
#include "support/UnwritableFolder.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

    // A model-0 recorder as the preset makes it: the fixture's sequence registers belong to the
    // model-2 layout and would land in model 0's calibration constants.
    void MakeModel0(const recsim::PresetOptions& o) {
        CloseComPort();
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(Preset::Measuring, o),
                                                  recsim::MakeOptions(Preset::Measuring));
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
    bool ConvertData(TRecorder&, const TConvertDataArgs&, TConversionOorRecords&) override {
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
    const QByteArray rid = ReadFileBytes(CurrentRecorder().RidBase + ".RID");
    const int32_t used = CurrentRecorder().MemoryUsedBytes;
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
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RID"), rid);
    // The recorder: retrieved, power-down counts cleared, valid CRC.
    const auto& r = engine->State().rid;
    EXPECT_EQ(r[45], 2);
    EXPECT_EQ(r[57], 0);
    EXPECT_EQ(r[58], 0);
    EXPECT_EQ(r[39], 0);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_TRUE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_TRUE(CurrentRecorder().DataAlreadyRetrieved);
    EXPECT_TRUE(ConversionSettings().UseMidIntervals);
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
    EXPECT_EQ(p.BytesRetrieved, CurrentRecorder().MemoryUsedBytes);
    EXPECT_EQ(rd.lines.last(), "Updating settings to recorder   OK");
    EXPECT_EQ(Form2.Download.ResentBlocksTotal, 1u);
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
        const QByteArray rid = ReadFileBytes(CurrentRecorder().RidBase + ".RID");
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
        EXPECT_FALSE(CurrentRecorder().NoDataToRetrieve);
        EXPECT_FALSE(CurrentRecorder().DataAlreadyRetrieved);
        EXPECT_EQ(engine->State().rid[45], 3);
        ExpectEarlierRetrievalKept();
        EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RID"), rid);
        EXPECT_EQ(ReadFileBytes(MidFile()), midFile);
        EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD") + ".part"));
        if (c.downloadLine != "Retrieving data..  OK") {
            // What came is kept and converted.
            EXPECT_EQ(static_cast<int32_t>(DadBytes(SeqFile("DAD")).size()), Form2.Download.BytesReceived);
            EXPECT_LT(Form2.Download.BytesReceived, CurrentRecorder().MemoryUsedBytes);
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

// A stopped download leaves what came in the .part, which becomes the raw file only where
// nothing is at its name (the earlier one went to its number before the download): whatever
// was put there meanwhile (a file, a link to a file elsewhere, a FIFO) stays as it is, nothing
// is written where a link leads, the .part keeps what came, and the log names the file.
TEST_F(RetrieveTest, AStoppedDownloadNeverReplacesWhatWasPutAtTheRawFilesNameMeanwhile) {
    const QString outside = dir.path() + "/outside.txt";
    const struct {
        const char* what;
        std::function<bool(const QByteArray& At)> plant;
        mode_t kind;
    } cases[] = {
        {"a file", [](const QByteArray& At) { WriteFileBytes(QFile::decodeName(At), "7\r\n"); return true; },
         S_IFREG},
        {"a link to a file elsewhere",
         [&](const QByteArray& At) { return ::symlink(QFile::encodeName(outside).constData(), At.constData()) == 0; },
         S_IFLNK},
        {"a FIFO", [](const QByteArray& At) { return ::mkfifo(At.constData(), 0600) == 0; }, S_IFIFO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QDir(TypeDataDir).removeRecursively();
        MakeRecorder(Preset::Measuring, Bytes(6000));
        ConnectFirst();
        PlantEarlierRetrieval();
        WriteFileBytes(outside, "the user's own file\n");
        const QByteArray dad = QFile::encodeName(SeqFile("DAD"));
        const QString notKept =
            "Partial data not kept: " + SeqFile("DAD") + ": " + QString::fromLocal8Bit(std::strerror(EEXIST));
        const qsizetype loggedBefore = EventLogLines().filter(notKept).size();
        bool planted = false;
        rd.onPosition = [&](int v) {
            if (v > 0 && !planted) {
                planted = c.plant(dad);
                rd.Cancel();
            }
        };
        TRetrieveParams p;
        rd.Clear();
        RetrieveThreadProc(p);
        rd.onPosition = nullptr;

        ASSERT_TRUE(planted);
        ASSERT_GE(rd.lines.size(), 3);
        EXPECT_EQ(rd.lines[2], "Retrieving data..  Stopped by user");
        ExpectEarlierRetrievalKept();
        struct stat st {};
        ASSERT_EQ(::lstat(dad.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        if (c.kind == S_IFREG) {
            EXPECT_EQ(ReadFileBytes(SeqFile("DAD")), "7\r\n");
        }
        EXPECT_EQ(ReadFileBytes(outside), "the user's own file\n");
        EXPECT_GT(Form2.Download.BytesReceived, 0);
        EXPECT_EQ(static_cast<int32_t>(DadBytes(SeqFile("DAD") + ".part").size()), Form2.Download.BytesReceived);
        EXPECT_EQ(EventLogLines().filter(notKept).size(), loggedBefore + 1);
    }
}

// The raw file cannot take the data: the disk fills up during the download, or the folder takes
// no new file. The window names the raw file the user knows (never its partial file) and the
// system's reason under the fault line, the fault box adds them to the Part's texts, no "Data
// Retrieved OK." follows the fault, what came is kept, and the recorder is not marked retrieved.
// When nothing came there is nothing to convert: the fault box is the only one, and no raw file
// is left.
TEST_F(RetrieveTest, RawFileThatCannotTakeTheDataNamesTheReason) {
    const char* full = "the disk full during the download";
    const char* uncreatable = "a raw file that cannot be created";
    for (const char* c : {full, uncreatable}) {
        SCOPED_TRACE(c);
        TearDown();
        SetUp();
        MakeRecorder(Preset::Measuring, Bytes(6000));
        ConnectFirst();
        // The sequence's raw file goes to a folder of its own, which can be filled.
        const QString folder = dir.path() + "/raw";
        ASSERT_TRUE(QDir().mkpath(folder));
        shell.files.MidFileName = folder + '/' + QFileInfo(MidFile()).fileName();
        const QString dadFile = SeqFile("DAD");
        std::unique_ptr<TUnwritableFolder> disk;
        QString error;
        if (c == full) {
            // 6000 bytes make about 27 KB of lines; 8 KB fill up after a few blocks.
            disk = std::make_unique<TUnwritableFolder>(folder, TUnwritableFolder::Kind::Full, 8192);
            SCOPED_TRACE(disk->How().toStdString());
            error = "Cannot write " + dadFile + ": " + disk->Reason();
        } else {
            disk = std::make_unique<TUnwritableFolder>(folder, TUnwritableFolder::Kind::ReadOnly);
            SCOPED_TRACE(disk->How().toStdString());
            // Under a file-size limit the file is created and its first write fails.
            error = (disk->Errno() == EFBIG ? "Cannot write " : "Cannot create ") + dadFile + ": " + disk->Reason();
        }

        const TRetrieveParams p = Retrieve();
        const int32_t received = Form2.Download.BytesReceived;
        const std::vector<uint8_t> dad = DadBytes(SeqFile("DAD"));
        if (disk)
            disk->Release();

        ASSERT_GE(rd.lines.size(), 4);
        EXPECT_EQ(rd.lines[2], "Retrieving data..  Fault");
        EXPECT_EQ(rd.lines[3].toStdString(), error.toStdString());
        EXPECT_FALSE(rd.lines.contains("Data Retrieved OK.")) << rd.lines.join('|').toStdString();
        ASSERT_FALSE(presenter->Calls().empty());
        EXPECT_EQ(presenter->Calls().back().Caption, "Communication Fault!");
        EXPECT_EQ(presenter->Calls().back().Text.toStdString(),
                  ("File creation error\rCheck the path definition\r" + error + "\rNumber of Data Retrieved: " +
                   CurrentRecorder().RetrievedMeasurementsText)
                      .toStdString());
        EXPECT_FALSE(EventLogLines().filter(error).isEmpty());
        EXPECT_EQ(Form2.LastComError, rceFileCreate);
        EXPECT_EQ(engine->State().rid[45], 3);
        EXPECT_FALSE(CurrentRecorder().DataAlreadyRetrieved);
        if (c == full) {
            // Whole blocks came before the disk was full, and they are kept.
            EXPECT_GT(received, 0);
            EXPECT_LT(received, CurrentRecorder().MemoryUsedBytes);
            EXPECT_EQ(p.BytesRetrieved, received);
            const auto& memory = engine->State().memory;
            EXPECT_EQ(dad, std::vector<uint8_t>(memory.begin(), memory.begin() + received));
        } else {
            EXPECT_EQ(received, 0);
            EXPECT_EQ(p.ModalResult, 3);
            EXPECT_EQ(Captions(), std::vector<QString>{"Communication Fault!"});
            EXPECT_FALSE(rd.lines.contains("Converting the data")) << rd.lines.join('|').toStdString();
            EXPECT_FALSE(QFileInfo::exists(dadFile));
            EXPECT_FALSE(QFileInfo::exists(dadFile + ".part"));
        }
    }
}

// A download that brings nothing (the recorder does not answer the download command): the
// fault box alone, no conversion's box about a missing or empty raw file before it, and no
// empty raw file that the next retrieval would keep as a numbered copy of nothing.
TEST_F(RetrieveTest, ADownloadOfNothingShowsTheFaultOnceAndKeepsNoRawFile) {
    MakeRecorder(Preset::Measuring, Bytes(6000));
    ConnectFirst();
    recsim::Fault f;
    f.kind = recsim::FaultKind::Silence;
    f.command = cmdDownload;
    engine->AddFault(f);

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 3);
    EXPECT_EQ(Form2.Download.BytesReceived, 0);
    EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK", "Retrieving data..  Fault",
                                  "Making the MIT file.. OK", "Making the 1. MIT file.. OK"}));
    EXPECT_EQ(Captions(), std::vector<QString>{"Communication Fault!"});
    EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD")));
    EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD") + ".part"));
    EXPECT_FALSE(QFileInfo::exists(NumberedFile(1, "DAD")));
    EXPECT_EQ(engine->State().rid[45], 3);
}

// An empty memory (0 bytes used): the download comes through with nothing and the conversion
// says the raw file is empty, but no raw file of no bytes is kept, so the next retrieval has
// nothing to keep as a numbered copy.
TEST_F(RetrieveTest, AnEmptyMemoryKeepsNoRawFileAndTheNextRetrievalNumbersNothing) {
    MakeRecorder(Preset::Measuring, Bytes(0));
    ConnectFirst();
    ASSERT_EQ(CurrentRecorder().MemoryUsedBytes, 0);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        presenter = RecordingPresenter::Install();
        const TRetrieveParams p = Retrieve();
        EXPECT_EQ(p.BytesRetrieved, 0);
        EXPECT_EQ(Form2.Download.BytesReceived, 0);
        EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK", "Retrieving data..  OK",
                                      "Making the 1. MIT file.. OK", "Converting the data.. Fault",
                                      "Data Retrieved OK.", "But an error occured in the data-conversion!"}));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, "DAD File empty");
        EXPECT_EQ(presenter->Calls()[0].Text, "No data in " + SeqFile("DAD") + "\rTerminating conversion!");
        EXPECT_TRUE(QFileInfo::exists(SeqFile("MIT")));
        EXPECT_FALSE(QFileInfo::exists(SeqFile("DAD")));
        EXPECT_FALSE(QFileInfo::exists(NumberedFile(1, "DAD")));
    }
}

// A disk that fills up while the data is converted: the conversion says why and which file, the
// window says the conversion failed and makes no report, the earlier data file and report stay
// as they were and nothing of the failed run is left beside them. The data itself was
// retrieved: the recorder is told so.
TEST_F(RetrieveTest, AFullDiskDuringTheConversionWritesNoReport) {
    MakeRecorder(Preset::Measuring, Bytes(6000));
    ConnectFirst();
    WriteFileBytes(SeqFile("DAT"), QByteArray("earlier data\r\n"));
    WriteFileBytes(SeqFile("CIT"), QByteArray(" Filename: earlier\r\n"));
    const QString datName = QFileInfo(SeqFile("DAT")).fileName();
    SetWriteFaultHook([datName](const QString& Path) { return QFileInfo(Path).fileName().startsWith(datName); });
    struct Reset {
        ~Reset() { SetWriteFaultHook({}); }
    } reset;

    TRetrieveParams p;
    rd.Clear();
    RetrieveThreadProc(p);

    EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK", "Retrieving data..  OK",
                                  "Making the 1. MIT file.. OK", "Converting the data.. Fault", "Data Retrieved OK.",
                                  "But an error occured in the data-conversion!",
                                  "Updating settings to recorder   OK"}));
    const std::vector<QString> boxes = Captions();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "File handle error");
    EXPECT_EQ(presenter->Calls().back().Text, "Cannot write \"" + SeqFile("DAT") + "\": " +
                                                  QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                                                  "\rTerminating conversion!");
    EXPECT_EQ(ReadFileBytes(SeqFile("DAT")), QByteArray("earlier data\r\n"));
    EXPECT_EQ(ReadFileBytes(SeqFile("CIT")), QByteArray(" Filename: earlier\r\n"));
    for (const QString& name : QDir(TypeDataDir).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.contains(u'~')) << name.toStdString();
    EXPECT_TRUE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_EQ(engine->State().rid[45], 2);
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
    CurrentRecorder().MemoryUsedBytes = 0;

    EXPECT_EQ(RetrieveRecorderData(0, 0), 0);

    EXPECT_EQ(rd.modalResult, 3);
    EXPECT_TRUE(EventLogLines().last().endsWith("Failed to retrieve recorder data"));
    EXPECT_EQ(engine->State().rid[45], 3);
}

// The user's byte count is taken only when the caller allows it and the user chose it.
TEST_F(RetrieveTest, UserByteCountIsTakenWhenChosen) {
    MakeRecorder(Preset::Measuring, Bytes(6000));
    ConnectFirst();
    CurrentRecorder().RetrieveUserDefined = true;
    CurrentRecorder().RetrieveUserByteCount = 600;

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
        EXPECT_EQ(CurrentRecorder().Type2LegacyWrite, c.serial == 999);
        static_cast<void>(SetImageByte(CurrentRecorder().RidImage, 45, c.reg45));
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

// Keeping the previous raw file and report is one step: a run killed after any change it
// makes (the record written, the .DAD renamed, the .MIT renamed) is completed by the next
// retrieval's keeping, or by the next conversion's start, so the two never part and the earlier
// report is never replaced: the record the keeping writes is one both follow.
TEST_F(RetrieveTest, AKillWhileKeepingThePreviousFilesIsCompletedByTheNextRetrieval) {
    struct HookReset {
        ~HookReset() { SetCommitFaultHook({}); }
    } reset;
    const QString d = dir.path() + "/k/";
    QDir().mkpath(d);
    const QString dad = d + "7T1234.DAD";
    for (int run = 0; run < 6; ++run) {
        const int stop = 1 + run % 3;
        const bool byConversion = run >= 3;
        SCOPED_TRACE(testing::Message()
                     << "stop " << stop << (byConversion ? ", the conversion's start" : ""));
        for (const QString& name : QDir(d).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(d + name);
        WriteFileBytes(dad, QByteArray("earlier data"));
        WriteFileBytes(d + "7T1234.MIT", QByteArray("earlier report"));
        WriteFileBytes(d + "1#7T1234.DAD", QByteArray("first"));
        WriteFileBytes(d + "1#7T1234.MIT", QByteArray("first report"));

        StopCommitAt(stop);
        EXPECT_FALSE(BackupOldDadFile(dad));
        SetCommitFaultHook({});
        EXPECT_TRUE(QFileInfo::exists(d + "7T1234.~commit"));

        if (byConversion)
            TConversionOutputs::RemoveStaleTemporaries(d + "7T1234.MID");
        else
            ASSERT_TRUE(BackupOldDadFile(dad));
        EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"1#7T1234.DAD", "1#7T1234.MIT", "2#7T1234.DAD", "2#7T1234.MIT"}));
        EXPECT_EQ(ReadFileBytes(d + "2#7T1234.DAD"), QByteArray("earlier data"));
        EXPECT_EQ(ReadFileBytes(d + "2#7T1234.MIT"), QByteArray("earlier report"));
        EXPECT_EQ(ReadFileBytes(d + "1#7T1234.MIT"), QByteArray("first report"));
    }
}

// The same end to end: a retrieval killed between the two renames, then the next retrieval:
// the first retrieval's report lies beside its raw file under number 1.
TEST_F(RetrieveTest, ARetrievalKilledBetweenTheTwoRenamesKeepsTheEarlierReport) {
    struct HookReset {
        ~HookReset() { SetCommitFaultHook({}); }
    } reset;
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    ASSERT_EQ(Retrieve().ModalResult, 1);
    const QByteArray firstDad = ReadFileBytes(SeqFile("DAD"));
    const QByteArray firstMit = ReadFileBytes(SeqFile("MIT"));
    // Stopped after the .DAD's rename.
    StopCommitAt(2);
    ASSERT_FALSE(BackupOldDadFile(SeqFile("DAD")));
    SetCommitFaultHook({});
    ASSERT_FALSE(QFileInfo::exists(SeqFile("DAD")));
    ASSERT_TRUE(QFileInfo::exists(SeqFile("MIT")));

    ASSERT_EQ(Retrieve().ModalResult, 1);
    EXPECT_EQ(ReadFileBytes(NumberedFile(1, "DAD")), firstDad);
    EXPECT_EQ(ReadFileBytes(NumberedFile(1, "MIT")), firstMit);
    EXPECT_FALSE(QFileInfo::exists(NumberedFile(2, "DAD")));
    EXPECT_FALSE(QFileInfo::exists(NumberedFile(2, "MIT")));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("DAD")));
    const QStringList litter = QDir(QFileInfo(MidFile()).path()).entryList({"*~*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(litter.isEmpty()) << litter.join(u' ').toStdString();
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

// No free number: the run stops before the download with its box and log line, which say why;
// the old raw file stays where it is.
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
    const QString text = "The previous data file could not be kept:\r" + SeqFile("DAD") +
                         ": no free number up to 9999\rNo data was retrieved";
    EXPECT_EQ(presenter->Calls()[0].Text, text);
    // The log keeps the box's lines apart, each ended as the log's lines are.
    EXPECT_TRUE(EventLogText().endsWith(QString(text).replace('\r', "\r\n") + "\r\n"));
    EXPECT_EQ(ReadFileBytes(SeqFile("DAD")), QByteArray("1\r\n2\r\n"));
    EXPECT_EQ(Form2.Download.BytesReceived, 0);
    EXPECT_EQ(engine->State().rid[45], 3);
}

// A raw file, report or download .part that is no regular file stops the retrieval before
// anything moves or is asked of the recorder: one box that leads with that name, what is at it
// and what to do (nothing was kept, so nothing says so), the same lines in the log, and the
// window's counts of the earlier retrieval gone, since this one retrieved nothing.
TEST_F(RetrieveTest, ANameThatIsNoRegularFileLeadsTheRefusal) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    TRDform form;
    SetRDWindow(&form);
    const QString used = QString::number(CurrentRecorder().MemoryUsedBytes);
    ASSERT_EQ(RetrieveRecorderData(0, 0), CurrentRecorder().MemoryUsedBytes);
    ASSERT_EQ(form.RByteTxt->text(), used);
    ASSERT_EQ(form.TByteTxt->text(), used);
    const QString outside = dir.path() + "/outside.txt";
    WriteFileBytes(outside, QByteArray("the user's own file\r\n"));
    struct Case {
        const char* ext;
        bool fifo;
        const char* reason;
    };
    const Case cases[] = {
        {"DAD.part", false, "it is a symbolic link"},
        {"MIT", true, "it is a FIFO (named pipe)"},
        {"DAD", false, "it is a symbolic link"},
        {"DAD", true, "it is a FIFO (named pipe)"},
    };
    for (const Case& c : cases) {
        const QString at = SeqFile(c.ext);
        SCOPED_TRACE(at.toStdString() + ": " + c.reason);
        const QByteArray own = QFileInfo(at).isFile() ? ReadFileBytes(at) : QByteArray();
        QFile::remove(at);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(outside, at));
        const std::size_t boxes = presenter->CallCount();
        const qsizetype logged = EventLogText().size();
        const std::size_t sentBefore = link->SentBytes().size();

        EXPECT_EQ(RetrieveRecorderData(0, 0), 0);

        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, "File handle error");
        const QString text =
            at + ": " + c.reason + "\rRemove or rename it and retrieve again\rNo data was retrieved";
        EXPECT_EQ(presenter->Calls().back().Text, text);
        EXPECT_TRUE(EventLogText().mid(logged).contains("]" + QString(text).replace('\r', "\r\n") + "\r\n"))
            << EventLogText().mid(logged).toStdString();
        EXPECT_EQ(form.Lines(), Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK"}));
        EXPECT_EQ(form.RByteTxt->text(), "");
        EXPECT_EQ(form.TByteTxt->text(), "");
        const std::vector<uint8_t> sent = link->SentBytes();
        EXPECT_EQ(std::count(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end(), cmdDownload),
                  0);
        EXPECT_EQ(ReadFileBytes(outside), QByteArray("the user's own file\r\n"));
        QFile::remove(at);
        if (!own.isEmpty())
            WriteFileBytes(at, own);
    }
}

// A conversion that fails after the download is told in its box and logged with the box's text,
// before the line that counts the bytes retrieved, so that the log does not read as a success;
// the retrieval then says that it converted nothing. Here "Disable timestamps beyond connection
// time" with the connection 30 days before the last measurement leaves every row out.
TEST_F(RetrieveTest, AConversionThatFailsAfterTheDownloadIsLoggedWithItsBox) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    ASSERT_EQ(RetrieveRecorderData(0, 0), CurrentRecorder().MemoryUsedBytes);
    EXPECT_TRUE(RetrievedDataConverted());
    ConversionSettings().DisableFutureTimestamps = true;
    CurrentRecorder().CurrentClk.PcTime = ConversionResults().LastConvertedTime - 30;
    const std::size_t boxes = presenter->CallCount();
    const qsizetype logged = EventLogText().size();

    EXPECT_EQ(RetrieveRecorderData(0, 0), CurrentRecorder().MemoryUsedBytes);

    EXPECT_FALSE(RetrievedDataConverted());
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    const auto box = presenter->Calls().back();
    EXPECT_EQ(box.Caption, "Conversion Error");
    EXPECT_TRUE(box.Text.startsWith("Every measurement in " + SeqFile("DAD") +
                                    " lies at or after the connection time"))
        << box.Text.toStdString();
    const QString log = EventLogText().mid(logged);
    const qsizetype failed = log.indexOf(
        "]Converting the retrieved data failed: " + QString(box.Text).replace('\r', "\r\n") + "\r\n");
    const qsizetype retrieved = log.indexOf("]Recorder data retrieved: ");
    EXPECT_GE(failed, 0) << log.toStdString();
    EXPECT_GT(retrieved, failed) << log.toStdString();
}

// A commit record a retrieval meets is input: one naming a file outside the measurement's folder
// is not followed, nor is a whole one, with its checksum, that would move the raw file over the
// earlier retrieval's (which has no backup, or a whole copy at its backup name: the move never
// goes over a file) or undo the move with a "backup" that is a second name of a file outside.
// Nor is one whose files show it is not what its commit left: the raw file moved to a number
// without its report (the report still there, so the two would end apart), a move to a number
// that is not the first free one, a "done" move whose numbered file is an older one of the same
// size, or a data file's commit whose "backup" of its true size and content would be put back
// over a data file that is no file of the commit. The run stops before the download, the box
// names the measurement and the record, says that no data file changed and what to do, the log
// says so too and that nothing was completed or undone, and no file inside or outside changes.
TEST_F(RetrieveTest, AHostileCommitRecordStopsTheRetrievalAndChangesNothing) {
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    ASSERT_EQ(Retrieve().ModalResult, 1);
    ASSERT_EQ(Retrieve().ModalResult, 1);
    const QFileInfo mid(MidFile());
    const QString outside = QDir::cleanPath(mid.path() + "/../../outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteFileBytes(outside + "/victim.txt", QByteArray("victim"));
    const QString base = mid.completeBaseName();
    const QByteArray name = base.toUtf8();
    const QString record = mid.path() + '/' + base + ".~commit";
    const QString outsideBackup = mid.path() + "/1#" + base + ".DAD.~bakAAAAAA";
    const auto sealed = [](const QByteArray& Lines) {
        const QByteArray body = "commit record 4\n" + Lines + "end\n";
        return body + "checksum " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    };
    const auto sha = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    // The raw file and the report of the last retrieval, and an older raw file of the raw file's
    // size.
    const QByteArray raw = ReadFileBytes(SeqFile("DAD"));
    const QByteArray report = ReadFileBytes(SeqFile("MIT"));
    const QByteArray older(raw.size(), 'o');
    ASSERT_NE(older, raw);
    // The rename of "<base>.<Ext>" (Bytes) to "<Number>#<base>.<Ext>", as the retrieval's commit
    // records it.
    const auto move = [&](const QByteArray& Ext, int Number, const QByteArray& Bytes) {
        return name + '.' + Ext + '\t' + QByteArray::number(Number) + "%23" + name + '.' + Ext + "\t\t" +
               QByteArray::number(Bytes.size()) + '\t' + sha(Bytes) + "\t\t\n";
    };
    // The raw file's move to 1 with a backup, which no move has; the rows say the raw file's size,
    // or one more (a size that lies, so that the move would be undone).
    const QByteArray moveWithBackup = name + ".DAD\t1%23" + name + ".DAD\t";
    const QByteArray kept = ReadFileBytes(NumberedFile(1, "DAD"));
    ASSERT_NE(kept, "<missing>");
    const QString keptCopy = mid.path() + "/1#" + base + ".DAD.~bakEEEEEE";
    // A data file's commit, its rename done: the .DAT of the last retrieval said to be a new file
    // of another size, a file of other bytes at its backup name with their true size and SHA-256.
    const QByteArray dat = ReadFileBytes(SeqFile("DAT"));
    const QByteArray planted = "not the data file of any commit\r\n";
    const QByteArray plantedBackup = name + ".DAT.~bakEEEEEE";
    using Files = std::map<QString, std::optional<QByteArray>>;
    const QString dad = base + ".DAD";
    struct Case {
        const char* name;
        QByteArray text;
        bool linkOutside; // a hard link to the outside file at the earlier raw file's backup name
        QString reason;
        bool copyKept = false; // a whole copy of the earlier raw file at its backup name
        // For this row the folder's names put there with these bytes, or taken away (none).
        Files files = {};
    };
    const Case cases[] = {
        {"a file outside the folder, no checksum",
         "commit record 1\nkind replace\n../../outside/victim.txt\t" + name + ".ZZZ\t\t999\nend\n", false,
         "it is damaged"},
        {"the raw file moved over the earlier one, which has no backup",
         sealed("kind rename\n" + move("DAD", 1, raw)), false,
         "it would replace a file that has no whole backup"},
        {"the move undone with a backup that is the outside file",
         sealed("kind rename\n" + moveWithBackup + "1%23" + name + ".DAD.~bakAAAAAA\t" +
                QByteArray::number(raw.size() + 1) + '\t' + sha(raw) + "\t6\t" + sha("victim") + '\n'),
         true, "it would change a file that no commit of the measurement writes"},
        {"the raw file moved over the earlier one, a whole copy of it at its backup name",
         sealed("kind rename\n" + moveWithBackup + "1%23" + name + ".DAD.~bakEEEEEE\t" +
                QByteArray::number(raw.size()) + '\t' + sha(raw) + '\t' + QByteArray::number(kept.size()) +
                '\t' + sha(kept) + '\n'),
         false, "it would change a file that no commit of the measurement writes", true},
        {"the raw file alone moved to 9999, its report there",
         sealed("kind rename\n" + move("DAD", 9999, raw)), false,
         "it would move a file without the files that go with it", false,
         Files{{dad, std::nullopt}, {"9999#" + dad, raw}}},
        {"the raw file alone moved to 3 while 1 is free, its report there",
         sealed("kind rename\n" + move("DAD", 3, raw)), false,
         "it would move a file without the files that go with it", false,
         Files{{dad, std::nullopt},
               {"3#" + dad, raw},
               {"1#" + dad, std::nullopt},
               {"1#" + base + ".MIT", std::nullopt}}},
        {"the raw file alone moved to 1 beside the earlier report there, its report there",
         sealed("kind rename\n" + move("DAD", 1, raw)), false,
         "it would move a file without the files that go with it", false,
         Files{{dad, std::nullopt}, {"1#" + dad, raw}}},
        {"the raw file and report moved to 3 while 1 is free",
         sealed("kind rename\n" + move("DAD", 3, raw) + move("MIT", 3, report)), false,
         "it would move files to a number that is not the first free one", false,
         Files{{dad, std::nullopt},
               {"3#" + dad, raw},
               {"1#" + dad, std::nullopt},
               {"1#" + base + ".MIT", std::nullopt}}},
        {"a done move to 5 whose raw file is an older one of its size",
         sealed("kind rename\n" + move("DAD", 5, raw) + move("MIT", 5, report)), false,
         "a file it names is not the one its commit made", false,
         Files{{dad, std::nullopt}, {"5#" + dad, older}}},
        {"a done move to 2, the first free, whose raw file is an older one of its size",
         sealed("kind rename\n" + move("DAD", 2, raw) + move("MIT", 2, report)), false,
         "a file it names is not the one its commit made", false,
         Files{{dad, std::nullopt}, {"2#" + dad, older}}},
        {"a data file's done rename undone by a backup of other bytes",
         sealed("kind replace\n" + name + ".DAT.~tmpAAAAAA\t" + name + ".DAT\t" + plantedBackup + '\t' +
                QByteArray::number(dat.size() + 1) + '\t' + sha(dat) + '\t' +
                QByteArray::number(planted.size()) + '\t' + sha(planted) + '\n'),
         false, "a file it names is not the one its commit made", false,
         Files{{QString::fromUtf8(plantedBackup), planted}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(record, c.text);
        if (c.linkOutside) {
            ASSERT_EQ(::link(QFile::encodeName(outside + "/victim.txt").constData(),
                             QFile::encodeName(outsideBackup).constData()),
                      0);
        }
        if (c.copyKept)
            WriteFileBytes(keptCopy, kept);
        Files replaced;
        for (const auto& [file, bytes] : c.files) {
            const QString at = mid.path() + '/' + file;
            replaced[file] = QFileInfo::exists(at) ? std::optional(ReadFileBytes(at)) : std::nullopt;
            QFile::remove(at);
            if (bytes)
                WriteFileBytes(at, *bytes);
        }
        std::map<QString, QByteArray> before;
        for (const QString& file : QDir(mid.path()).entryList(QDir::Files | QDir::Hidden))
            before[file] = ReadFileBytes(mid.path() + '/' + file);
        const size_t boxes = presenter->CallCount();
        const qsizetype logged = EventLogText().size();

        const TRetrieveParams p = Retrieve();

        EXPECT_EQ(p.ModalResult, 3);
        EXPECT_EQ(ReadFileBytes(outside + "/victim.txt"), QByteArray("victim"));
        std::map<QString, QByteArray> after;
        for (const QString& file : QDir(mid.path()).entryList(QDir::Files | QDir::Hidden))
            after[file] = ReadFileBytes(mid.path() + '/' + file);
        EXPECT_EQ(after, before);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, "File handle error");
        const QString measurement = mid.path() + '/' + base;
        const QString refused = record + " was not followed: " + c.reason +
                                ".\rNo data file of the measurement " + measurement +
                                " was changed.\rTo go on, check the files of " + measurement +
                                ", then move " + record + " out of its folder and try again.";
        EXPECT_EQ(presenter->Calls().back().Text, refused + "\rNo data was retrieved");
        const QString log = EventLogText().mid(logged);
        EXPECT_TRUE(log.contains(QString(refused).replace('\r', "\r\n") + "\r\n")) << log.toStdString();
        EXPECT_FALSE(log.contains("completed the interrupted commit")) << log.toStdString();
        EXPECT_FALSE(log.contains("undid the interrupted commit")) << log.toStdString();
        EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK"}));
        QFile::remove(record);
        QFile::remove(outsideBackup);
        QFile::remove(keptCopy);
        for (const auto& [file, bytes] : replaced) {
            QFile::remove(mid.path() + '/' + file);
            if (bytes)
                WriteFileBytes(mid.path() + '/' + file, *bytes);
        }
    }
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

    EXPECT_EQ(RetrieveRecorderData(0, 0), CurrentRecorder().MemoryUsedBytes);

    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Lines(), QStringList(std::begin(OkLines), std::end(OkLines)));
    EXPECT_EQ(form.RDG->toPlainText(), form.Lines().join('\n'));
    EXPECT_EQ(form.windowTitle(), "Retrieve Data from Recorder");
    EXPECT_EQ(form.RDCancelBtn->text(), "Cancel data retrieval ");
    EXPECT_EQ(form.TByteTxt->text(), QString::number(CurrentRecorder().MemoryUsedBytes));
    EXPECT_EQ(form.RByteTxt->text(), QString::number(CurrentRecorder().MemoryUsedBytes));
    EXPECT_EQ(form.RDProgress->maximum(), CurrentRecorder().MemoryUsedBytes);
    EXPECT_EQ(form.RDProgress->value(), CurrentRecorder().MemoryUsedBytes);
    EXPECT_TRUE(form.L3->isEnabled());
    EXPECT_FALSE(form.RDCancelBtn->isEnabled());
    // Its Cancel does nothing now.
    form.RDCancelBtnClick();
    EXPECT_FALSE(Delay.Aborted());
    EXPECT_EQ(engine->State().rid[45], 2);
}

namespace {

// min, max, mean and mid of a column of values.
struct ColumnStats {
    int count = 0;
    double min = 0, max = 0, mean = 0, mid = 0;
};

ColumnStats StatsOf(const std::vector<double>& v) {
    ColumnStats s;
    if (v.empty())
        return s;
    s.count = static_cast<int>(v.size());
    s.min = *std::min_element(v.begin(), v.end());
    s.max = *std::max_element(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / static_cast<double>(v.size());
    s.mid = (s.min + s.max) / 2;
    return s;
}

// The numbers of the statistics row that starts with Caption (a tab or a blank before it):
// count, share or bytes, min, max, average, median; a decimal comma read as a point.
std::vector<double> StatsRow(const QString& report, const QString& caption) {
    for (const QString& line : report.split("\r\n")) {
        if (!line.trimmed().startsWith(caption + ' '))
            continue;
        const QStringList f =
            QString(line.trimmed().mid(caption.size())).replace(u',', u'.').split(u' ', Qt::SkipEmptyParts);
        std::vector<double> out;
        for (const QString& x : f)
            out.push_back(x.toDouble());
        return out;
    }
    return {};
}

} // namespace

// The statistics tables of the second MIT and of the CIT hold the converted values: each unit
// row the count, min, max, mean and mid of the data file's column (one decimal, so within 0.05
// plus the rounding of the data file), each decimal row those of the raw counts in the DAB.
TEST_F(RetrieveTest, StatisticsTablesHoldTheConvertedValues) {
    const recsim::PresetOptions o = Calibrated(14, 3000);
    MakeCalibrated(o);
    ConnectFirst();

    ASSERT_EQ(Retrieve().ModalResult, 1);

    // The columns: temperature (3 decimals) and pressure (2), "____" where a record has none.
    auto column = [&](const QString& ext, int field) {
        std::vector<double> out;
        for (const QString& l : Text(SeqFile(ext)).split("\r\n")) {
            if (l.isEmpty() || l.startsWith(u'#'))
                continue;
            const QString f = l.split(u'\t').value(field);
            if (!f.isEmpty() && !f.startsWith(u'_'))
                out.push_back(QString(f).replace(u',', u'.').toDouble());
        }
        return out;
    };
    struct Channel {
        const char* caption;
        const char* binCaption;
        int field;
        double datHalf;
    };
    const Channel channels[] = {{"Temperature(°C)", "Temp-bin", 2, 0.0005},
                                {"Pressure(bar)", "Press-bin", 3, 0.005}};
    const QString mit = Text(SeqFile("MIT"));
    const QString cit = Text(SeqFile("CIT"));
    for (const Channel& c : channels) {
        SCOPED_TRACE(c.caption);
        const ColumnStats values = StatsOf(column("DAT", c.field));
        const ColumnStats raws = StatsOf(column("DAB", c.field));
        ASSERT_GT(values.count, 100);
        // Real values, not a column of zeros.
        ASSERT_GT(values.max - values.min, 1.0);
        for (const QString* report : {&mit, &cit}) {
            const std::vector<double> unit = StatsRow(*report, QString::fromUtf8(c.caption));
            ASSERT_EQ(unit.size(), 6u) << report->toStdString();
            EXPECT_EQ(unit[0], values.count);
            const double tol = 0.05 + c.datHalf + 1e-9;
            EXPECT_NEAR(unit[2], values.min, tol);
            EXPECT_NEAR(unit[3], values.max, tol);
            EXPECT_NEAR(unit[4], values.mean, tol);
            EXPECT_NEAR(unit[5], values.mid, tol);
            const std::vector<double> dec = StatsRow(*report, c.binCaption);
            ASSERT_EQ(dec.size(), 6u);
            EXPECT_EQ(dec[0], raws.count);
            EXPECT_EQ(dec[1], raws.count * 15 / 10);
            EXPECT_EQ(dec[2], raws.min);
            EXPECT_EQ(dec[3], raws.max);
            EXPECT_EQ(dec[4], std::round(raws.mean));
            EXPECT_EQ(dec[5], std::floor(raws.mid));
        }
    }
}

// A model-0 recorder: the legacy one (serial 549) streams its memory without blocks and gets no
// write-back; below firmware 11 the port is closed for the conversion and the recorder is woken
// again afterwards.
TEST_F(RetrieveTest, Model0LegacyDumpAndReconnect) {
    UseModels({MoorlinMiniNr}, MoorlinMiniNr);
    Form2.ComBaudRate = 19200;
    recsim::PresetOptions options;
    options.model = 0;
    options.serial = 549;
    options.firmware = 14;
    MakeModel0(options);
    ConnectFirst();
    ASSERT_TRUE(CurrentRecorder().LegacyProtocol);
    const int32_t used = CurrentRecorder().MemoryUsedBytes;
    ASSERT_GT(used, 0);
    const uint8_t mode = engine->State().rid[45];
    const std::size_t openings = openedBauds.size();

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(p.BytesRetrieved, used);
    EXPECT_EQ(rd.lines,
              Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK", "Retrieving data..  OK",
                        "Making the 1. MIT file.. OK", "Converting the data.. OK", "Making the MIT file.. OK",
                        "Making the CIT file.. OK", "Reconnecting to the recorder.. OK"}));
    EXPECT_EQ(rd.blockStats, std::vector<bool>{false});
    EXPECT_EQ(rd.Label(TRDLabel::RPacksTxt), "");
    EXPECT_EQ(rd.Label(TRDLabel::TpacksTxt), "");
    const auto& memory = engine->State().memory;
    ASSERT_GE(memory.size(), static_cast<std::size_t>(used));
    EXPECT_EQ(DadBytes(SeqFile("DAD")), std::vector<uint8_t>(memory.begin(), memory.begin() + used));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("DAT")));
    EXPECT_TRUE(Text(SeqFile("MIT")).contains("\t    Statistical Data\r\n"));
    // Closed for the conversion, opened again by the reconnect, which found it awake.
    EXPECT_EQ(openedBauds.size(), openings + 1);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    // No write-back for the legacy recorder.
    EXPECT_EQ(engine->State().rid[45], mode);
    EXPECT_TRUE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_TRUE(CurrentRecorder().DataAlreadyRetrieved);
    for (const auto& c : presenter->Calls())
        ADD_FAILURE() << c.Caption.toStdString() << ": " << c.Text.toStdString();
}

// The reconnect of a model-0 recorder that no longer answers: five attempts, the port closed
// after the second, then the fault line and the communication box; the data stays retrieved.
TEST_F(RetrieveTest, Model0ReconnectFailureEndsWithTheFaultBox) {
    UseModels({MoorlinMiniNr}, MoorlinMiniNr);
    Form2.ComBaudRate = 19200;
    recsim::PresetOptions options;
    options.model = 0;
    options.serial = 549;
    MakeModel0(options);
    ConnectFirst();
    rd.onLine = [this](const QString& text) {
        if (text == "Reconnecting to the recorder") {
            recsim::Fault f;
            f.kind = recsim::FaultKind::Silence;
            f.command = 0;
            f.occurrence = 0;
            engine->AddFault(f);
        }
    };
    const std::size_t openings = openedBauds.size();
    const uint8_t mode = engine->State().rid[45];

    const TRetrieveParams p = Retrieve();

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(rd.lines.last(), "Reconnecting to the recorder.. Fault");
    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_EQ(presenter->Calls().back().Caption, "Communication Fault!");
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_GT(openedBauds.size(), openings);
    EXPECT_TRUE(QFileInfo::exists(SeqFile("DAT")));
    EXPECT_EQ(engine->State().rid[45], mode);
}

// The record of keeping the previous raw file (and report) under a number cannot be written, so
// nothing is renamed: the run stops before the download with the box and the log line, which
// name the record, the move and the system's reason (never a temporary's name), sends no
// download command, and the old raw file and report stay as they were.
TEST_F(RetrieveTest, UnrenamableOldRawFileStopsBeforeTheDownload) {
    struct SyncHookReset {
        ~SyncHookReset() { SetSyncFaultHook({}); }
    } syncReset;
    enum class Fault { LongName, ReadOnlyFolder, RecordSyncFails };
    struct Case {
        const char* name;
        Fault fault;
    };
    const Case cases[] = {{"a name too long for the file system", Fault::LongName},
                          {"a read-only folder", Fault::ReadOnlyFolder},
                          {"the record's sync fails", Fault::RecordSyncFails}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeRecorder(Preset::Measuring);
        ConnectFirst();
        // 251 + ".MID": the plain names fit in 255 bytes; the record's name ("~commit") does not.
        const QString folder = dir.path() + (c.fault == Fault::LongName ? "/long" : "/ro");
        QDir().mkpath(folder);
        const QString base = c.fault == Fault::LongName ? QString(251, u'L') : QString("7T1234");
        shell.files.MidFileName = folder + '/' + base + ".MID";
        PlantEarlierRetrieval();
        std::unique_ptr<TUnwritableFolder> readOnly;
        QString reason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        if (c.fault == Fault::ReadOnlyFolder) {
            readOnly = std::make_unique<TUnwritableFolder>(folder, TUnwritableFolder::Kind::ReadOnly);
            SCOPED_TRACE(readOnly->How().toStdString());
            // A file-size limit does not stop a rename.
            if (readOnly->Errno() == EFBIG)
                continue;
            reason = readOnly->Reason();
        }
        const QString record = folder + '/' + base + ".~commit";
        if (c.fault == Fault::RecordSyncFails) {
            SetSyncFaultHook([record](const QString& Path) { return Path == record ? EIO : 0; });
            reason = QString::fromLocal8Bit(std::strerror(EIO));
        }
        const std::size_t sentBefore = link->SentBytes().size();

        const TRetrieveParams p = Retrieve();

        SetSyncFaultHook({});
        if (readOnly)
            readOnly->Release();
        EXPECT_EQ(p.ModalResult, 3);
        EXPECT_EQ(rd.lines, Expected({"Retrieving recorder ID.. OK", "Testing ID..  OK"}));
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, "File handle error");
        const QString text = "The previous data file could not be kept:\r" + record +
                             ": the record of renaming " + SeqFile("DAD") + " to " + NumberedFile(1, "DAD") +
                             " could not be written: " + reason + "\rNo data was retrieved";
        EXPECT_EQ(presenter->Calls()[0].Text, text);
        EXPECT_TRUE(EventLogText().endsWith(QString(text).replace('\r', "\r\n") + "\r\n"));
        // Only the identity read went out after the connect.
        const std::vector<uint8_t> sent = link->SentBytes();
        ASSERT_GE(sent.size(), sentBefore);
        EXPECT_EQ(std::count(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end(), cmdDownload),
                  0);
        EXPECT_EQ(Form2.Download.BytesReceived, 0);
        EXPECT_EQ(ReadFileBytes(SeqFile("DAD")), QByteArray("1\r\n2\r\n"));
        EXPECT_EQ(ReadFileBytes(SeqFile("MIT")), QByteArray("old report\r\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
        EXPECT_EQ(engine->State().rid[45], 3);
    }
}

// A retrieved sequence that belongs to a recorder group (named in the recorder's settings
// file): the group's data folder receives the new DAT (from the conversion) and DAB (from the
// worker) under the member's name, and the group file the retrieval time. A later retrieval
// asks before it replaces the group's DAT; "No" keeps it, the DAB is replaced all the same.
TEST_F(RetrieveTest, GroupMemberReceivesTheNewDatAndDab) {
    InstallConversionGroupHandoff();
    MakeRecorder(Preset::Measuring);
    ConnectFirst();
    const int seq = CurrentRecorder().MidSequenceNumber;
    const auto group = TLoggerGroup::CreateNew("Harbour", EditionIndex, false, {FileGroupListener}, "Quay");
    ASSERT_NE(group->AddMember("Buoy", "", KvoBrivoNr, Serial, seq, 0), nullptr);
    ASSERT_NE(group->AddMember("Other", "", KvoBrivoNr, Serial, seq + 1, 0), nullptr);
    IniFile ini(TCurrentLogger::MakeIniFileName(KvoBrivoNr, Serial));
    ini.WriteString("Sequence" + QString::number(seq), "Group", "Harbour");
    ASSERT_TRUE(ini.UpdateFile());
    const QString copy = group->GetDataFolder() + '/' + MakeSequenceFileName(seq, KvoBrivoNr, Serial);

    ASSERT_EQ(Retrieve().ModalResult, 1);

    EXPECT_EQ(ReadFileBytes(copy + ".DAT"), ReadFileBytes(SeqFile("DAT")));
    EXPECT_EQ(ReadFileBytes(copy + ".DAB"), ReadFileBytes(SeqFile("DAB")));
    EXPECT_FALSE(ReadFileBytes(copy + ".DAT").isEmpty());
    // Only the retrieved sequence's member got files.
    EXPECT_EQ(QDir(group->GetDataFolder()).entryList(QDir::Files).size(), 2);
    const auto saved = TLoggerGroup::Open(group->GetFileName(), {}, false);
    const PGroupMember member = saved->FindMember(seq, Serial, KvoBrivoNr);
    ASSERT_NE(member, nullptr);
    EXPECT_GT(member->RetrieveTime, 0);
    EXPECT_EQ(member->DatStatus(), "OK");
    EXPECT_EQ(member->DabStatus(), "OK");
    EXPECT_EQ(saved->FindMember(seq + 1, Serial, KvoBrivoNr)->RetrieveTime, 0);

    // Again, answering No to the question about the earlier DAT.
    WriteFileBytes(copy + ".DAT", QByteArray("kept\r\n"));
    WriteFileBytes(copy + ".DAB", QByteArray("old\r\n"));
    presenter->Script({IDNO});

    ASSERT_EQ(Retrieve().ModalResult, 1);

    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_EQ(presenter->Calls()[0].Caption, "Override previous DAT file?");
    EXPECT_EQ(presenter->Calls()[0].Text, "Use this conversion as this measurement DAT file");
    EXPECT_EQ(ReadFileBytes(copy + ".DAT"), QByteArray("kept\r\n"));
    EXPECT_EQ(ReadFileBytes(copy + ".DAB"), ReadFileBytes(SeqFile("DAB")));
}
