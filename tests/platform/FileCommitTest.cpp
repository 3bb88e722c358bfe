// A set of files moved into place as one step: a kill after any change the commit makes (and
// again after any change its recovery makes) ends, once recovered, in the earlier set or the
// new one, byte for byte, with no record, temporary or backup left; a failed rename undoes
// the ones before it; an atomic save writes to a temporary whose name the clean-up knows.
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <span>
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
            const QString temporary = CreateTemporaryBeside(path(name));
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

    // Links as the file system allows them (or not); the Stop-th change stops, as a kill would.
    static void stopAt(int Stop, bool Links) {
        auto changes = std::make_shared<int>(0);
        SetCommitFaultHook([Stop, Links, changes](TCommitStage Stage, const QString&) {
            if (Stage == TCommitStage::Link)
                return Links;
            return ++*changes != Stop;
        });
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
                stopAt(stop, links);
                TCommitError error;
                const TCommitResult result = CommitRenames(record(), kind, renames, error);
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
                        stopAt(recoveryStop, links);
                        TRecovery first = RecoverCommit(record(), error);
                        SetCommitFaultHook({});
                        const TRecovery second = RecoverCommit(record(), error);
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
        EXPECT_EQ(CommitRenames(record(), TCommitKind::Replace, renames, error,
                                [](const QString& Target) { return !Target.endsWith(QStringLiteral(".C")); }),
                  TCommitResult::Failed);
        EXPECT_EQ(error.File, path(QStringLiteral("s.C")));
        EXPECT_EQ(error.Reason, QStringLiteral("refused"));
        EXPECT_EQ(snapshot(), before);

        // A source that is not there: the system's reason.
        QFile::remove(renames[1].Source);
        const Snapshot without = snapshot();
        EXPECT_EQ(CommitRenames(record(), TCommitKind::Replace, renames, error), TCommitResult::Failed);
        EXPECT_EQ(error.File, path(QStringLiteral("s.B")));
        EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
        EXPECT_EQ(snapshot(), without);
    }
}

// A record cut short while it was written was never acted on: it goes, nothing else changes.
// One that cannot be read is left with everything it names, and says so.
TEST_F(FileCommitTest, ARecordCutShortIsDroppedAndAnUnreadableOneKept) {
    auto renames = prepare(TCommitKind::Replace);
    const Snapshot before = snapshot();
    WriteFileBytes(record(), "commit record 1\nkind replace\n");
    TCommitError error;
    EXPECT_EQ(RecoverCommit(record(), error), TRecovery::None);
    EXPECT_EQ(snapshot(), before);

    WriteFileBytes(record(), "commit record 7\nkind replace\nend\n");
    EXPECT_EQ(RecoverCommit(record(), error), TRecovery::Failed);
    EXPECT_EQ(error.File, record());
    Snapshot kept = before;
    kept[QStringLiteral("s.~commit")] = "commit record 7\nkind replace\nend\n";
    EXPECT_EQ(snapshot(), kept);
    // Nor does a commit go ahead over it.
    EXPECT_EQ(CommitRenames(record(), TCommitKind::Replace, renames, error), TCommitResult::Failed);
    EXPECT_EQ(snapshot(), kept);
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

    // Committed, it replaces the file and nothing else stays.
    ASSERT_TRUE(WriteFileAtomically(target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("new"), 3)));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new"));
    EXPECT_EQ(snapshot().size(), 2u);
}

} // namespace
