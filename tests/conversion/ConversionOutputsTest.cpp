// The output set of a conversion: outputs go to temporaries beside their targets and replace
// them only on commit; every way of failing (bad input, a target that cannot be replaced, a
// write error, a rename that fails half way, a cancel) leaves the earlier files byte for byte
// and no temporary behind, and names final files in its messages.
#include "conversion/ConversionOutputs.h"
#include "core/GlobalVariablesReset.h"

#include "conversion/Data.h"
#include "conversion/MeasurementTime.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

const QString Terminating = QStringLiteral("\rTerminating conversion!");

class ConversionOutputsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetAll();
        presenter = RecordingPresenter::Install();
        SetNowFunction([] { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0); });
        useModel(KvoBrivoNr);
        measurement = path(QStringLiteral("3M0123.MID"));
        WriteFileBytes(path(QStringLiteral("3M0123.DAD")), QByteArray("192\r\n0\r\n83\r\n"));
    }
    void TearDown() override {
        SetOutputFaultHook({});
        ResetNowFunction();
        ResetMessagePresenter();
        resetAll();
    }
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetDataFileFormat();
        CurrentRecorder().MidSequenceText.clear();
    }
    static void useModel(TLoggerType model) {
        RArrayOfLoggerType all;
        for (int m = 0; m < LoggerTypeCount; ++m)
            all.push_back(ToLoggerType(m));
        CreateCurrentLogger(all);
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->RecorderName = QStringLiteral("T0123");
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Every entry of the folder (files with their bytes, folders marked), temporaries included.
    std::map<QString, QByteArray> folder() const {
        std::map<QString, QByteArray> entries;
        const QDir d(dir.path());
        for (const QFileInfo& info :
             d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            entries[info.fileName()] = info.isDir() ? QByteArray("<dir>") : ReadFileBytes(info.filePath());
        return entries;
    }

    // The outputs of an earlier conversion.
    void writeEarlierOutputs() {
        for (const char* ext : {"DAB", "DAT", "DAC", "OOR", "BPD"})
            WriteFileBytes(path(QStringLiteral("3M0123.") + QLatin1String(ext)),
                           QByteArray("earlier ") + ext + "\r\n");
    }

    // A data set for the .BPD with one row.
    static std::unique_ptr<TData> dataSet(const QString& fileName) {
        auto set = std::make_unique<TData>();
        set->FileName = fileName;
        set->SetChannelCount(2);
        const std::array<std::optional<double>, 2> row{1280.0, 0.0};
        set->AddRow(1, row, EncodeDateTime(2024, 5, 1, 12, 1, 0, 0));
        return set;
    }

    // Set-up, a line in each text file and the data set: what a pass does before it commits.
    void fill(TConversionOutputs& out) {
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        for (TOutputFile kind : {TOutputFile::Dab, TOutputFile::Dat, TOutputFile::Dac, TOutputFile::Oor})
            out.File(kind)->writeLine(QStringLiteral("new ") + OutputExtension(kind));
        ASSERT_TRUE(out.SaveDataSet(*dataSet(path(QStringLiteral("3M0123.BPD"))), QStringLiteral("\t"),
                                    FormatSettings::System()));
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    QString measurement;
};

TEST_F(ConversionOutputsTest, CommitReplacesEveryOutputAndLeavesNoTemporary) {
    writeEarlierOutputs();
    QFile::setPermissions(path(QStringLiteral("3M0123.DAT")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const auto datPermissions = QFile::permissions(path(QStringLiteral("3M0123.DAT")));
    const auto before = folder();
    {
        TConversionOutputs out(measurement);
        fill(out);
        EXPECT_EQ(out.TargetName(QStringLiteral(".DAT")), path(QStringLiteral("3M0123.DAT")));
        // Until the commit the earlier files stand, and each temporary lies beside its target.
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(ReadFileBytes(path(name)), bytes) << name.toStdString();
        const auto temporaries = out.Temporaries();
        ASSERT_EQ(temporaries.size(), 5u);
        for (const QString& t : temporaries)
            EXPECT_EQ(QFileInfo(t).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());

        ASSERT_TRUE(out.Commit()) << out.errorText().toStdString();
        EXPECT_TRUE(out.Committed());
    }
    const auto after = folder();
    std::vector<QString> names;
    for (const auto& entry : after)
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<QString>{"3M0123.BPD", "3M0123.DAB", "3M0123.DAC", "3M0123.DAD",
                                           "3M0123.DAT", "3M0123.OOR"}));
    EXPECT_EQ(after.at("3M0123.DAC"), QByteArray("------------  1  -----------------------------------\r\n"
                                                 "new DAC\r\n"));
    EXPECT_EQ(after.at("3M0123.DAT"), QByteArray("new DAT\r\n"));
    EXPECT_EQ(after.at("3M0123.OOR"), QByteArray("new OOR\r\n"));
    EXPECT_TRUE(after.at("3M0123.BPD").contains("1280"));
    EXPECT_EQ(presenter->CallCount(), 0u);

    // A replaced file keeps its permissions; a new one gets the folder's usual ones, not a
    // temporary file's owner-only mode.
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("3M0123.DAT"))), datPermissions);
    QFile::remove(path(QStringLiteral("3M0123.OOR")));
    WriteFileBytes(path(QStringLiteral("plain.txt")), QByteArray("x"));
    {
        TConversionOutputs out(measurement);
        fill(out);
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(QFile::permissions(path(QStringLiteral("3M0123.OOR"))),
              QFile::permissions(path(QStringLiteral("plain.txt"))));
}

// Raw input that is missing, unreadable or empty: its message, false, and nothing created or
// replaced. A user's source file names its own extension, without the dot. An input that
// cannot be opened says why (no program holds a file against reading here).
TEST_F(ConversionOutputsTest, InputFailures) {
    writeEarlierOutputs();
    QDir(dir.path()).mkdir(QStringLiteral("folder.DAD"));
    WriteFileBytes(path(QStringLiteral("empty.DAD")), QByteArray());
    struct Case {
        QString Input;
        QString Caption;
        QString Text;
    };
    const std::vector<Case> cases{
        {path("none.DAD"), "DAD File Not Found", "Not found: " + path("none.DAD") + Terminating},
        {path("user.dar"), "dar File Not Found", "Not found: " + path("user.dar") + Terminating},
        {path("empty.DAD"), "DAD File empty", "No data in " + path("empty.DAD") + Terminating},
        {path("folder.DAD"), "DAD File handle error",
         "Cannot open \"" + path("folder.DAD") + "\": it is a folder" + Terminating},
    };
    const auto before = folder();
    for (const Case& c : cases) {
        presenter = RecordingPresenter::Install();
        TConversionOutputs out(measurement);
        EXPECT_FALSE(out.SetupDataFiles(c.Input)) << c.Input.toStdString();
        EXPECT_TRUE(out.Discarded());
        ASSERT_EQ(presenter->CallCount(), 1u) << c.Input.toStdString();
        EXPECT_EQ(presenter->Calls()[0].Caption, c.Caption);
        EXPECT_EQ(presenter->Calls()[0].Text, c.Text);
        EXPECT_EQ(presenter->Calls()[0].Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(folder(), before) << c.Input.toStdString();
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(presenter->CallCount(), 1u);
    }
}

// Every way a conversion can fail after its set-up: the earlier outputs stay byte for byte,
// no temporary or backup stays behind, and the message names the final file.
TEST_F(ConversionOutputsTest, FailuresLeaveEarlierOutputs) {
    struct Case {
        const char* Name;
        // Acts on the filled set; returns the result the conversion would report.
        std::function<bool(ConversionOutputsTest&, TConversionOutputs&)> Act;
        QString Caption; // empty: no message (a cancel)
        QString Text;
    };
    const QString oor = QStringLiteral("3M0123.OOR");
    const std::vector<Case> cases{
        {"cancel", [](ConversionOutputsTest&, TConversionOutputs&) { return false; }, {}, {}},
        {"exception in the pass",
         [](ConversionOutputsTest&, TConversionOutputs&) -> bool {
             throw std::runtime_error("bad raw line");
         },
         {},
         {}},
        {"target became a folder",
         [oor](ConversionOutputsTest& t, TConversionOutputs& out) {
             QFile::remove(t.path(oor));
             QDir(t.dir.path()).mkdir(oor);
             return out.Commit();
         },
         "File handle error",
         "Cannot replace \"<dir>/3M0123.OOR\": it is a folder\rRemove or rename it and convert again" +
             Terminating},
        {"third rename fails",
         [](ConversionOutputsTest&, TConversionOutputs& out) {
             int renames = 0;
             SetOutputFaultHook([&renames](TOutputStage stage, const QString&) {
                 return stage != TOutputStage::Commit || ++renames < 3;
             });
             const bool ok = out.Commit();
             SetOutputFaultHook({});
             return ok;
         },
         "File handle error", "<dir>/3M0123.DAC is in use (by another program)" + Terminating},
        {"a writer's own failure",
         [](ConversionOutputsTest&, TConversionOutputs& out) {
             // RotateDadToDar or a data set reports the temporary it wrote to.
             const auto tmp = out.TemporaryFor(QStringLiteral("DAR"));
             EXPECT_TRUE(tmp.has_value());
             out.SetWriteError(QStringLiteral("DAR"),
                               QStringLiteral("Cannot write \"%1\": disk full").arg(*tmp));
             EXPECT_TRUE(out.Discarded());
             return out.Commit();
         },
         "File handle error", "Cannot write \"<dir>/3M0123.DAR\": disk full" + Terminating},
    };
    for (const Case& c : cases) {
        writeEarlierOutputs();
        const auto before = folder();
        presenter = RecordingPresenter::Install();
        bool result = true;
        try {
            TConversionOutputs out(measurement);
            fill(out);
            result = c.Act(*this, out);
        } catch (const std::runtime_error&) {
            result = false;
        }
        EXPECT_FALSE(result) << c.Name;
        auto after = folder();
        if (QByteArray(c.Name) == "target became a folder") {
            EXPECT_EQ(after.at(oor), QByteArray("<dir>"));
            after.erase(oor);
            auto expected = before;
            expected.erase(oor);
            EXPECT_EQ(after, expected) << c.Name;
            QDir(dir.path()).rmdir(oor);
        } else {
            EXPECT_EQ(after, before) << c.Name;
        }
        if (c.Caption.isEmpty()) {
            EXPECT_EQ(presenter->CallCount(), 0u) << c.Name;
            continue;
        }
        ASSERT_EQ(presenter->CallCount(), 1u) << c.Name;
        EXPECT_EQ(presenter->Calls()[0].Caption, c.Caption) << c.Name;
        EXPECT_EQ(presenter->Calls()[0].Text, QString(c.Text).replace("<dir>", dir.path())) << c.Name;
    }
}

// A rename that fails after other targets were replaced (and one was new) puts every one back:
// the replaced ones as they were, the new one gone.
TEST_F(ConversionOutputsTest, FailedRenameRestoresTargetsReplacedBeforeIt) {
    writeEarlierOutputs();
    QFile::remove(path(QStringLiteral("3M0123.DAT"))); // no earlier .DAT: the second target is new
    const auto before = folder();
    TConversionOutputs out(measurement);
    fill(out);
    SetOutputFaultHook([](TOutputStage stage, const QString& target) {
        return !(stage == TOutputStage::Commit && target.endsWith(QStringLiteral(".BPD")));
    });
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(folder(), before);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text,
              path(QStringLiteral("3M0123.BPD")) + " is in use (by another program)" + Terminating);
}

// A temporary that cannot be created or a commit rename that fails: the box names the final
// file and the system's reason, except for a file another program holds, which keeps the in-use
// text. Each leaves the earlier outputs byte for byte and nothing beside them.
TEST_F(ConversionOutputsTest, FileFaultsGiveTheSystemsReason) {
    struct Case {
        TOutputStage Stage;
        int Errno;
        bool InUse; // the in-use text, not the reason
    };
    const Case cases[] = {
        {TOutputStage::Create, EROFS, false},  {TOutputStage::Create, ENOSPC, false},
        {TOutputStage::Create, EIO, false},    {TOutputStage::Create, EACCES, false},
        {TOutputStage::Create, EBUSY, true},   {TOutputStage::Create, ETXTBSY, true},
        {TOutputStage::Commit, EROFS, false},  {TOutputStage::Commit, ENOSPC, false},
        {TOutputStage::Commit, EIO, false},    {TOutputStage::Commit, EXDEV, false},
        {TOutputStage::Commit, EBUSY, true},   {TOutputStage::Commit, EAGAIN, true},
    };
    const QString dat = path(QStringLiteral("3M0123.DAT"));
    for (const Case& c : cases) {
        const QString reason = QString::fromLocal8Bit(std::strerror(c.Errno));
        SCOPED_TRACE((c.Stage == TOutputStage::Create ? "create: " : "commit: ") + reason.toStdString());
        writeEarlierOutputs();
        const auto before = folder();
        presenter = RecordingPresenter::Install();
        SetOutputFaultHook(
            [&c](TOutputStage Stage, const QString& Target) {
                return !(Stage == c.Stage && Target.endsWith(QStringLiteral(".DAT")));
            },
            c.Errno);
        bool committed = true;
        {
            TConversionOutputs out(measurement);
            if (out.SetupDataFiles(path(QStringLiteral("3M0123.DAD")))) {
                fill(out);
                committed = out.Commit();
            } else {
                committed = false;
            }
        }
        SetOutputFaultHook({});
        EXPECT_FALSE(committed);
        EXPECT_EQ(folder(), before);
        ASSERT_EQ(presenter->CallCount(), 1u);
        EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("File handle error"));
        const QString action = c.Stage == TOutputStage::Create ? QStringLiteral("Cannot write")
                                                               : QStringLiteral("Cannot replace");
        const QString text =
            c.InUse ? dat + " is in use (by another program)" : action + " \"" + dat + "\": " + reason;
        EXPECT_EQ(presenter->Calls()[0].Text, text + Terminating);
    }
}

// A full disk during the pass: the writers fail, the commit says why with the final name and
// replaces nothing.
TEST_F(ConversionOutputsTest, WriteFailureNamesTheFinalFile) {
    writeEarlierOutputs();
    const auto before = folder();
    {
        TConversionOutputs out(measurement);
        fill(out);
        {
            FileSizeLimit limit(4096);
            if (!limit.Active())
                GTEST_SKIP() << "file size limit not available";
            const QString line(200, u'x');
            for (int i = 0; i < 2000; ++i)
                out.File(TOutputFile::Dat)->writeLine(line);
            out.Close(TOutputFile::Dat);
        }
        EXPECT_TRUE(out.WriteFailed());
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_EQ(folder(), before);
    ASSERT_EQ(presenter->CallCount(), 1u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, QStringLiteral("File handle error"));
    EXPECT_TRUE(
        call.Text.contains(QStringLiteral("\"") + path(QStringLiteral("3M0123.DAT")) + QStringLiteral("\"")))
        << call.Text.toStdString();
    EXPECT_TRUE(call.Text.endsWith(Terminating));
}

// An output whose target cannot be replaced stops the set-up with the output's message (the
// system's reason, or the in-use text for a file another program holds); the earlier files
// stay, including the ones before it in the order DAB, DAT, DAC, OOR.
TEST_F(ConversionOutputsTest, OutputThatCannotBeReplacedAtSetUp) {
    writeEarlierOutputs();
    QFile::remove(path(QStringLiteral("3M0123.DAC")));
    QDir(dir.path()).mkdir(QStringLiteral("3M0123.DAC"));
    const auto before = folder();
    TConversionOutputs out(measurement);
    EXPECT_FALSE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
    EXPECT_EQ(folder(), before);
    EXPECT_FALSE(out.Input().isOpen());
    EXPECT_EQ(out.File(TOutputFile::Dab), nullptr);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("File handle error"));
    EXPECT_EQ(presenter->Calls()[0].Text, "Cannot replace \"" + path(QStringLiteral("3M0123.DAC")) +
                                              "\": it is a folder\rRemove or rename it and convert again" +
                                              Terminating);

    // A file held by another program, through the fault hook, for a companion file after a
    // good set-up.
    presenter = RecordingPresenter::Install();
    QDir(dir.path()).rmdir(QStringLiteral("3M0123.DAC"));
    TConversionOutputs second(measurement);
    ASSERT_TRUE(second.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
    SetOutputFaultHook([](TOutputStage stage, const QString& target) {
        return !(stage == TOutputStage::Create && target.endsWith(QStringLiteral(".MAG")));
    });
    EXPECT_TRUE(second.OpenTnrFile());
    EXPECT_FALSE(second.OpenMagFile());
    EXPECT_TRUE(second.Discarded());
    EXPECT_EQ(second.File(TOutputFile::Tnr), nullptr);
    EXPECT_TRUE(second.Temporaries().empty());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text,
              path(QStringLiteral("3M0123.MAG")) + " is in use (by another program)" + Terminating);
}

// A later temporary for the same target wins (a data set saved over the pass's .DAT), and a
// rotated .DAR written to its temporary is read as the raw input and kept on commit.
TEST_F(ConversionOutputsTest, LaterTemporaryWinsAndRotatedInputIsCommitted) {
    WriteFileBytes(path(QStringLiteral("3M0123.DAD")), QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"));
    TConversionOutputs out(measurement);
    const auto dar = out.TemporaryFor(QStringLiteral("DAR"));
    ASSERT_TRUE(dar.has_value());
    ASSERT_TRUE(RotateDadToDar(path(QStringLiteral("3M0123.DAD")), 3, *dar));
    ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAR")), *dar));
    uint8_t first = 0;
    ASSERT_TRUE(out.Input().ReadByte(first));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(out.InputExtension(), QStringLiteral("DAR"));

    out.File(TOutputFile::Dat)->writeLine(u"text lines");
    out.Close(TOutputFile::Dat);
    EXPECT_EQ(out.File(TOutputFile::Dat), nullptr);
    ASSERT_TRUE(out.SaveDataSet(*dataSet(path(QStringLiteral("3M0123.DAT"))), QStringLiteral("\t"),
                                FormatSettings::System()));
    EXPECT_EQ(out.Temporaries().size(), 5u); // DAR, DAB, DAT (the data set's), DAC, OOR
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("3M0123.DAR"))),
              QByteArray("4\r\n5\r\n6\r\n1\r\n2\r\n3\r\n"));
    const QByteArray dat = ReadFileBytes(path(QStringLiteral("3M0123.DAT")));
    EXPECT_FALSE(dat.contains("text lines"));
    EXPECT_TRUE(dat.contains("1280"));
    EXPECT_EQ(folder().size(), 6u);
}

// The heart-rate models get both ECG files with their headers, replacing earlier ones; the
// bin-correction files carry their own two-channel headers.
TEST_F(ConversionOutputsTest, EcgAndBinCorrectionHeaders) {
    useModel(KvoHeartNr);
    for (const char* ext : {"HAT", "HAS"})
        WriteFileBytes(path(QStringLiteral("3M0123.") + QLatin1String(ext)), QByteArray("earlier\r\n"));
    TDataFileFormatSettings twoColumns;
    twoColumns.DTT = 1;
    {
        TConversionOutputs out(measurement);
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        ASSERT_NE(out.File(TOutputFile::Hat), nullptr);
        ASSERT_NE(out.File(TOutputFile::Has), nullptr);
        ASSERT_TRUE(out.OpenBtdFile());
        ASSERT_TRUE(out.Commit());
    }
    for (const char* ext : {"HAT", "HAS"}) {
        const QByteArray bytes = ReadFileBytes(path(QStringLiteral("3M0123.") + QLatin1String(ext)));
        EXPECT_TRUE(bytes.startsWith("#B\tDate-time:\t2024-03-05 14:07:09\r\n")) << ext;
        EXPECT_TRUE(bytes.contains("\tBin ECG\t")) << ext;
    }
    const QByteArray head = "#B\tDate-time:\t2024-03-05 14:07:09\r\n#1\tRecorder:\t3T0123\r\n";
    const QByteArray formats = "#5\tField separation:\t0\r\n#6\tDecimal point:\t0\r\n"
                               "#7\tDate def.:\t0\t0\r\n#8\tTime def.:\t0\r\n";
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("3M0123.BTD"))),
              head + "#2\tFile type:\t1\r\n#3\tColumns:\t4\r\n#4\tChannels:\t2\r\n" + formats +
                  "#9\tChannel 1:\tTcorbin\tTcbin\t0\t1\r\n#10\tChannel 2:\tTcorbin-Tbin\tTdiff\t0\t1\r\n"
                  "#30\tTrend Type Number:\t24\r\n");

    useModel(KvoCTDNr);
    {
        TConversionOutputs out(measurement, twoColumns);
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        EXPECT_EQ(out.File(TOutputFile::Hat), nullptr);
        ASSERT_TRUE(out.OpenBcdFile());
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("3M0123.BCD"))),
              head + "#2\tFile type:\t0\r\n#3\tColumns:\t5\r\n#4\tChannels:\t2\r\n" + formats +
                  "#9\tChannel 1:\tCcorbin\tCcor\t0\t1\r\n#10\tChannel 2:\tCcorbin-Cbin\tCdiff\t0\t1\r\n"
                  "#30\tTrend Type Number:\t21\r\n");
}

} // namespace

// A data set whose rows are streamed keeps them in a temporary of the set beside its target:
// saved, its rows follow the header in the target's temporary and the rows' file goes at
// once; discarded, nothing of it is left; refused at creation, the set is discarded with the
// target's message.
TEST_F(ConversionOutputsTest, StreamedDataSetLeavesOnlyItsTarget) {
    writeEarlierOutputs();
    const auto before = folder();
    const QString bpd = path(QStringLiteral("3M0123.BPD"));
    const auto streamedSet = [&bpd] {
        auto set = std::make_unique<TData>();
        set->FileName = bpd;
        set->SetChannelCount(2);
        return set;
    };
    const std::array<std::optional<double>, 2> row{1280.0, -3.0};
    {
        TConversionOutputs out(measurement);
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        auto set = streamedSet();
        ASSERT_TRUE(out.StreamDataSet(*set, QStringLiteral("\t"), FormatSettings::System()));
        EXPECT_EQ(out.Temporaries().size(), 5u);
        set->AddRow(1, row, EncodeDateTime(2024, 5, 1, 12, 1, 0, 0));
        out.Discard();
    }
    EXPECT_EQ(folder(), before);
    {
        TConversionOutputs out(measurement);
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        auto set = streamedSet();
        ASSERT_TRUE(out.StreamDataSet(*set, QStringLiteral("\t"), FormatSettings::System()));
        for (uint32_t n = 1; n <= 3; ++n)
            set->AddRow(n, row, EncodeDateTime(2024, 5, 1, 12, 1, 0, 0) + n / 1440.0);
        ASSERT_TRUE(out.SaveDataSet(*set, QStringLiteral("\t"), FormatSettings::System()));
        EXPECT_EQ(out.Temporaries().size(), 5u); // the four files and the .BPD's temporary
        ASSERT_TRUE(out.Commit()) << out.errorText().toStdString();
    }
    const auto after = folder();
    EXPECT_EQ(after.size(), before.size());
    const QByteArray saved = after.at("3M0123.BPD");
    EXPECT_TRUE(saved.contains("#D\tData:\t3\t")) << saved.toStdString();
    // Channels without decimals given: whole numbers.
    EXPECT_TRUE(saved.endsWith("\r\n3\t2024-05-01 12:04:00\t1280\t-3\r\n")) << saved.toStdString();
    EXPECT_EQ(presenter->CallCount(), 0u);

    const auto committed = folder();
    SetOutputFaultHook([](TOutputStage stage, const QString& target) {
        return !(stage == TOutputStage::Create && target.endsWith(QStringLiteral(".BPD")));
    });
    {
        TConversionOutputs out(measurement);
        ASSERT_TRUE(out.SetupDataFiles(path(QStringLiteral("3M0123.DAD"))));
        auto set = streamedSet();
        EXPECT_FALSE(out.StreamDataSet(*set, QStringLiteral("\t"), FormatSettings::System()));
        EXPECT_TRUE(out.Discarded());
    }
    SetOutputFaultHook({});
    EXPECT_EQ(folder(), committed);
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, bpd + " is in use (by another program)" + Terminating);
}
