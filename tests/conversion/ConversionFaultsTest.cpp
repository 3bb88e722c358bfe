// A conversion that fails, is killed or meets a corrupt schedule: the earlier data files and
// their report stay byte for byte, no report describes data that is not there, and what a
// killed run leaves is taken away by the next conversion of the same measurement.
//
// The recorder is the converting fixture's model 2, firmware 12 (interval 1 of 60 s, count
// 100, temperature -10 + code / 32); 1500 generated measurements make every output long
// enough to be flushed more than once. A sound commit is the sonic recorder's (model 13) of
// SensorFixtures.h.
#include "ConvertDataFixture.h"
#include "SensorFixtures.h"

#include "core/EventLog.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"
#include "platform/TextFile.h"
#include "support/CommitStop.h"
#include "support/UnwritableFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using convertfixture::ConvertDataTest;

class ConversionFaultsTest : public ConvertDataTest {
public:
    void SetUp() override {
        ConvertDataTest::SetUp();
        ImageBuilder b = useRecorder(KvoBrivoNr, 12);
        useImage(b);
        RawFileBuilder raw(KvoBrivoNr, 12);
        raw.AddGeneratedMeasurements(1500, 11);
        ASSERT_TRUE(raw.Write(path(QStringLiteral("DAD"))));
    }
    void TearDown() override {
        SetWriteFaultHook({});
        SetCommitFaultHook({});
        ConvertDataTest::TearDown();
    }

    bool convertWithReport() {
        TConvertDataArgs args;
        args.WithReport = true;
        return convert(args);
    }
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> m;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            m[name] = ReadFileBytes(dir.filePath(name));
        return m;
    }
    QStringList names() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Two conversions, the second of a raw file of 1400 measurements instead of 1500: the files
    // after the first (Earlier) and after the second (Newer). A failure fails the calling test.
    void convertTwice(std::map<QString, QByteArray>& Earlier, std::map<QString, QByteArray>& Newer) {
        ASSERT_TRUE(convertWithReport());
        RawFileBuilder raw(KvoBrivoNr, 12);
        raw.AddGeneratedMeasurements(1400, 11);
        ASSERT_TRUE(raw.Write(path(QStringLiteral("DAD"))));
        Earlier = snapshot();
        ASSERT_TRUE(convertWithReport());
        Newer = snapshot();
    }
    QString report() const { return Cp1252::toUnicode(ReadFileBytes(path(QStringLiteral("CIT")))); }
    void plant(const QString& Name, qsizetype Size = 16) const {
        WriteFileBytes(dir.filePath(Name), QByteArray(Size, 'x'));
    }
    void restore(const std::map<QString, QByteArray>& Files) const {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dir.filePath(name));
        for (const auto& [name, bytes] : Files)
            WriteFileBytes(dir.filePath(name), bytes);
    }
};

const QString diskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));

// The report is one of the converted files: written with them, naming the data file and the
// counts of this conversion.
TEST_F(ConversionFaultsTest, TheReportComesWithTheConvertedFiles) {
    ASSERT_TRUE(convertWithReport());
    const QString cit = report();
    EXPECT_TRUE(
        cit.startsWith(QStringLiteral(" Filename: ") + path(QStringLiteral("DAT")) + QStringLiteral("\r\n")));
    EXPECT_TRUE(cit.contains(QStringLiteral(" Converted measurements         : 1500\r\n")))
        << cit.toStdString();
    EXPECT_TRUE(cit.contains(QStringLiteral(" Number of measurements saved   : 1500\r\n")));
    // Without the switch the conversion leaves the report to its caller.
    QFile::remove(path(QStringLiteral("CIT")));
    ASSERT_TRUE(convert());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("CIT"))));
}

// A disk that fills up during the conversion: the conversion fails with the system's reason
// and the final file's name, the earlier .DAT and .CIT stay byte for byte, no temporary
// stays, and no report of the failed run is written.
TEST_F(ConversionFaultsTest, AFullDiskReplacesNothingAndWritesNoReport) {
    struct Case {
        const char* Name;
        std::function<bool(const QString&)> Full; // the paths a write fails for
        QString Failing;                          // the file the message names; empty: any of the set
    };
    const QString folder = dir.path() + u'/';
    const Case cases[] = {
        {"every file", [folder](const QString& p) { return p.startsWith(folder); }, {}},
        {"the data file only",
         [](const QString& p) { return QFileInfo(p).fileName().startsWith(QStringLiteral("3M0123.DAT")); },
         QStringLiteral("DAT")},
        {"the report only",
         [](const QString& p) { return QFileInfo(p).fileName().startsWith(QStringLiteral("3M0123.CIT")); },
         QStringLiteral("CIT")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(convertWithReport());
        const auto before = snapshot();
        ASSERT_TRUE(before.count(QStringLiteral("3M0123.CIT")));
        const size_t boxes = presenter->CallCount();

        SetWriteFaultHook(c.Full);
        EXPECT_FALSE(convertWithReport());
        SetWriteFaultHook({});

        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(ConversionResults().Valid);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        const auto box = presenter->Calls().back();
        EXPECT_EQ(box.Caption, QStringLiteral("File handle error"));
        const QString file = c.Failing.isEmpty() ? QStringLiteral("[A-Z]{3}") : c.Failing;
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^Cannot write \"%1\\.%2\": %3\rTerminating conversion!$")
                                   .arg(QRegularExpression::escape(dir.filePath(QStringLiteral("3M0123"))),
                                        file, QRegularExpression::escape(diskFull)))
                .match(box.Text)
                .hasMatch())
            << box.Text.toStdString();
    }
}

// A folder that takes no new file: the conversion fails with the first output's final name and
// the system's reason (not "in use": no program holds the file), and the earlier set stays.
TEST_F(ConversionFaultsTest, AReadOnlyFolderGivesTheSystemsReason) {
    ASSERT_TRUE(convertWithReport());
    const auto before = snapshot();
    const size_t boxes = presenter->CallCount();
    bool converted = true;
    QString reason;
    bool sizeLimit = false;
    {
        TUnwritableFolder readOnly(dir.path(), TUnwritableFolder::Kind::ReadOnly);
        SCOPED_TRACE(readOnly.How().toStdString());
        reason = readOnly.Reason();
        sizeLimit = readOnly.Errno() == EFBIG;
        converted = convertWithReport();
    }
    EXPECT_FALSE(converted);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(presenter->CallCount(), boxes + 1);
    const auto box = presenter->Calls().back();
    EXPECT_EQ(box.Caption, QStringLiteral("File handle error"));
    // Under a file-size limit the files are created and the first write fails, in any of them.
    const QString file = sizeLimit ? QStringLiteral("[A-Z]{3}") : QStringLiteral("DAB");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Cannot write \"%1\\.%2\": %3\rTerminating conversion!$")
                                       .arg(QRegularExpression::escape(dir.filePath(QStringLiteral("3M0123"))), file,
                                            QRegularExpression::escape(reason)))
                    .match(box.Text)
                    .hasMatch())
        << box.Text.toStdString();
}

// A conversion killed before its commit leaves the earlier set whole (the new report among its
// temporaries, not beside the earlier data); the next conversion of the measurement removes
// those temporaries and commits data and report together. The kill is real: a child process
// ends at the commit without unwinding.
TEST_F(ConversionFaultsTest, AKillBeforeTheCommitLeavesTheEarlierSetWhole) {
    ASSERT_TRUE(convertWithReport());
    const auto before = snapshot();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetOutputFaultHook([](TOutputStage Stage, const QString&) {
            if (Stage == TOutputStage::Commit)
                _exit(42);
            return true;
        });
        // Another measurement count, so that the new report differs from the earlier one.
        RawFileBuilder raw(KvoBrivoNr, 12);
        raw.AddGeneratedMeasurements(1400, 11);
        raw.Write(path(QStringLiteral("DAD")));
        convertWithReport();
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child did not reach the commit";

    // The earlier files as they were, beside the litter of the killed run (a temporary per file
    // of the set, the report's complete, the commit's record and the backup link it had made).
    auto after = snapshot();
    QStringList litter;
    QString newReport;
    for (auto it = after.begin(); it != after.end();) {
        if (it->first.contains(QStringLiteral(".~tmp")) || it->first.contains(QStringLiteral(".~bak")) ||
            it->first == QStringLiteral("3M0123.~commit")) {
            litter << it->first;
            if (it->first.startsWith(QStringLiteral("3M0123.CIT.")))
                newReport = Cp1252::toUnicode(it->second);
            it = after.erase(it);
        } else {
            ++it;
        }
    }
    after[QStringLiteral("3M0123.DAD")] = before.at(QStringLiteral("3M0123.DAD"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(newReport.contains(QStringLiteral(" Converted measurements         : 1400\r\n")))
        << litter.join(u' ').toStdString();

    // The next conversion: the litter goes, data and report are the new run's.
    ASSERT_TRUE(convertWithReport());
    for (const QString& name : names())
        EXPECT_FALSE(name.contains(u'~')) << name.toStdString();
    EXPECT_TRUE(report().contains(QStringLiteral(" Converted measurements         : 1400\r\n")));
    EXPECT_NE(ReadFileBytes(path(QStringLiteral("DAT"))), before.at(QStringLiteral("3M0123.DAT")));
}

// A conversion killed after any change its commit makes (the record written, a backup made,
// a file renamed into place, a backup removed), on a file system with hard links and on one
// without: the start of the next conversion (RemoveStaleTemporaries) leaves the earlier set or
// the new one, byte for byte, and nothing else. It completes the commit when every new file
// still to be moved is whole, and undoes it when one is cut short.
TEST_F(ConversionFaultsTest, AKillAtAnyStepOfTheCommitEndsInOneWholeSet) {
    std::map<QString, QByteArray> earlier;
    std::map<QString, QByteArray> newer;
    ASSERT_NO_FATAL_FAILURE(convertTwice(earlier, newer));
    ASSERT_EQ(newer.size(), earlier.size());
    for (const char* ext : {"DAB", "DAT", "DAC", "CIT", "BPD"}) {
        const QString name = QStringLiteral("3M0123.") + QLatin1String(ext);
        ASSERT_NE(newer.at(name), earlier.at(name)) << ext;
    }

    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        const int kills = KillAtEachChange(
            links, [&] { restore(earlier); }, [&] { return convertWithReport(); },
            [&](int Stop) {
                SCOPED_TRACE(testing::Message() << "stop " << Stop);
                const auto killed = snapshot();
                ASSERT_TRUE(killed.count(QStringLiteral("3M0123.~commit")));
                QString waiting; // a new file still to be moved
                for (const auto& [name, bytes] : killed) {
                    if (name.contains(QStringLiteral(".~tmp")))
                        waiting = name;
                }
                for (const bool cutShort : {false, true}) {
                    if (cutShort && waiting.isEmpty())
                        continue;
                    SCOPED_TRACE(cutShort ? "a new file cut short" : "as the kill left it");
                    restore(killed);
                    if (cutShort) {
                        QFile f(dir.filePath(waiting));
                        ASSERT_TRUE(f.resize(f.size() - 1));
                    }
                    TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));
                    EXPECT_EQ(snapshot(), cutShort ? earlier : newer);
                }
            });
        EXPECT_EQ(snapshot(), newer);
        // Every file of the set but the raw input: a backup, the rename, the backup's removal;
        // and the record first.
        EXPECT_EQ(kills, 1 + 3 * int(newer.size() - 1));
    }

    // The next conversion itself, after a kill between two renames of a file system without
    // hard links (a target moved aside and not yet replaced): the new set, nothing else.
    restore(earlier);
    StopCommitAt(4, false);
    ASSERT_FALSE(convertWithReport());
    SetCommitFaultHook({});
    ASSERT_EQ(names().filter(QRegularExpression(QStringLiteral("^3M0123\\.[A-Z]{3}$"))).size(),
              qsizetype(newer.size() - 1));
    ASSERT_TRUE(convertWithReport());
    EXPECT_EQ(snapshot(), newer);
}

// A commit record that was damaged after a kill, or rewritten with a wrong name and a checksum
// that fits, is not followed: on a file system without hard links, where the data file is
// only its moved-aside copy, a target renamed "2M0123.DAT" would have put the new file under
// that name and removed the copy. Nothing changes; the box names the measurement and the
// record, says that nothing changed and what to do.
TEST_F(ConversionFaultsTest, ADamagedOrForeignCommitRecordChangesNoFile) {
    ASSERT_TRUE(convertWithReport());
    RawFileBuilder raw(KvoBrivoNr, 12);
    raw.AddGeneratedMeasurements(1400, 11);
    ASSERT_TRUE(raw.Write(path(QStringLiteral("DAD"))));
    const auto earlier = snapshot();
    // Stopped once the .DAT was moved aside (no hard links) and before its new file is in place.
    std::map<QString, QByteArray> killed;
    for (int stop = 1; killed.empty(); ++stop) {
        ASSERT_LT(stop, 40);
        restore(earlier);
        StopCommitAt(stop, false);
        ASSERT_FALSE(convertWithReport());
        SetCommitFaultHook({});
        const auto state = snapshot();
        if (!state.count(QStringLiteral("3M0123.DAT")))
            killed = state;
    }
    const QByteArray record = killed.at(QStringLiteral("3M0123.~commit"));
    ASSERT_TRUE(record.contains("\t3M0123.DAT\t"));
    QByteArray damaged = record;
    damaged.replace("\t3M0123.DAT\t", "\t2M0123.DAT\t");
    // The same, with the checksum (SHA-256 of every byte before its line) made to fit.
    QByteArray resealed = damaged.left(damaged.indexOf("checksum "));
    resealed += "checksum " + QCryptographicHash::hash(resealed, QCryptographicHash::Sha256).toHex() + '\n';
    const QString recordPath = dir.filePath(QStringLiteral("3M0123.~commit"));
    const QString measurement = dir.filePath(QStringLiteral("3M0123"));
    for (const auto& [text, reason] :
         {std::pair{damaged, QStringLiteral("it is damaged")},
          std::pair{resealed, QStringLiteral("it names a file that is not one of the measurement's")}}) {
        SCOPED_TRACE(reason.toStdString());
        auto state = killed;
        state[QStringLiteral("3M0123.~commit")] = text;
        restore(state);
        const size_t boxes = presenter->CallCount();
        TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));
        EXPECT_EQ(snapshot(), state);
        EXPECT_FALSE(convertWithReport());
        EXPECT_EQ(snapshot(), state);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(presenter->Calls().back().Text,
                  recordPath + QStringLiteral(" was not followed: ") + reason +
                      QStringLiteral(".\rNo data file of the measurement ") + measurement +
                      QStringLiteral(" was changed.\rTo go on, check the files of ") + measurement +
                      QStringLiteral(", then move ") + recordPath +
                      QStringLiteral(" out of its folder and try again.\rTerminating conversion!"));
    }
}

// A record that proves itself (sealed, the true size and SHA-256 of the earlier file, a whole
// copy at its backup name, a whole new file) but changes a file no commit of the measurement
// writes is not followed, at the conversion's start or at its commit: a new connect image, raw
// file, numbered raw copy or sound file in the sequence's archive folder, or the raw file moved
// over the kept copy. Nothing changes, and the box says so.
TEST_F(ConversionFaultsTest, ARecordOfAFileNoCommitWritesIsNotFollowed) {
    using Tree = std::map<QString, QByteArray>;
    const auto tree = [this] { return FolderTree(dir.path()); };
    ASSERT_TRUE(convertWithReport());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("3/SSD"))));
    const QByteArray raw = ReadFileBytes(path(QStringLiteral("DAD")));
    const std::map<QString, QByteArray> earlier{{QStringLiteral("3M0123.MID"), "image"},
                                                {QStringLiteral("3M0123.DAD"), raw},
                                                {QStringLiteral("1#3M0123.DAD"), "kept raw file"},
                                                {QStringLiteral("3/SSD/x1_3M0123.SSD"), "archived sound"}};
    for (const auto& [name, bytes] : earlier) {
        WriteFileBytes(dir.filePath(name), bytes);
        WriteFileBytes(dir.filePath(name + QStringLiteral(".~bakEEEEEE")), bytes);
        WriteFileBytes(dir.filePath(name + QStringLiteral(".~tmpAAAAAA")), "new file");
    }
    const auto sha = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    // Source (the new file, of these bytes) over Target, the earlier Target kept at its backup name.
    const auto line = [&](const QByteArray& Source, const QByteArray& New, const QString& Target) {
        const QByteArray& bytes = earlier.at(Target);
        const QByteArray target = QUrl::toPercentEncoding(Target, "/");
        return Source + '\t' + target + '\t' + target + ".~bakEEEEEE\t" + QByteArray::number(New.size()) +
               '\t' + sha(New) + '\t' + QByteArray::number(bytes.size()) + '\t' + sha(bytes) + '\n';
    };
    const auto sealed = [](const QByteArray& Kind, const QByteArray& Line) {
        const QByteArray body = "commit record 4\nkind " + Kind + '\n' + Line + "end\n";
        return body + "checksum " + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    };
    const auto replace = [&](const QString& Target) {
        return sealed("replace",
                      line(QUrl::toPercentEncoding(Target, "/") + ".~tmpAAAAAA", "new file", Target));
    };
    const QByteArray records[] = {
        replace(QStringLiteral("3M0123.MID")),
        replace(QStringLiteral("3M0123.DAD")),
        replace(QStringLiteral("1#3M0123.DAD")),
        replace(QStringLiteral("3/SSD/x1_3M0123.SSD")),
        sealed("rename", line("3M0123.DAD", raw, QStringLiteral("1#3M0123.DAD"))),
    };
    const QString recordPath = dir.filePath(QStringLiteral("3M0123.~commit"));
    const QString measurement = dir.filePath(QStringLiteral("3M0123"));
    for (const QByteArray& record : records) {
        SCOPED_TRACE(record.toStdString());
        WriteFileBytes(recordPath, record);
        const Tree before = tree();
        const size_t boxes = presenter->CallCount();
        TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));
        EXPECT_EQ(tree(), before);
        EXPECT_FALSE(convertWithReport());
        EXPECT_EQ(tree(), before);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("File handle error"));
        EXPECT_EQ(
            presenter->Calls().back().Text,
            recordPath +
                QStringLiteral(" was not followed: it would change a file that no commit of the measurement "
                               "writes.\rNo data file of the measurement ") +
                measurement + QStringLiteral(" was changed.\rTo go on, check the files of ") + measurement +
                QStringLiteral(", then move ") + recordPath +
                QStringLiteral(" out of its folder and try again.\rTerminating conversion!"));
    }
}

// A record whose files show that it is not what its commit left is not followed at the
// conversion's start: a file put at a target the commit had done (after a real kill, the new
// .DAT replaced by a file of another size, written in place, renamed over it or a second name of
// a file elsewhere), a "backup" of its true size and content that would be put back over a data
// file that is no file of the commit, the raw file moved to a number without its report, a move
// to a number that is not the first free one or a "done" move whose numbered file is an older one
// of the same size. The file put there keeps its content under its name, nothing else changes,
// and the log and the box say why.
TEST_F(ConversionFaultsTest, ARecordItsFilesDoNotProveIsNotFollowed) {
    std::map<QString, QByteArray> earlier;
    std::map<QString, QByteArray> newer;
    ASSERT_NO_FATAL_FAILURE(convertTwice(earlier, newer));
    const QString dat = path(QStringLiteral("DAT"));
    const QByteArray newDat = newer.at(QStringLiteral("3M0123.DAT"));
    ASSERT_NE(newDat, earlier.at(QStringLiteral("3M0123.DAT")));
    // The first stop at which the new .DAT is in place and the record still there.
    int datRenamed = 0;
    for (int stop = 1; datRenamed == 0; ++stop) {
        ASSERT_LT(stop, 40);
        restore(earlier);
        StopCommitAt(stop);
        ASSERT_FALSE(convertWithReport());
        SetCommitFaultHook({});
        if (ReadFileBytes(dat) == newDat)
            datRenamed = stop;
    }
    const auto killAfterTheDat = [&] {
        restore(earlier);
        StopCommitAt(datRenamed);
        ASSERT_FALSE(convertWithReport());
        SetCommitFaultHook({});
        ASSERT_EQ(ReadFileBytes(dat), newDat);
        ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("~commit"))));
    };
    const QByteArray usersFile = "a data file of the user's own\r\n";
    ASSERT_NE(usersFile.size(), newDat.size());
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("outside.DAT"));

    const auto sha = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    const auto writeRecord = [&](const QByteArray& Lines) {
        const QByteArray body = "commit record 4\n" + Lines + "end\n";
        WriteFileBytes(path(QStringLiteral("~commit")),
                       body + "checksum " +
                           QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n');
    };
    // The rename of "3M0123.<Ext>" (Bytes) to "<Number>#3M0123.<Ext>", as the retrieval records it.
    const auto move = [&](const QByteArray& Ext, int Number, const QByteArray& Bytes) {
        return "3M0123." + Ext + '\t' + QByteArray::number(Number) + "%233M0123." + Ext + "\t\t" +
               QByteArray::number(Bytes.size()) + '\t' + sha(Bytes) + "\t\t\n";
    };
    const QByteArray dad = newer.at(QStringLiteral("3M0123.DAD"));
    const QByteArray report = "the retrieval's report\r\n";
    const QByteArray older(dad.size(), 'o');
    // The last conversion's set and a retrieval's report; the raw file moved (or gone) as a row says.
    const auto retrieved = [&](const QString& Moved, const QByteArray& Bytes) {
        restore(newer);
        WriteFileBytes(path(QStringLiteral("MIT")), report);
        QFile::remove(path(QStringLiteral("DAD")));
        WriteFileBytes(dir.filePath(Moved), Bytes);
    };

    const QString notOwn = QStringLiteral("a file it names is not the one its commit made");
    const QString numberNotFree =
        QStringLiteral("it would move files to a number that is not the first free one");
    struct Case {
        const char* Name;
        std::function<void()> Make; // the folder as the next run finds it
        QString Reason;
    };
    const Case cases[] = {
        {"another size written in place at the new .DAT",
         [&] {
             killAfterTheDat();
             WriteFileBytes(dat, usersFile);
         },
         notOwn},
        {"another size renamed over the new .DAT",
         [&] {
             killAfterTheDat();
             WriteFileBytes(outside, usersFile);
             ASSERT_EQ(::rename(QFile::encodeName(outside).constData(), QFile::encodeName(dat).constData()),
                       0);
         },
         notOwn},
        {"a second name of a file elsewhere at the new .DAT",
         [&] {
             killAfterTheDat();
             WriteFileBytes(outside, usersFile);
             ASSERT_TRUE(QFile::remove(dat));
             ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(dat).constData()), 0);
         },
         notOwn},
        {"a done rename of the .DAT, a backup of other bytes, the new file's size wrong",
         [&] {
             restore(newer);
             const QByteArray planted = "not the data file of any commit\r\n";
             WriteFileBytes(path(QStringLiteral("DAT.~bakEEEEEE")), planted);
             writeRecord("kind replace\n3M0123.DAT.~tmpAAAAAA\t3M0123.DAT\t3M0123.DAT.~bakEEEEEE\t" +
                         QByteArray::number(newDat.size() + 1) + '\t' + sha(newDat) + '\t' +
                         QByteArray::number(planted.size()) + '\t' + sha(planted) + '\n');
         },
         notOwn},
        {"the raw file alone moved to 9999, its report there",
         [&] {
             retrieved(QStringLiteral("9999#3M0123.DAD"), dad);
             writeRecord("kind rename\n" + move("DAD", 9999, dad));
         },
         QStringLiteral("it would move a file without the files that go with it")},
        {"a done move to 5 whose raw file is an older one of its size",
         [&] {
             retrieved(QStringLiteral("5#3M0123.DAD"), older);
             writeRecord("kind rename\n" + move("DAD", 5, dad) + move("MIT", 5, report));
         },
         notOwn},
        {"the raw file and report moved to 3 while 1 is free",
         [&] {
             retrieved(QStringLiteral("3#3M0123.DAD"), dad);
             writeRecord("kind rename\n" + move("DAD", 3, dad) + move("MIT", 3, report));
         },
         numberNotFree},
        {"a done move to 1, the first free, whose raw file is an older one of its size",
         [&] {
             retrieved(QStringLiteral("1#3M0123.DAD"), older);
             writeRecord("kind rename\n" + move("DAD", 1, dad) + move("MIT", 1, report));
         },
         notOwn},
    };
    const QString recordPath = path(QStringLiteral("~commit"));
    const QString measurement = dir.filePath(QStringLiteral("3M0123"));
    const auto inodeOf = [](const QString& Path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make();
        ASSERT_FALSE(HasFatalFailure());
        // The next run of the program.
        ForgetSweptFolders();
        const auto before = snapshot();
        const ino_t datFile = inodeOf(dat);
        const size_t boxes = presenter->CallCount();
        const qsizetype logged = ReadFileBytes(EventLog::LogFileName()).size();
        const QString refused = recordPath + QStringLiteral(" was not followed: ") + c.Reason +
                                QStringLiteral(".\rNo data file of the measurement ") + measurement +
                                QStringLiteral(" was changed.\rTo go on, check the files of ") + measurement +
                                QStringLiteral(", then move ") + recordPath +
                                QStringLiteral(" out of its folder and try again.");

        TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));
        EXPECT_EQ(snapshot(), before);
        const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()).mid(logged));
        EXPECT_TRUE(log.contains(QStringLiteral("]Conversion: ") +
                                 QString(refused).replace(u'\r', QStringLiteral("\r\n")) +
                                 QStringLiteral("\r\n")))
            << log.toStdString();
        // The conversion itself: where the raw file was moved away it stops at reading it, else at
        // its commit, which meets the record again.
        const bool rawThere = QFileInfo::exists(path(QStringLiteral("DAD")));
        EXPECT_FALSE(convertWithReport());

        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(inodeOf(dat), datFile);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        if (rawThere) {
            EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("File handle error"));
            EXPECT_EQ(presenter->Calls().back().Text, refused + QStringLiteral("\rTerminating conversion!"));
        } else {
            EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("DAD File Not Found"));
        }
    }
}

// The record of a sound recorder's conversion is judged by the measurement it lies beside, never
// by the recorder connected now: its commit killed between two renames (the sound files in
// 0123/SSD among them) is completed at the next conversion's start with no recorder connected or
// another one current, or undone where a new file still to be moved was cut short; either way
// the new set or the earlier one, byte for byte, and no record left.
using SoundCommitTest = sensorfixture::SoundFixture;

TEST_F(SoundCommitTest, AKilledSoundCommitIsRecoveredWhicheverRecorderIsCurrent) {
    struct HookReset {
        ~HookReset() { SetCommitFaultHook({}); }
    } reset;
    using Tree = std::map<QString, QByteArray>;
    const auto tree = [this] { return FolderTree(dir.path()); };
    const auto restore = [this](const Tree& T) { RestoreFolder(dir.path(), T); };
    writeDad(record({101}));
    ASSERT_TRUE(convert());
    writeDad(record({101, 102}));
    const Tree earlier = tree();
    ASSERT_TRUE(convert());
    const Tree newer = tree();
    const QString sound = QStringLiteral("0123/SSD/1_3M0123.SSD");
    ASSERT_TRUE(earlier.count(sound) && newer.count(sound));
    ASSERT_NE(newer.at(sound), earlier.at(sound));

    // Killed between two renames: a sound file already new, a new file still to be moved.
    Tree killed;
    QString waiting;
    for (int stop = 1; killed.empty(); ++stop) {
        ASSERT_LT(stop, 60);
        restore(earlier);
        StopCommitAt(stop);
        ASSERT_FALSE(convert());
        SetCommitFaultHook({});
        const Tree state = tree();
        const auto temporary = std::find_if(state.begin(), state.end(), [](const auto& File) {
            return File.first.contains(QStringLiteral(".~tmp"));
        });
        if (state.at(sound) == newer.at(sound) && temporary != state.end()) {
            killed = state;
            waiting = temporary->first;
        }
    }
    // The record names the sound files: only the rows of the measurement's sound folder let it be followed.
    ASSERT_TRUE(killed.count(QStringLiteral("3M0123.~commit")));
    ASSERT_TRUE(killed.at(QStringLiteral("3M0123.~commit")).contains("\t0123/SSD/1_3M0123.SSD\t"));

    const struct {
        const char* What;
        std::function<void()> Make;
    } recorders[] = {
        {"no recorder connected", [] { ResetCurrentLogger(); }},
        {"another recorder current",
         [] {
             CurrentLogger->SetSerialNumber(456);
             CurrentLogger->UpdateRecorderName();
         }},
    };
    for (const auto& r : recorders) {
        SCOPED_TRACE(r.What);
        for (const bool cutShort : {false, true}) {
            SCOPED_TRACE(cutShort ? "a new file cut short" : "as the kill left it");
            restore(killed);
            if (cutShort) {
                QFile f(dir.filePath(waiting));
                ASSERT_TRUE(f.resize(f.size() - 1));
            }
            r.Make();
            ForgetSweptFolders();
            const qsizetype logged = ReadFileBytes(EventLog::LogFileName()).size();

            TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID")));

            EXPECT_EQ(tree(), cutShort ? earlier : newer);
            const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()).mid(logged));
            EXPECT_TRUE(log.contains(
                (cutShort
                     ? QStringLiteral("]Conversion: undid the interrupted commit of the files of ")
                     : QStringLiteral("]Conversion: completed the interrupted commit of the files of ")) +
                path(QStringLiteral("MID")) + QStringLiteral("\r\n")))
                << log.toStdString();
            // The sound recorder current again.
            CreateCurrentLogger(AllModels());
            useSonic(9);
        }
    }
}

// An atomic save of a file of the measurement (the retrieval report) killed before its rename
// leaves its temporary; the next conversion takes it away and keeps the file.
TEST_F(ConversionFaultsTest, AnAtomicSaveKilledBeforeItsRenameIsTakenAway) {
    const QString mit = path(QStringLiteral("MIT"));
    WriteFileBytes(mit, QByteArray("earlier report\r\n"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TextWriter w;
        if (w.open(mit, TextWriter::Mode::Atomic)) {
            w.writeLine(u"half a report");
            if (w.flush())
                _exit(42);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    ASSERT_EQ(names().filter(QStringLiteral("3M0123.MIT.~tmp")).size(), 1);

    ASSERT_TRUE(convertWithReport());
    EXPECT_TRUE(names().filter(QStringLiteral("~")).isEmpty()) << names().join(u' ').toStdString();
    EXPECT_EQ(ReadFileBytes(mit), QByteArray("earlier report\r\n"));
}

// What a killed run of this measurement leaves is removed, nothing else: not another
// measurement's, not a user's file of a similar name, not a folder or a link. A backup whose
// file is gone is the only copy left of it: it gets its name back.
TEST_F(ConversionFaultsTest, OnlyTheTemporariesOfTheMeasurementAreRemoved) {
    ASSERT_TRUE(convertWithReport());
    QFile::remove(path(QStringLiteral("OOR")));
    const QByteArray oor("earlier out-of-range report");
    WriteFileBytes(dir.filePath(QStringLiteral("3M0123.OOR.~bakPo09Iu")), oor);
    const QStringList stale = {"3M0123.DAT.~tmpAb3xYz", "3M0123.CIT.~tmpQw12Er", "3m0123.bpd.~tmp000000",
                               "3M0123.DAB.~bakZx98Cv"};
    for (const QString& n : stale)
        plant(n, n.contains(QStringLiteral("DAT")) ? 3 << 20 : 16);
    const QStringList kept = {"3M0123.DAT.backup",     "3M0123.DAT.~tmpAb3xY",   "3M0123.DAT.~tmpAb3xYz7",
                              "4M0123.DAT.~tmpAb3xYz", "13M0123.DAT.~tmpAb3xYz", "3M0123.DAT~tmpAb3xYz",
                              "3M0123.~tmpAb3xYz",     "x3M0123.DAT.~tmpAb3xYz"};
    for (const QString& n : kept)
        plant(n);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("3M0123.DAC.~tmpFolder")));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("kept"));
    WriteFileBytes(outside, QByteArray("not ours"));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("3M0123.DAB.~tmpLink12"))));

    EXPECT_EQ(TConversionOutputs::RemoveStaleTemporaries(path(QStringLiteral("MID"))), int(stale.size()));
    for (const QString& n : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(n))) << n.toStdString();
    for (const QString& n : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(n))) << n.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("3M0123.DAC.~tmpFolder"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("3M0123.DAB.~tmpLink12"))).isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("OOR"))), oor);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("3M0123.OOR.~bakPo09Iu"))));

    // The conversion does the same before it starts.
    plant(QStringLiteral("3M0123.DAT.~tmpAgain1"));
    ASSERT_TRUE(convertWithReport());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("3M0123.DAT.~tmpAgain1"))));
    for (const QString& n : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(n))) << n.toStdString();
}

// A schedule whose interval reached by the data is 0 s would stamp every later row with one
// time: the conversion stops, naming the file and the interval, and replaces nothing. A 0 s
// interval the data never reach is no fault. Interval definition k lies at 66 + 7 (k - 1)
// (hours, minutes at +3, seconds at +4, count at +5); the order of intervals from 115 on.
// With interval 1 for 100 measurements and then interval 2, measurement 102 is the first
// stamped by interval 2 (measurement 1 takes the start delay).
TEST_F(ConversionFaultsTest, AZeroIntervalReachedByTheDataIsRefused) {
    struct Case {
        const char* Name;
        std::function<void(ImageBuilder&)> Schedule;
        int Refused; // the interval named; 0: the conversion succeeds
    };
    const Case cases[] = {
        {"interval 1 at 0 s", [](ImageBuilder& b) { b.Byte(69, 0); }, 1},
        {"interval 2 at 0 s after 100 measurements",
         [](ImageBuilder& b) { b.Byte(116, 2).Word(78, 100); }, 2},
        // 1500 measurements end within interval 1's 2000.
        {"interval 2 at 0 s never reached",
         [](ImageBuilder& b) { b.Byte(116, 2).Word(71, 2000).Word(78, 100); }, 0},
        // Interval 2 has minutes 1; interval 3, at 0 s, is named nowhere in the order.
        {"interval 3 at 0 s not in the order",
         [](ImageBuilder& b) { b.Byte(116, 2).Byte(76, 1).Word(78, 100); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageBuilder good = useRecorder(KvoBrivoNr, 12);
        useImage(good);
        ASSERT_TRUE(convertWithReport());
        const auto before = snapshot();
        const size_t boxes = presenter->CallCount();

        ImageBuilder b = useRecorder(KvoBrivoNr, 12);
        c.Schedule(b);
        useImage(b);
        if (c.Refused == 0) {
            EXPECT_TRUE(convertWithReport());
            EXPECT_EQ(presenter->CallCount(), boxes);
            continue;
        }
        EXPECT_FALSE(convertWithReport());
        EXPECT_EQ(snapshot(), before);
        for (const QString& name : names())
            EXPECT_FALSE(name.contains(u'~')) << name.toStdString();
        EXPECT_FALSE(ConversionResults().Valid);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        const auto box = presenter->Calls().back();
        EXPECT_EQ(box.Caption, QStringLiteral("Conversion Error"));
        EXPECT_EQ(box.Text, QStringLiteral("Interval %1 of the measurement schedule in %2 is 0 s: the schedule "
                                           "is corrupt\rTerminating conversion!")
                                .arg(c.Refused)
                                .arg(path(QStringLiteral("MID"))));
    }
}

// A conversion that would keep no row of its measurements fails, says why, and replaces
// nothing: the earlier data files and their report stay byte for byte. As a user meets it: the
// recorder's start is written anew (the battery-life wizard writes the present time), the MID of
// the next connection carries it, and a reconversion with "Disable timestamps beyond connection
// time" on stamps every measurement at or after that connection. The new start 01.06.24
// 09:00:00 (registers 18 day, 19 month, 23 hour) with the one-minute delay stamps measurement k
// at 09:01:00 + (k - 1) min: measurement 100 at 10:40:00; a measurement stamped at the
// connection time is left out too.
TEST_F(ConversionFaultsTest, AConversionThatKeepsNoRowReplacesNothing) {
    struct Case {
        const char* Name;
        TDateTime Connection;
        TConvertRange Range;
        QString Text; // of the box; empty: the conversion keeps rows and succeeds
    };
    const QString dad = path(QStringLiteral("DAD"));
    const QString filter =
        QStringLiteral(" lies at or after the connection time, so none is written (\"Disable "
                       "timestamps beyond connection time\").");
    const Case cases[] = {
        {"every measurement after the connection",
         EncodeDateTime(2024, 6, 1, 9, 0, 30, 0),
         {},
         QStringLiteral("Every measurement in ") + dad + filter +
             QStringLiteral("\rFirst measurement: 01.06.24 09:01:00\rConnection time: 01.06.24 09:00:30")},
        {"the first measurement at the connection",
         EncodeDateTime(2024, 6, 1, 9, 1, 0, 0),
         {},
         QStringLiteral("Every measurement in ") + dad + filter +
             QStringLiteral("\rFirst measurement: 01.06.24 09:01:00\rConnection time: 01.06.24 09:01:00")},
        {"a range after the connection",
         EncodeDateTime(2024, 6, 1, 10, 0, 0, 0),
         {false, 100, 200},
         QStringLiteral("Every measurement from 100 to 200 in ") + dad + filter +
             QStringLiteral("\rFirst measurement: 01.06.24 10:40:00\rConnection time: 01.06.24 10:00:00")},
        {"a range beyond the data",
         EncodeDateTime(2024, 7, 1, 0, 0, 0, 0),
         {false, 2000, 3000},
         QStringLiteral("The range from 2000 to 3000 lies beyond the 1500 measurements in ") + dad +
             QStringLiteral(", so none is written.")},
        // Measurements 1 to 29 lie before the connection: they are written.
        {"rows before the connection", EncodeDateTime(2024, 6, 1, 9, 30, 0, 0), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ImageBuilder earlier = useRecorder(KvoBrivoNr, 12);
        useImage(earlier);
        ConversionSettings().DisableFutureTimestamps = false;
        ASSERT_TRUE(convertWithReport());
        const auto before = snapshot();
        const size_t boxes = presenter->CallCount();

        ImageBuilder b = useRecorder(KvoBrivoNr, 12);
        b.Byte(18, 1).Byte(19, 6).Byte(23, 9);
        useImage(b);
        CurrentRecorder().CurrentClk.PcTime = c.Connection;
        ConversionSettings().DisableFutureTimestamps = true;
        ConversionSettings().ConvertRange = c.Range;
        TConvertDataArgs args;
        args.Reconversion = true;
        args.WithReport = true;
        if (c.Text.isEmpty()) {
            EXPECT_TRUE(convert(args));
            EXPECT_EQ(dataLines(QStringLiteral("DAT")).size(), 29);
            EXPECT_TRUE(report().contains(QStringLiteral(" Number of measurements saved   : 29\r\n")));
            EXPECT_EQ(presenter->CallCount(), boxes);
            continue;
        }
        EXPECT_FALSE(convert(args));
        EXPECT_EQ(snapshot(), before);
        for (const QString& name : names())
            EXPECT_FALSE(name.contains(u'~')) << name.toStdString();
        EXPECT_FALSE(ConversionResults().Valid);
        ASSERT_EQ(presenter->CallCount(), boxes + 1);
        const auto box = presenter->Calls().back();
        EXPECT_EQ(box.Caption, QStringLiteral("Conversion Error"));
        EXPECT_EQ(box.Text, c.Text + QStringLiteral("\rTerminating conversion!"));
    }
}

} // namespace
