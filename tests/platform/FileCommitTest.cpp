// A set of files moved into place as one step: a kill after any change the commit makes (and
// again after any change its recovery makes) ends, once recovered, in the earlier set or the
// new one, byte for byte, with no record, temporary or backup left; a failed rename undoes
// the ones before it; an atomic save writes to a temporary whose name the clean-up knows.
#include "platform/FileCommit.h"
#include "platform/AtomicFile.h"
#include "support/CommitStop.h"

#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Snapshot = std::map<QString, QByteArray>;

struct HookReset {
    ~HookReset() { SetCommitFaultHook({}); }
};

// The set: "s.A" and "s.B" exist, "s.C" is new. A Replace commit writes each new content to a
// temporary; a Rename commit moves "s.A" and "s.B" to numbered names (nothing there before).
class FileCommitTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& Name) const { return dir.filePath(Name); }
    QString record() const { return path(QStringLiteral("s.~commit")); }
    // What the commits of the set write: "s.A", "s.B" and "s.C" replaced; "s.A", then "s.B",
    // moved to "<n>#s.A", "<n>#s.B".
    static TCommitTable table() {
        return {
            {TCommitKind::Replace, {}, {}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
            {TCommitKind::Rename, {}, QStringLiteral("#"), {QStringLiteral("A"), QStringLiteral("B")}, 9999}};
    }

    Snapshot snapshot() const {
        Snapshot m;
        for (const QFileInfo& info :
             QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            m[info.fileName()] = info.isDir() ? QByteArray("<dir>") : ReadFileBytes(info.filePath());
        return m;
    }
    void restore(const Snapshot& S) {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(path(name));
        for (const auto& [name, bytes] : S)
            WriteFileBytes(path(name), bytes);
    }

    // Lays out the earlier set (and the temporaries of a Replace commit); the renames to commit.
    std::vector<TCommitRename> prepare(TCommitKind Kind) {
        restore({{QStringLiteral("s.A"), "earlier A"}, {QStringLiteral("s.B"), "earlier B, longer"}});
        if (Kind == TCommitKind::Rename)
            return {{path(QStringLiteral("s.A")), path(QStringLiteral("1#s.A"))},
                    {path(QStringLiteral("s.B")), path(QStringLiteral("1#s.B"))}};
        std::vector<TCommitRename> renames;
        for (const auto& [name, bytes] : std::map<QString, QByteArray>{
                 {QStringLiteral("s.A"), "new A"}, {QStringLiteral("s.B"), "new B"}, {QStringLiteral("s.C"), "new C"}}) {
            const QString temporary = CreateTemporaryBeside(path(name)).path();
            EXPECT_FALSE(temporary.isEmpty());
            WriteFileBytes(temporary, bytes);
            renames.push_back({temporary, path(name)});
        }
        return renames;
    }

    static Snapshot earlierSet() {
        return {{QStringLiteral("s.A"), "earlier A"}, {QStringLiteral("s.B"), "earlier B, longer"}};
    }
    static Snapshot newSet(TCommitKind Kind) {
        if (Kind == TCommitKind::Rename)
            return {{QStringLiteral("1#s.A"), "earlier A"}, {QStringLiteral("1#s.B"), "earlier B, longer"}};
        return {{QStringLiteral("s.A"), "new A"}, {QStringLiteral("s.B"), "new B"}, {QStringLiteral("s.C"), "new C"}};
    }

    QTemporaryDir dir;
};

// Every stop point of the commit, on file systems with and without hard links, for both
// kinds; after each, the recovery is itself stopped at each of its changes and run again.
// A source still to be moved that is cut short (the new file not whole) makes the recovery
// undo the commit instead of completing it.
TEST_F(FileCommitTest, AKillAtAnyStepEndsInOneWholeSet) {
    HookReset reset;
    for (const TCommitKind kind : {TCommitKind::Replace, TCommitKind::Rename}) {
        for (const bool links : {true, false}) {
            int stopsSeen = 0;
            for (int stop = 1;; ++stop) {
                SCOPED_TRACE(testing::Message() << (kind == TCommitKind::Replace ? "replace" : "rename")
                                                << (links ? ", links" : ", no links") << ", stop " << stop);
                auto renames = prepare(kind);
                StopCommitAt(stop, links);
                TCommitError error;
                const TCommitResult result = CommitRenames(record(), table(), kind, renames, error);
                if (result == TCommitResult::Done) {
                    SetCommitFaultHook({});
                    EXPECT_EQ(snapshot(), newSet(kind));
                    break;
                }
                ASSERT_EQ(result, TCommitResult::Stopped);
                ++stopsSeen;
                ASSERT_TRUE(QFileInfo::exists(record()));
                const Snapshot killed = snapshot();

                // A source still to move, cut short (the first such): the commit is undone.
                QString cut;
                for (const TCommitRename& r : renames) {
                    if (cut.isEmpty() && QFileInfo::exists(r.Source))
                        cut = r.Source;
                }
                for (const bool cutShort : {false, true}) {
                    if (cutShort && cut.isEmpty())
                        continue;
                    SCOPED_TRACE(cutShort ? "a source cut short" : "as the kill left it");
                    Snapshot expected = cutShort ? earlierSet() : newSet(kind);
                    // A file of its own keeps what was done to it.
                    if (cutShort && kind == TCommitKind::Rename)
                        expected[QFileInfo(cut).fileName()].chop(1);
                    for (int recoveryStop = 1;; ++recoveryStop) {
                        SCOPED_TRACE(testing::Message() << "recovery stop " << recoveryStop);
                        restore(killed);
                        if (cutShort) {
                            QFile f(cut);
                            ASSERT_TRUE(f.resize(f.size() - 1));
                        }
                        StopCommitAt(recoveryStop, links);
                        TRecovery first = RecoverCommit(record(), table(), error);
                        SetCommitFaultHook({});
                        const TRecovery second = RecoverCommit(record(), table(), error);
                        if (first != TRecovery::Stopped) {
                            EXPECT_EQ(first, cutShort ? TRecovery::Undone : TRecovery::Completed);
                            EXPECT_EQ(second, TRecovery::None);
                        } else {
                            EXPECT_TRUE(second == TRecovery::Completed || second == TRecovery::Undone)
                                << int(second);
                        }
                        EXPECT_EQ(snapshot(), expected);
                        if (first != TRecovery::Stopped)
                            break;
                    }
                }
            }
            // The record, then per file a backup (where there is a target) and the rename,
            // then the backups' removal.
            const int expectedStops = kind == TCommitKind::Replace ? 1 + 2 + 3 + 2 : 1 + 2;
            EXPECT_EQ(stopsSeen, expectedStops);
        }
    }
}

// A rename that fails after others were done puts every target back (a new one goes) and
// leaves the sources where they were; the reason is the system's or the caller's refusal.
TEST_F(FileCommitTest, AFailedRenameUndoesTheRenamesBeforeIt) {
    HookReset reset;
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "no links");
        // The third target ("s.C", new) is refused, after "s.A" and "s.B" were replaced.
        auto renames = prepare(TCommitKind::Replace);
        const Snapshot before = snapshot();
        SetCommitFaultHook([links](TCommitStage Stage, const QString&) { return Stage != TCommitStage::Link || links; });
        TCommitError error;
        EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error,
                                [](const QString& Target) { return !Target.endsWith(QStringLiteral(".C")); }),
                  TCommitResult::Failed);
        EXPECT_EQ(error.File, path(QStringLiteral("s.C")));
        EXPECT_EQ(error.Reason, QStringLiteral("refused"));
        EXPECT_EQ(snapshot(), before);

        // A source that is not there: the system's reason.
        QFile::remove(renames[1].Source);
        const Snapshot without = snapshot();
        EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error),
                  TCommitResult::Failed);
        EXPECT_EQ(error.File, path(QStringLiteral("s.B")));
        EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
        EXPECT_EQ(snapshot(), without);
    }
}

// A move to a free number never goes over a file that appears at that number after it was
// chosen: the commit fails, the file there keeps its content and the moved files go back.
TEST_F(FileCommitTest, AMoveToAFreeNumberNeverGoesOverAFileThatAppearedThere) {
    HookReset reset;
    auto renames = prepare(TCommitKind::Rename);
    const Snapshot before = snapshot();
    const QString late = renames[1].Target;
    TCommitError error;
    EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Rename, renames, error,
                            [&late](const QString& Target) {
                                if (Target == late)
                                    WriteFileBytes(late, "another run's file");
                                return true;
                            }),
              TCommitResult::Failed);
    EXPECT_EQ(error.File, late);
    EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(EEXIST)));
    Snapshot expected = before;
    expected[QFileInfo(late).fileName()] = "another run's file";
    EXPECT_EQ(snapshot(), expected);
}

// A target that is no regular file (a link to a file elsewhere, a FIFO) cannot be described in
// the record, so a backup of it could never be proved: the commit fails before anything
// changed, naming the target, and nothing waits on the FIFO or follows the link.
TEST_F(FileCommitTest, ATargetThatIsNoRegularFileFailsTheCommitBeforeAnyChange) {
    const QString outside = path(QStringLiteral("outside.txt"));
    const QString target = path(QStringLiteral("s.B"));
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link to a file elsewhere");
        const auto renames = prepare(TCommitKind::Replace);
        WriteFileBytes(outside, "outside");
        ASSERT_TRUE(QFile::remove(target));
        if (fifo)
            ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0) << std::strerror(errno);
        else
            ASSERT_TRUE(QFile::link(outside, target));
        const auto names = [this] {
            return QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        };
        const QStringList before = names();

        TCommitError error;
        EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error),
                  TCommitResult::Failed);
        EXPECT_EQ(error.File, target);
        EXPECT_EQ(error.Reason, QStringLiteral("it is not a regular file"));
        EXPECT_EQ(names(), before);
        EXPECT_EQ(ReadFileBytes(path(QStringLiteral("s.A"))), QByteArray("earlier A"));
        EXPECT_EQ(ReadFileBytes(outside), QByteArray("outside"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
}

// A record is written to a temporary and renamed into place: a kill while writing it leaves
// only that temporary, which goes with nothing else changed. A record cut short (or one of an
// older kind, without checksum) is damaged: it is kept with everything it names, and says so.
TEST_F(FileCommitTest, ARecordKilledWhileWrittenIsDroppedAndADamagedOneKept) {
    auto renames = prepare(TCommitKind::Replace);
    const Snapshot before = snapshot();
    WriteFileBytes(path(QStringLiteral("s.~commit.~tmpAb12Cd")), "commit record 3\nkind replace\n");
    TCommitError error;
    EXPECT_EQ(RecoverCommit(record(), table(), error), TRecovery::None);
    EXPECT_EQ(snapshot(), before);

    for (const QByteArray& damaged : {QByteArray("commit record 1\nkind replace\n"),
                                      QByteArray("commit record 7\nkind replace\nend\n")}) {
        WriteFileBytes(record(), damaged);
        EXPECT_EQ(RecoverCommit(record(), table(), error), TRecovery::Refused);
        EXPECT_EQ(error.File, record());
        EXPECT_EQ(error.Reason, QStringLiteral("it is damaged"));
        Snapshot kept = before;
        kept[QStringLiteral("s.~commit")] = damaged;
        EXPECT_EQ(snapshot(), kept);
        // Nor does a commit go ahead over it.
        EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error),
                  TCommitResult::Failed);
        EXPECT_TRUE(error.Refused);
        EXPECT_EQ(snapshot(), kept);
    }
}

// The record of a commit is input: one that is damaged, names anything but the files its
// measurement's commits write (by their table) with their own temporary and backup names, is no
// regular file, or whose files do not prove that its steps cost no earlier file (a rename still
// to do over a file without that file's whole backup in place, a backup that is not the one the
// commit made) is not followed, and nothing inside or outside the folder changes. So is one that
// proves itself but changes a file no commit writes so. The box says what to do.
TEST_F(FileCommitTest, AHostileOrDamagedRecordChangesNothing) {
    HookReset reset;
    // The commits of a measurement: its outputs replaced beside it and its sound files in
    // "1234/SSD", its raw file and report moved to a free "<n>#" name.
    const TCommitTable measurement{
        {TCommitKind::Replace, {}, {}, {"DAT", "DAC", "DAB", "CIT"}},
        {TCommitKind::Replace, QStringLiteral("1234/SSD"), QStringLiteral("x?[0-9]+_"), {"SSD", "SSC"}},
        {TCommitKind::Replace,
         QStringLiteral("1234/SSD"),
         QStringLiteral("x?[0-9]+_[0-9]+_[0-9]+_"),
         {"SFS"}},
        {TCommitKind::Rename, {}, QStringLiteral("#"), {"DAD", "MIT"}, 9999},
    };
    // <dir>/victim.txt and <dir>/outside/victim.txt outside; the measurement 1M1234 in <dir>/m,
    // its earlier retrieval's raw file under number 1, and hard links to the outside file with
    // the names of that raw file's and of the .DAC's backup. Whole copies of the raw file, the
    // kept one, the connect image and a sound file in the sequence's archive folder at their
    // backup names, with a new file at each one's temporary name (and at one for a second
    // numbered copy): what a record replacing them would need to prove itself.
    const QString m = path(QStringLiteral("m"));
    ASSERT_TRUE(QDir().mkpath(m + QStringLiteral("/1/SSD")) &&
                QDir().mkpath(path(QStringLiteral("outside"))));
    WriteFileBytes(path(QStringLiteral("victim.txt")), "victim one");
    WriteFileBytes(path(QStringLiteral("outside/victim.txt")), "victim two");
    const std::map<QString, QByteArray> files{
        {QStringLiteral("1M1234.DAT"), "data file"},
        {QStringLiteral("1M1234.DAC"), "conductivity"},
        {QStringLiteral("1M1234.DAD"), "raw data"},
        {QStringLiteral("1M1234.MIT"), "report"},
        {QStringLiteral("1M1234.MID"), "image"},
        {QStringLiteral("1#1M1234.DAD"), "kept raw file"},
        {QStringLiteral("1M1234.DAT.~tmpAAAAAA"), "new data"},
        {QStringLiteral("1M1234.DAT.~bakBBBBBB"), "earlier data"},
        {QStringLiteral("2M1234.DAT"), "another measurement"},
        {QStringLiteral("1M1234.DAD.~tmpAAAAAA"), "new raw!"},
        {QStringLiteral("1M1234.DAD.~bakEEEEEE"), "raw data"},
        {QStringLiteral("1#1M1234.DAD.~tmpAAAAAA"), "new raw!"},
        {QStringLiteral("1#1M1234.DAD.~bakEEEEEE"), "kept raw file"},
        {QStringLiteral("2#1M1234.DAD.~tmpAAAAAA"), "new raw!"},
        {QStringLiteral("1M1234.MID.~tmpAAAAAA"), "new image"},
        {QStringLiteral("1M1234.MID.~bakEEEEEE"), "image"},
        {QStringLiteral("1/SSD/x1_1M1234.SSD"), "archived sound"},
        {QStringLiteral("1/SSD/x1_1M1234.SSD.~tmpAAAAAA"), "new sound"},
        {QStringLiteral("1/SSD/x1_1M1234.SSD.~bakEEEEEE"), "archived sound"},
    };
    for (const auto& [name, bytes] : files)
        WriteFileBytes(m + u'/' + name, bytes);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/victim.txt")), m + QStringLiteral("/1M1234.DAB")));
    for (const char* backup : {"/1#1M1234.DAD.~bakCCCCCC", "/1M1234.DAC.~bakCCCCCC"}) {
        ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("outside/victim.txt"))).constData(),
                         QFile::encodeName(m + QLatin1String(backup)).constData()),
                  0)
            << std::strerror(errno);
    }
    const QString rec = m + QStringLiteral("/1M1234.~commit");
    // A record as the commit writes it: the checksum is SHA-256 of every byte before its line.
    const auto sha256 = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    const auto sealed = [&sha256](const QByteArray& Body) {
        return Body + "checksum " + sha256(Body) + '\n';
    };
    // A line written without the new file's SHA-256 gets that of the file at its source name
    // (of nothing where there is none): what the commit would have found there.
    const auto withNewHash = [&sha256, &files](const QByteArray& Lines) {
        QByteArray out;
        for (const QByteArray& line : Lines.split('\n')) {
            if (line.isEmpty())
                continue;
            QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 6) {
                const auto source = files.find(QString::fromUtf8(fields[0]));
                fields.insert(4, sha256(source == files.end() ? QByteArray() : source->second));
            }
            out += fields.join('\t') + '\n';
        }
        return out;
    };
    const auto replace = [&sealed, &withNewHash](const QByteArray& Lines) {
        return sealed("commit record 4\nkind replace\n" + withNewHash(Lines) + "end\n");
    };
    const auto rename = [&sealed, &withNewHash](const QByteArray& Lines) {
        return sealed("commit record 4\nkind rename\n" + withNewHash(Lines) + "end\n");
    };
    // A line's last two fields: the earlier target kept as the backup, by its size and SHA-256.
    const auto earlier = [&sha256](const QByteArray& Bytes) {
        return '\t' + QByteArray::number(Bytes.size()) + '\t' + sha256(Bytes);
    };
    // 8: the size of "new data" (and of "raw data").
    const QByteArray sound =
        "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8" + earlier("earlier data") + '\n';
    QByteArray damagedByte = replace(sound);
    damagedByte[damagedByte.indexOf("\t1M1234.DAT\t") + 1] = '2'; // "2M1234.DAT", checksum as it was

    const QString foreign = QStringLiteral("it names a file that is not one of the measurement's");
    const QString special = QStringLiteral("a file it names is not a regular file");
    const QString damaged = QStringLiteral("it is damaged");
    const QString unbacked = QStringLiteral("it would replace a file that has no whole backup");
    const QString notItsBackup = QStringLiteral("a backup it names is not the one its commit made");
    const QString unwritten =
        QStringLiteral("it would change a file that no commit of the measurement writes");
    const QString notOwn = QStringLiteral("a file it names is not the one its commit made");
    const QString apart = QStringLiteral("it would move a file without the files that go with it");
    const QString notFirst = QStringLiteral("it would move files to a number that is not the first free one");
    // The new file, by its size and SHA-256, on a line of the record.
    const auto made = [&sha256](const QByteArray& Bytes, qint64 Size = -1) {
        return QByteArray::number(Size < 0 ? Bytes.size() : Size) + '\t' + sha256(Bytes);
    };
    struct Case {
        const char* Name;
        QByteArray Text;
        QString Reason;
        // What a row finds beside the files above: files put there, files gone.
        std::map<QString, QByteArray> Put = {};
        QStringList Gone = {};
    };
    const std::vector<Case> cases{
        {"a source outside the folder", replace("../../outside/victim.txt\t1M1234.ZZZ\t\t999\t\t\n"),
         foreign},
        {"a target outside the folder", replace("1M1234.DAT.~tmpAAAAAA\t../victim.txt\t\t8\t\t\n"), foreign},
        {"an absolute name",
         replace(QUrl::toPercentEncoding(path(QStringLiteral("outside/victim.txt")), "/") +
                 "\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t10" + earlier("earlier data") + '\n'),
         foreign},
        {"a percent-encoded separator", replace("1M1234.DAT.~tmpAAAAAA\t..%2Fvictim.txt\t\t8\t\t\n"),
         foreign},
        {"percent-encoded dots", replace("%2E%2E/outside/victim.txt\t1M1234.DAT\t\t10\t\t\n"), foreign},
        {"a damaged byte", damagedByte, damaged},
        {"a damaged byte, sealed again",
         replace("1M1234.DAT.~tmpAAAAAA\t2M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8" + earlier("earlier data") +
                 '\n'),
         foreign},
        {"another measurement's target", replace("2M1234.DAT.~tmpAAAAAA\t2M1234.DAT\t\t8\t\t\n"), foreign},
        {"the data file as a temporary", replace("1M1234.DAT\t1M1234.DAC\t\t1\t\t\n"), foreign},
        {"a target as its own backup",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT\t8" + earlier("data file") + '\n'), foreign},
        {"another measurement's file as the source", replace("2M1234.DAT\t1M1234.DAT\t\t19\t\t\n"), foreign},
        {"a name twice", replace(sound + sound), foreign},
        {"the record itself", replace("1M1234.~commit\t1M1234.DAT\t\t8\t\t\n"), foreign},
        {"a numbered copy of another file", rename("1M1234.DAT\t1%231M1234.DAD\t\t9\t\t\n"), foreign},
        {"a link out of the folder as the target", replace("1M1234.DAB.~tmpAAAAAA\t1M1234.DAB\t\t8\t\t\n"),
         special},
        {"a size that is no number",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t-8" + earlier("earlier data") +
                 '\n'),
         damaged},
        {"a backup without its earlier target",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8\t\t\n"), damaged},
        {"an earlier target without a backup",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t\t8" + earlier("data file") + '\n'), damaged},
        {"no checksum", "commit record 4\nkind replace\n" + withNewHash(sound) + "end\n", damaged},
        {"cut short", replace(sound).chopped(5), damaged},
        {"an older record", "commit record 1\nkind replace\n" + sound + "end\n", damaged},
        // The kind before, sealed, which did not say what each backup keeps.
        {"a record of the kind before",
         sealed("commit record 2\nkind replace\n"
                "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8\nend\n"),
         damaged},
        // The kind before that said nothing of the new files.
        {"a record without the new files' content",
         sealed("commit record 3\nkind replace\n" + sound + "end\n"), damaged},
        {"too large", replace(QByteArray(1 << 20, 'x') + '\n'), QStringLiteral("it is too large")},
        // The raw file moved over the earlier retrieval's, which has no backup: not named, or
        // named (even described as it is) but not there.
        {"a file moved over an earlier file without a backup",
         rename("1M1234.DAD\t1%231M1234.DAD\t\t8\t\t\n"), unbacked},
        // A move goes only where there is no file: one with a backup is none of the commits'.
        {"a file moved over an earlier file whose backup is not there",
         rename("1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakDDDDDD\t8" + earlier("kept raw file") + '\n'),
         unwritten},
        {"a new file over an earlier file without a backup",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t\t8\t\t\n"), unbacked},
        {"a new file over a file that is not the earlier one, whose backup is not there",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakDDDDDD\t8" + earlier("other data") +
                 '\n'),
         unbacked},
        // "earlier data" in the backup, "data file" in the target.
        {"a new file over a file that is not the one its backup keeps",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8" + earlier("earlier data") +
                 '\n'),
         unbacked},
        {"a backup that is not the earlier target",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t8" + earlier("data file") + '\n'),
         notItsBackup},
        // The raw file's size lies (9 for 8), so the move would be undone: its "backup", a second
        // name of the outside file, would take the earlier raw file's name.
        {"a backup that is a file outside, described as it is",
         rename("1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakCCCCCC\t9" + earlier("victim two") + '\n'),
         unwritten},
        {"a backup that is a file outside, described as the earlier one",
         rename("1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakCCCCCC\t9" + earlier("kept raw file") + '\n'),
         unwritten},
        // The same in a Replace of the .DAC, whose new file is not there: the undo would put the
        // "backup" in the .DAC's place.
        {"a replaced file's backup that is a file outside, described as it is",
         replace("1M1234.DAC.~tmpAAAAAA\t1M1234.DAC\t1M1234.DAC.~bakCCCCCC\t9" + earlier("victim two") +
                 '\n'),
         notItsBackup},
        {"a replaced file's backup that is a file outside, described as the earlier one",
         replace("1M1234.DAC.~tmpAAAAAA\t1M1234.DAC\t1M1234.DAC.~bakCCCCCC\t9" + earlier("conductivity") +
                 '\n'),
         notItsBackup},
        // Sealed, with the true size and SHA-256 of the earlier file and a whole copy at its
        // backup name: each proves itself, but no commit of the measurement writes so.
        {"a new file over the kept raw file",
         replace("1%231M1234.DAD.~tmpAAAAAA\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE\t8" +
                 earlier("kept raw file") + '\n'),
         unwritten},
        {"a new numbered copy of the raw file",
         replace("2%231M1234.DAD.~tmpAAAAAA\t2%231M1234.DAD\t\t8\t\t\n"), unwritten},
        {"a new file over the raw file",
         replace("1M1234.DAD.~tmpAAAAAA\t1M1234.DAD\t1M1234.DAD.~bakEEEEEE\t8" + earlier("raw data") + '\n'),
         unwritten},
        {"a new file over the connect image",
         replace("1M1234.MID.~tmpAAAAAA\t1M1234.MID\t1M1234.MID.~bakEEEEEE\t9" + earlier("image") + '\n'),
         unwritten},
        {"a new sound file over one in the archive folder",
         replace("1/SSD/x1_1M1234.SSD.~tmpAAAAAA\t1/SSD/x1_1M1234.SSD\t1/SSD/x1_1M1234.SSD.~bakEEEEEE\t9" +
                 earlier("archived sound") + '\n'),
         unwritten},
        {"the raw file moved over the kept one, a whole copy at its backup name",
         rename("1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE\t8" + earlier("kept raw file") + '\n'),
         unwritten},
        {"a numbered move of a data file", rename("1M1234.DAT\t1%231M1234.DAT\t\t9\t\t\n"), unwritten},
        {"the report moved without the raw file", rename("1M1234.MIT\t2%231M1234.MIT\t\t6\t\t\n"), unwritten},
        {"the raw file and its report moved to two numbers",
         rename("1M1234.DAD\t2%231M1234.DAD\t\t8\t\t\n1M1234.MIT\t3%231M1234.MIT\t\t6\t\t\n"), unwritten},
        // Moves that prove each file but not the set: the program's own move takes the report
        // along when there is one, to the first number free for both names.
        {"the raw file moved alone while its report is there",
         rename("1M1234.DAD\t9999%231M1234.DAD\t\t" + made("raw data") + "\t\t\n"), apart,
         {{QStringLiteral("9999#1M1234.DAD"), "raw data"}}, {QStringLiteral("1M1234.DAD")}},
        {"the raw file and its report moved past a free number",
         rename("1M1234.DAD\t3%231M1234.DAD\t\t" + made("raw data") + "\t\t\n1M1234.MIT\t3%231M1234.MIT\t\t" +
                made("report") + "\t\t\n"),
         notFirst, {{QStringLiteral("3#1M1234.DAD"), "raw data"}}, {QStringLiteral("1M1234.DAD")}},
        {"the raw file moved alone to a number where another report is",
         rename("1M1234.DAD\t2%231M1234.DAD\t\t" + made("raw data") + "\t\t\n"), notFirst,
         {{QStringLiteral("2#1M1234.DAD"), "raw data"}, {QStringLiteral("2#1M1234.MIT"), "another report"}},
         {QStringLiteral("1M1234.DAD"), QStringLiteral("1M1234.MIT")}},
        // "Done": the raw file is gone and an older file of its size is at the number.
        {"a move done to a number where an older file is",
         rename("1M1234.DAD\t2%231M1234.DAD\t\t" + made("raw data") + "\t\t\n1M1234.MIT\t2%231M1234.MIT\t\t" +
                made("report") + "\t\t\n"),
         notOwn, {{QStringLiteral("2#1M1234.DAD"), "older!!!"}}, {QStringLiteral("1M1234.DAD")}},
        // The .DAT renamed into place, then another file put there: of another size (undoing
        // would take it away), of the new file's size (completing would drop the earlier file's
        // backup beside it).
        {"another file put at a renamed target",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t" + made("new data") +
                 earlier("earlier data") + '\n'),
         notOwn, {}, {QStringLiteral("1M1234.DAT.~tmpAAAAAA")}},
        {"another file of the new file's size put at a renamed target",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t" + made("new data") +
                 earlier("earlier data") + '\n'),
         notOwn, {{QStringLiteral("1M1234.DAT"), "other da"}}, {QStringLiteral("1M1234.DAT.~tmpAAAAAA")}},
        // A whole backup of other content, described truly, and a new size that is wrong: the
        // undo would put it in the .DAT's place and take the .DAT away.
        {"an undo over a backup planted with its true description",
         replace("1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakBBBBBB\t" + made("new data", 99) +
                 earlier("earlier data") + '\n'),
         notOwn, {}, {QStringLiteral("1M1234.DAT.~tmpAAAAAA")}},
    };
    const auto everything = [this] {
        Snapshot all;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            all[info.filePath()] = info.isSymLink() ? "<link>" + info.symLinkTarget().toUtf8()
                                   : info.isDir()   ? QByteArray("<dir>")
                                                    : ReadFileBytes(info.filePath());
        }
        return all;
    };
    for (const bool links : {true, false}) {
        SetCommitFaultHook(
            [links](TCommitStage Stage, const QString&) { return Stage != TCommitStage::Link || links; });
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (links ? ", links" : ", no links"));
            for (const auto& [name, bytes] : c.Put)
                WriteFileBytes(m + u'/' + name, bytes);
            for (const QString& name : c.Gone)
                ASSERT_TRUE(QFile::remove(m + u'/' + name));
            WriteFileBytes(rec, c.Text);
            const Snapshot before = everything();
            TCommitError error;
            EXPECT_EQ(RecoverCommit(rec, measurement, error), TRecovery::Refused);
            EXPECT_EQ(error.File, rec);
            EXPECT_EQ(error.Reason, c.Reason);
            EXPECT_TRUE(error.Refused);
            EXPECT_EQ(everything(), before);
            // A commit over it does nothing either.
            WriteFileBytes(m + QStringLiteral("/1M1234.DAC.~tmpCCCCCC"), "new conductivity");
            const Snapshot withTemporary = everything();
            EXPECT_EQ(CommitRenames(
                          rec, measurement, TCommitKind::Replace,
                          {{m + QStringLiteral("/1M1234.DAC.~tmpCCCCCC"), m + QStringLiteral("/1M1234.DAC")}},
                          error),
                      TCommitResult::Failed);
            EXPECT_TRUE(error.Refused);
            EXPECT_EQ(everything(), withTemporary);
            QFile::remove(m + QStringLiteral("/1M1234.DAC.~tmpCCCCCC"));
            for (const auto& [name, bytes] : c.Put) {
                const auto kept = files.find(name);
                if (kept == files.end())
                    QFile::remove(m + u'/' + name);
                else
                    WriteFileBytes(m + u'/' + name, kept->second);
            }
            for (const QString& name : c.Gone)
                WriteFileBytes(m + u'/' + name, files.at(name));
        }
    }

    // No regular file: neither opened nor changed, and nothing waits on it.
    QFile::remove(rec);
    ASSERT_EQ(mkfifo(QFile::encodeName(rec).constData(), 0600), 0) << std::strerror(errno);
    TCommitError error;
    EXPECT_EQ(RecoverCommit(rec, measurement, error), TRecovery::Refused);
    EXPECT_EQ(error.Reason, QStringLiteral("it is not a regular file"));
    QFile::remove(rec);
    ASSERT_TRUE(QDir().mkdir(rec));
    EXPECT_EQ(RecoverCommit(rec, measurement, error), TRecovery::Refused);
    EXPECT_EQ(error.Reason, QStringLiteral("it is not a regular file"));
    ASSERT_TRUE(QDir().rmdir(rec));
    WriteFileBytes(path(QStringLiteral("outside/1M1234.~commit")), replace(sound));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/1M1234.~commit")), rec));
    EXPECT_EQ(RecoverCommit(rec, measurement, error), TRecovery::Refused);
    EXPECT_EQ(error.Reason, QStringLiteral("it is not a regular file"));
    EXPECT_EQ(ReadFileBytes(m + QStringLiteral("/1M1234.DAT")), QByteArray("data file"));

    EXPECT_EQ(
        RefusedRecordText(rec, error),
        rec +
            QStringLiteral(" was not followed: it is not a regular file.\rNo data file of the measurement ") +
            m + QStringLiteral("/1M1234 was changed.\rTo go on, check the files of ") + m +
            QStringLiteral("/1M1234, then move ") + rec +
            QStringLiteral(" out of its folder and try again."));
}

// A commit makes only the renames its table holds, so that every record it leaves is one its
// recovery follows: a rename that fits no row fails the commit before anything changed, naming
// its target; a commit that fits, stopped once its record is written, is completed by the
// recovery. A Replace writes the outputs beside the measurement (in any case) and the sound
// files, of their shapes, in "1234/SSD"; a Rename moves the raw file, then its report, to one
// free number.
TEST_F(FileCommitTest, ACommitMakesOnlyTheRenamesItsTableHolds) {
    HookReset reset;
    const TCommitTable measurement{
        {TCommitKind::Replace, {}, {}, {"DAT", "CIT"}},
        {TCommitKind::Replace, QStringLiteral("1234/SSD"), QStringLiteral("x?[0-9]+_"), {"SSD", "SSC"}},
        {TCommitKind::Replace,
         QStringLiteral("1234/SSD"),
         QStringLiteral("x?[0-9]+_[0-9]+_[0-9]+_"),
         {"SFS"}},
        {TCommitKind::Rename, {}, QStringLiteral("#"), {"DAD", "MIT"}, 9999},
    };
    const QString m = path(QStringLiteral("m"));
    const QString rec = m + QStringLiteral("/1M1234.~commit");
    const std::map<QString, QByteArray> earlier{
        {QStringLiteral("1M1234.DAT"), "data"},   {QStringLiteral("1M1234.DAD"), "raw"},
        {QStringLiteral("1M1234.MIT"), "report"}, {QStringLiteral("1M1234.MID"), "image"},
        {QStringLiteral("1#1M1234.DAD"), "kept"}, {QStringLiteral("1234/SSD/3_1M1234.SSD"), "sound"},
    };
    const auto tree = [&m] { return FolderTree(m); };
    struct Case {
        const char* Name;
        TCommitKind Kind;
        // Replace: the targets, each given "new <target>"; Rename: source, target.
        std::vector<std::pair<QString, QString>> Renames;
        int Failing; // the rename that fits no row; -1: none
        QString Reason = QStringLiteral("it would change a file that no commit of the measurement writes");
    };
    const auto replace = [](const char* Name, std::initializer_list<const char*> Targets, int Failing) {
        Case c{Name, TCommitKind::Replace, {}, Failing};
        for (const char* t : Targets)
            c.Renames.push_back({QString(), QLatin1String(t)});
        return c;
    };
    const std::vector<Case> cases{
        replace("the outputs and sound files",
                {"1M1234.DAT", "1m1234.cit", "1234/SSD/3_1M1234.SSD", "1234/SSD/x3_1M1234.SSC",
                 "1234/SSD/3_2_3_1M1234.SFS"},
                -1),
        replace("the connect image", {"1M1234.DAT", "1M1234.MID"}, 1),
        replace("the raw file", {"1M1234.DAD"}, 0),
        replace("a numbered copy", {"1#1M1234.DAD"}, 0),
        replace("a sound file in another folder", {"1/SSD/3_1M1234.SSD"}, 0),
        replace("a sound file of another shape", {"1234/SSD/3_1M1234.SFS"}, 0),
        replace("a data file among the sound files", {"1234/SSD/1M1234.DAT"}, 0),
        {"the raw file and its report",
         TCommitKind::Rename,
         {{"1M1234.DAD", "2#1M1234.DAD"}, {"1M1234.MIT", "2#1M1234.MIT"}},
         -1},
        {"the raw file without its report",
         TCommitKind::Rename,
         {{"1M1234.DAD", "2#1M1234.DAD"}},
         0,
         QStringLiteral("it would move a file without the files that go with it")},
        {"past the first free number",
         TCommitKind::Rename,
         {{"1M1234.DAD", "3#1M1234.DAD"}, {"1M1234.MIT", "3#1M1234.MIT"}},
         0,
         QStringLiteral("it would move files to a number that is not the first free one")},
        {"the report alone", TCommitKind::Rename, {{"1M1234.MIT", "4#1M1234.MIT"}}, 0},
        {"the report first",
         TCommitKind::Rename,
         {{"1M1234.MIT", "4#1M1234.MIT"}, {"1M1234.DAD", "4#1M1234.DAD"}},
         0},
        {"to two numbers",
         TCommitKind::Rename,
         {{"1M1234.DAD", "4#1M1234.DAD"}, {"1M1234.MIT", "5#1M1234.MIT"}},
         1},
        {"over a kept raw file", TCommitKind::Rename, {{"1M1234.DAD", "1#1M1234.DAD"}}, 0},
        {"a data file", TCommitKind::Rename, {{"1M1234.DAT", "4#1M1234.DAT"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(m).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m + QStringLiteral("/1234/SSD")) &&
                    QDir().mkpath(m + QStringLiteral("/1/SSD")));
        for (const auto& [name, bytes] : earlier)
            WriteFileBytes(m + u'/' + name, bytes);
        std::vector<TCommitRename> renames;
        Snapshot committed = tree();
        for (const auto& [source, target] : c.Renames) {
            if (c.Kind == TCommitKind::Rename) {
                renames.push_back({m + u'/' + source, m + u'/' + target});
                committed[target] = committed.at(source);
                committed.erase(source);
                continue;
            }
            const QString temporary = CreateTemporaryBeside(m + u'/' + target).path();
            ASSERT_FALSE(temporary.isEmpty());
            WriteFileBytes(temporary, "new " + target.toUtf8());
            renames.push_back({temporary, m + u'/' + target});
            committed[target] = "new " + target.toUtf8();
        }
        const Snapshot before = tree();
        StopCommitAt(1, true);
        TCommitError error;
        const TCommitResult result = CommitRenames(rec, measurement, c.Kind, renames, error);
        SetCommitFaultHook({});
        if (c.Failing >= 0) {
            EXPECT_EQ(result, TCommitResult::Failed);
            EXPECT_EQ(error.File, renames[std::size_t(c.Failing)].Target);
            EXPECT_EQ(error.Reason, c.Reason);
            EXPECT_EQ(tree(), before);
            continue;
        }
        ASSERT_EQ(result, TCommitResult::Stopped);
        EXPECT_EQ(RecoverCommit(rec, measurement, error), TRecovery::Completed) << error.Reason.toStdString();
        EXPECT_EQ(tree(), committed);
    }
}

// A record whose names are sound but whose sizes lie is followed, and its undoing never takes
// the only copy of a file: a new file in place stays (nothing else holds its content), a
// target whose backup is gone stays.
TEST_F(FileCommitTest, ARecordWhoseSizesLieCostsNoFileItsOnlyCopy) {
    HookReset reset;
    // "s.A" was renamed into place (no earlier one, so no backup); "s.B"'s new file waits, but is
    // not the size the record says (5 bytes, "new B", against 6): the commit cannot complete.
    // "s.C" is in place, its backup named but gone.
    restore({{QStringLiteral("s.A"), "new A"},
             {QStringLiteral("s.B"), "earlier B"},
             {QStringLiteral("s.B.~tmpBBBBBB"), "new B"},
             {QStringLiteral("s.B.~bakBBBBBB"), "earlier B"},
             {QStringLiteral("s.C"), "new C"}});
    // A line whose backup keeps "earlier B" (9 bytes), or an "earlier C" (9) that is gone.
    const auto sha256 = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    const auto kept = [&sha256](const QByteArray& Line, const QByteArray& Earlier) {
        return Line + "\t9\t" + sha256(Earlier) + '\n';
    };
    const QByteArray body = "commit record 4\nkind replace\ns.A.~tmpAAAAAA\ts.A\t\t5\t" + sha256("new A") + "\t\t\n" +
                            kept("s.B.~tmpBBBBBB\ts.B\ts.B.~bakBBBBBB\t6\t" + sha256("new B!"), "earlier B") +
                            kept("s.C.~tmpCCCCCC\ts.C\ts.C.~bakCCCCCC\t5\t" + sha256("new C"), "earlier C") + "end\n";
    WriteFileBytes(record(), body + "checksum " +
                                 QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n');
    TCommitError error;
    EXPECT_EQ(RecoverCommit(record(), table(), error), TRecovery::Undone);
    EXPECT_EQ(snapshot(), (Snapshot{{QStringLiteral("s.A"), "new A"},
                                    {QStringLiteral("s.B"), "earlier B"},
                                    {QStringLiteral("s.C"), "new C"}}));
}

// Undoing takes away the commit's new file at a temporary's name, and anything else there only
// as a sweep would: a second name of another file stays.
TEST_F(FileCommitTest, AnUndoRemovesNoSecondNameOfAnotherFile) {
    restore({{QStringLiteral("s.B"), "earlier B"},
             {QStringLiteral("s.B.~bakBBBBBB"), "earlier B"},
             {QStringLiteral("theirs.txt"), "their own file"}});
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("theirs.txt"))).constData(),
                     QFile::encodeName(path(QStringLiteral("s.B.~tmpBBBBBB"))).constData()),
              0)
        << std::strerror(errno);
    const auto sha256 = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    // The new file "new B" never came whole: the commit is undone.
    const QByteArray body = "commit record 4\nkind replace\ns.B.~tmpBBBBBB\ts.B\ts.B.~bakBBBBBB\t5\t" +
                            sha256("new B") + "\t9\t" + sha256("earlier B") + "\nend\n";
    WriteFileBytes(record(), body + "checksum " + sha256(body) + '\n');
    TCommitError error;
    EXPECT_EQ(RecoverCommit(record(), table(), error), TRecovery::Undone);
    EXPECT_EQ(snapshot(), (Snapshot{{QStringLiteral("s.B"), "earlier B"},
                                    {QStringLiteral("s.B.~tmpBBBBBB"), "their own file"},
                                    {QStringLiteral("theirs.txt"), "their own file"}}));
}

// Every new file of a commit is on disk before the record that makes it final: the syncs come
// first, the record's own sync next, then its name. A sync that fails (but for a file system
// that cannot sync the file) fails the commit before anything changed, with the target's name
// and the system's reason.
TEST_F(FileCommitTest, NewFilesAreSyncedBeforeTheRecord) {
    HookReset reset;
    struct SyncReset {
        ~SyncReset() { SetSyncFaultHook({}); }
    } syncReset;
    auto renames = prepare(TCommitKind::Replace);
    const Snapshot before = snapshot();
    auto events = std::make_shared<QStringList>();
    SetCommitFaultHook([events](TCommitStage Stage, const QString& Path) {
        if (Stage == TCommitStage::Changed)
            *events << QStringLiteral("changed ") + QFileInfo(Path).fileName();
        return true;
    });
    const auto syncFailing = [events](const QString& Failing, int Errno) {
        SetSyncFaultHook([events, Failing, Errno](const QString& Path) {
            *events << QStringLiteral("sync ") + QFileInfo(Path).fileName();
            return Path == Failing ? Errno : 0;
        });
    };

    TCommitError error;
    syncFailing(renames[1].Source, EIO);
    EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error), TCommitResult::Failed);
    EXPECT_EQ(error.File, path(QStringLiteral("s.B")));
    EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(error.Errno, EIO);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(*events, QStringList({QStringLiteral("sync ") + QFileInfo(renames[0].Source).fileName(),
                                    QStringLiteral("sync ") + QFileInfo(renames[1].Source).fileName()}));

    // The record's own sync fails: no record, nothing renamed.
    events->clear();
    syncFailing(record(), ENOSPC);
    EXPECT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error), TCommitResult::Failed);
    EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(snapshot(), before);

    // A file system that cannot sync a file is no failure.
    events->clear();
    syncFailing(renames[2].Source, EINVAL);
    ASSERT_EQ(CommitRenames(record(), table(), TCommitKind::Replace, renames, error), TCommitResult::Done);
    EXPECT_EQ(snapshot(), newSet(TCommitKind::Replace));
    QStringList expected;
    for (const TCommitRename& r : renames)
        expected << QStringLiteral("sync ") + QFileInfo(r.Source).fileName();
    expected << QStringLiteral("sync s.~commit") << QStringLiteral("changed s.~commit");
    ASSERT_GE(events->size(), expected.size());
    EXPECT_EQ(events->mid(0, expected.size()), expected);
}

// An atomic save killed before its rename leaves only "<file>.~tmpXXXXXX" beside the earlier
// file, a name the clean-up of the file's set takes.
TEST_F(FileCommitTest, AnAtomicSaveKilledHalfWayLeavesATemporaryOfAKnownName) {
    const QString target = path(QStringLiteral("1M1234.MIT"));
    WriteFileBytes(target, "earlier report");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TAtomicFile f(target);
        if (f.open() && f.file().write("half a report") > 0)
            _exit(42);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    const Snapshot after = snapshot();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at(QStringLiteral("1M1234.MIT")), QByteArray("earlier report"));
    const QString temporary = std::prev(after.end())->first;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1M1234\\.MIT\\.~tmp[A-Za-z0-9]{6}$")).match(temporary).hasMatch())
        << temporary.toStdString();

    // The next save beside it, the first of this run in the folder, takes the killed one's
    // temporary away and replaces the file: nothing else stays.
    ASSERT_TRUE(WriteFileAtomically(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("new"), 3)));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
    EXPECT_EQ(snapshot().size(), 1u);
}

} // namespace
