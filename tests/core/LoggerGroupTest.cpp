// Recorder groups: the group file (built byte by byte here), members, listeners, member files
// and the lookup of a sequence's member.
#include "core/LoggerGroup.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/FileGroupListener.h"
#include "core/GlobalVariables.h"
#include "core/GroupUtils.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "support/FakeShell.h"
#include "support/HangGuard.h"
#include "support/PlantedKinds.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates the folder first.
void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    WriteFileBytes(path, bytes);
}

// --- Byte building ------------------------------------------------------------------------------

void put16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void putDouble(QByteArray& b, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    put32(b, static_cast<uint32_t>(bits));
    put32(b, static_cast<uint32_t>(bits >> 32));
}
double doubleAt(const QByteArray& b, int at) {
    uint64_t bits = 0;
    std::memcpy(&bits, b.constData() + at, 8);
    return std::bit_cast<double>(bits);
}

// Header: n, description, Created, Edition, RadioStartSet, RadioStart, MinutesIntervalOn,
// RadioCycleMinutes, RadioSlotCount = 27 + n bytes.
QByteArray header(const QByteArray& description, double created, uint8_t edition, uint8_t minutesOn = 0,
                  int32_t n = -2) {
    QByteArray b;
    put32(b, static_cast<uint32_t>(n == -2 ? description.size() : n));
    b.append(description);
    putDouble(b, created);
    b.append(static_cast<char>(edition));
    b.append('\x07');       // RadioStartSet, carried
    putDouble(b, 46000.25); // RadioStart, carried
    b.append(static_cast<char>(minutesOn));
    put16(b, 1);
    put16(b, 30);
    return b;
}

// One 128-byte member record; the owner bytes are 0 (as this program writes them).
QByteArray record(const QByteArray& alias, const QByteArray& description, uint8_t seq, uint16_t serial,
                  int32_t model, uint16_t index, uint8_t aliasLength = 0xFF) {
    QByteArray r;
    put32(r, 0);
    r.append(static_cast<char>(aliasLength == 0xFF ? alias.size() : aliasLength));
    r.append(alias.leftJustified(20, '\0', true));
    r.append(static_cast<char>(description.size()));
    r.append(description.leftJustified(50, '\0', true));
    r.append('\0');                                           // 76 flag
    r.append(static_cast<char>(seq));                         // 77
    put16(r, serial);                                         // 78
    put32(r, static_cast<uint32_t>(model));                   // 80
    put16(r, index);                                          // 84
    r.append("\x11\x22", 2);                                  // 86 carried
    putDouble(r, 46001.5);                                    // 88 StartTime
    putDouble(r, 0);                                          // 96 RetrieveTime
    putDouble(r, 46002.0);                                    // 104 SlotStart
    put16(r, 7);                                              // 112 MinutesShift
    put16(r, 3);                                              // 114 SecondsShift
    put16(r, 15);                                             // 116 RfInterval
    r.append("\x01\x01\x00\x01\x00\x00\x00\x00\x00\x09", 10); // 118 carried
    EXPECT_EQ(r.size(), 128);
    return r;
}

// Runs Work in a child process that is killed as it puts on disk the new bytes of the file at
// KilledAt: they are whole in its temporary, which is not yet renamed. False when the child did
// not get there.
bool RunKilledAtTheSyncOf(const QString& KilledAt, const std::function<void()>& Work) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        SetSyncFaultHook([KilledAt](const QString& Path) {
            if (Path == KilledAt)
                _exit(42);
            return 0;
        });
        try {
            Work();
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

class RecordingListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup&, uint8_t Event) override { events.emplace_back('G', Event); }
    void MemberChanged(TGroupMember&, uint8_t Event) override { events.emplace_back('M', Event); }
    std::vector<std::pair<char, int>> events;
};

class LoggerGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        TypeDataDir = dir.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(TypeDataDir));
        SetNowFunction([] { return EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0); });
        shell.files.MidFileName = dir.path() + "/data/none.MID";
        shell.Register();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        TLoggerGroup::SetCurrent(nullptr);
        ResetShellSeams();
        ResetMessagePresenter();
        ResetNowFunction();
        TypeDataDir.clear();
        StartBasePath.clear();
        AppPaths::reset();
    }
    QString groups() const { return dir.path() + "/Groups"; }
    // Every file and folder a hand-off or a settings save may change, by its path: the groups'
    // and the recorders' folders.
    std::map<QString, QByteArray> handedFiles() const {
        std::map<QString, QByteArray> files;
        for (const QString& folder : {groups(), TypeDataDir}) {
            for (const auto& [name, bytes] : FolderTree(folder))
                files[folder + "/" + name] = bytes;
        }
        return files;
    }
    void restoreHandedFiles(const std::map<QString, QByteArray>& Files) const {
        for (const QString& folder : {groups(), TypeDataDir})
            ASSERT_TRUE(QDir(folder).removeRecursively());
        for (const auto& [path, bytes] : Files) {
            if (bytes == "<dir>")
                ASSERT_TRUE(QDir().mkpath(path));
            else
                ASSERT_NO_FATAL_FAILURE(WriteFile(path, bytes));
        }
    }
    QString log() const { return QString::fromLatin1(ReadFileBytes(EventLog::LogFileName())); }
    void nameGroup(int seq, const QString& name) {
        IniFile ini(TCurrentLogger::MakeIniFileName(KvoBrivoNr, 123));
        ini.WriteString("Sequence" + QString::number(seq), "Group", name);
        ASSERT_TRUE(ini.UpdateFile());
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
};

} // namespace

// --- The file ---------------------------------------------------------------------------------

TEST_F(LoggerGroupTest, HandBuiltFileLoadsAndSavesByteIdentical) {
    // 27 + 4 header bytes, two records of 128: 287 bytes.
    QByteArray file = header("Reef", 46000.5, 3, 1);
    file += record("North buoy", "Deep", 4, 123, KvoBrivoNr, 0);
    file += record("South", "", 5, 65535, KvoTarvoRFNr, 1);
    ASSERT_EQ(file.size(), 287);
    ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Reef.GRP", file));

    auto g = TLoggerGroup::Open(groups() + "/Reef.GRP", {}, false);
    EXPECT_EQ(g->Description, "Reef");
    EXPECT_EQ(g->Created, 46000.5);
    EXPECT_EQ(g->Edition, 3);
    EXPECT_EQ(g->MinutesIntervalOn, 1);
    EXPECT_EQ(g->RadioCycleMinutes, 1);
    EXPECT_EQ(g->RadioSlotCount, 30);
    ASSERT_EQ(g->Count(), 2);
    EXPECT_EQ(g->Capacity(), 256);
    const TGroupMember& m = *g->GetMember(1);
    EXPECT_EQ(m.Owner, g.get());
    EXPECT_EQ(m.Alias, "South");
    EXPECT_EQ(m.SequenceNr, 5);
    EXPECT_EQ(m.Serial, 65535);
    EXPECT_EQ(m.LoggerType, KvoTarvoRFNr);
    EXPECT_EQ(m.Index, 1);
    EXPECT_EQ(m.StartTime, 46001.5);
    EXPECT_EQ(m.SlotStart, 46002.0);
    EXPECT_EQ(m.MinutesShift, 7);
    EXPECT_EQ(m.SecondsShift, 3);
    EXPECT_EQ(m.RfInterval, 15);
    EXPECT_EQ(g->GetName(), "Reef");
    EXPECT_EQ(g->GetDataFolder(), groups() + "/Reef");

    // Reserved and unnamed bytes are carried; the owner bytes were 0 already.
    const auto saved = g->Serialize();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(saved.data()), static_cast<qsizetype>(saved.size())),
              file);
    g->SaveToFile();
    EXPECT_EQ(ReadFileBytes(groups() + "/Reef.GRP"), file);
}

// The group file's folder is taken as it is, one kept elsewhere through a link included; where
// there is none, what else is at its name is named in the error, and nothing is written where a
// link leads.
TEST_F(LoggerGroupTest, TheGroupsFolderIsMadeOnlyWhereNothingElseIsAtItsName) {
    const QString elsewhere = dir.path() + "/elsewhere";
    const QString nowhere = dir.path() + "/nowhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QByteArray at = QFile::encodeName(groups());
    const struct {
        const char* what;
        std::function<bool()> plant;
        QString reason; // empty: saved
    } cases[] = {
        {"nothing", [] { return true; }, ""},
        {"a link to a folder elsewhere",
         [&] { return ::symlink(QFile::encodeName(elsewhere).constData(), at.constData()) == 0; }, ""},
        {"a file", [&] { WriteFileBytes(groups(), "not a folder"); return true; }, "it is a file"},
        {"a link to nothing",
         [&] { return ::symlink(QFile::encodeName(nowhere).constData(), at.constData()) == 0; },
         "it is a symbolic link"},
        {"a FIFO", [&] { return ::mkfifo(at.constData(), 0600) == 0; }, "it is a FIFO (named pipe)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant());
        const auto group = std::make_shared<TLoggerGroup>(groups() + "/Reef.GRP", TGroupListeners{});
        group->Description = "Reef";
        const auto bytes = group->Serialize();
        const QByteArray expected(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        if (c.reason.isEmpty()) {
            EXPECT_NO_THROW(group->SaveToFile());
            EXPECT_EQ(ReadFileBytes(groups() + "/Reef.GRP"), expected);
        } else {
            try {
                group->SaveToFile();
                ADD_FAILURE() << "saved";
            } catch (const AppError& e) {
                EXPECT_EQ(e.text(), "Cannot create the folder " + groups() + ": " + c.reason);
            }
        }
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        if (QFileInfo(groups()).isSymLink() || !QFileInfo(groups()).isDir())
            ASSERT_TRUE(QFile::remove(groups()));
        else
            ASSERT_TRUE(QDir(groups()).removeRecursively());
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/Reef.GRP"));
}

TEST_F(LoggerGroupTest, NewGroupIsWrittenByTheFileListenerWithItsDatesAtOffsetFourWhenUndescribed) {
    auto g = TLoggerGroup::CreateNew("Trial", 2, true, {FileGroupListener}, "");
    EXPECT_EQ(CurrentGroup, g);
    EXPECT_EQ(g->GetFileName(), groups() + "/Trial.GRP");
    const QByteArray file = ReadFileBytes(groups() + "/Trial.GRP");
    ASSERT_EQ(file.size(), 27);
    EXPECT_EQ(file.left(4), QByteArray(4, '\0'));
    EXPECT_EQ(doubleAt(file, 4), EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0));
    EXPECT_EQ(file.mid(12),
              QByteArray("\x02\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 15)); // edition, 0, 8 x 0, 0, 1, 0

    // A description that begins with "Description: " is stored without it.
    g->SetDescription("Description: Fjord");
    EXPECT_EQ(g->Description, "Fjord");
    EXPECT_EQ(ReadFileBytes(groups() + "/Trial.GRP").mid(0, 9), QByteArray("\x05\0\0\0Fjord", 9));

    PGroupMember m = g->AddMember("an alias longer than twenty", QString(60, 'd'), KvoBrivoNr, 123, 9, 0);
    ASSERT_NE(m, nullptr);
    m->SetDescription("Description: moored at 40 m");
    EXPECT_EQ(m->Alias, "an alias longer than");
    EXPECT_EQ(m->Description, "moored at 40 m");
    auto again = TLoggerGroup::Open(g->GetFileName(), {}, false);
    EXPECT_EQ(again->Serialize(), g->Serialize());
}

TEST_F(LoggerGroupTest, CapacityDoublesWhenTheTwoHundredFiftySeventhMemberArrives) {
    TLoggerGroup g(groups() + "/Big.GRP", {});
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(g.AddMember("m", "", KvoBrivoNr, static_cast<uint16_t>(i), 1, 0), nullptr);
    EXPECT_EQ(g.Capacity(), 256);
    PGroupMember first = g.GetMember(0);
    PGroupMember last = g.AddMember("m", "", KvoBrivoNr, 999, 1, 0);
    EXPECT_EQ(g.Capacity(), 512);
    EXPECT_EQ(last->Index, 256);
    EXPECT_EQ(g.GetMember(0), first); // members keep their addresses
    EXPECT_EQ(g.GetMember(-1), nullptr);
    EXPECT_EQ(g.GetMember(257), nullptr);
    EXPECT_EQ(g.FindMember(1, 999, KvoBrivoNr), last);
    EXPECT_EQ(g.FindMember(1, 999, KvoTarvoNr), nullptr);
}

// Bad headers never read past the file; lengths from the file are bounded.
TEST_F(LoggerGroupTest, CorruptHeadersAreRefusedAndLengthsClamped) {
    const QByteArray valid = header("ab", 1.0, 2);
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"truncated header", valid.left(20)},
        {"empty file", QByteArray()},
        {"n = -1", header("ab", 1.0, 2, 0, -1)},
        {"n = 2^31 - 1", header("ab", 1.0, 2, 0, 0x7FFFFFFF)},
        {"n above size - 27", header("ab", 1.0, 2, 0, 3)},
        {"model outside the table", header("", 1.0, 2) + record("x", "", 1, 1, 36, 0)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Bad.GRP", c.bytes));
        try {
            TLoggerGroup::Open(groups() + "/Bad.GRP", {}, false);
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            EXPECT_EQ(e.text(), "Invalid or corrupt data file!");
        }
    }

    // n = size - 27 exactly: no members.
    ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Ok.GRP", valid));
    EXPECT_EQ(TLoggerGroup::Open(groups() + "/Ok.GRP", {}, false)->Count(), 0);

    // Length bytes 255 read 20 and 50 characters; a trailing partial record is ignored:
    // 27 + 0 + 2 x 128 + 50 bytes hold two members.
    QByteArray r = record(QByteArray(20, 'A'), QByteArray(50, 'D'), 1, 5, KvoBrivoNr, 0, 255);
    r[25] = '\xFF';
    QByteArray file = header("", 1.0, 2) + r + record("b", "", 2, 5, KvoBrivoNr, 1) + QByteArray(50, 'x');
    ASSERT_EQ(file.size(), 27 + 256 + 50);
    ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Long.GRP", file));
    auto g = TLoggerGroup::Open(groups() + "/Long.GRP", {}, false);
    ASSERT_EQ(g->Count(), 2);
    EXPECT_EQ(g->GetMember(0)->Alias, QString(20, 'A'));
    EXPECT_EQ(g->GetMember(0)->Description, QString(50, 'D'));
    EXPECT_EQ(g->GetMember(1)->Alias, "b");

    // A missing file is an empty group.
    EXPECT_EQ(TLoggerGroup::Open(groups() + "/None.GRP", {}, false)->Count(), 0);
}

// --- Listeners ---------------------------------------------------------------------------------

TEST_F(LoggerGroupTest, ListenersHearEveryChangeInOrder) {
    auto rec = std::make_shared<RecordingListener>();
    auto g = TLoggerGroup::CreateNew("Ev", 2, true, {rec, FileGroupListener}, "d");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    m->SetAlias("b");
    m->SetDescription("c");
    g->SetDescription("e");
    StoreMddInGroup(*m);
    StoreDabInGroup(*m);
    StoreDatInGroup(*m);
    TLoggerGroup::CloseCurrent();
    EXPECT_EQ(CurrentGroup, nullptr);
    const std::vector<std::pair<char, int>> want{{'G', 1}, {'M', 0}, {'M', 1}, {'M', 2}, {'G', 2}, {'M', 3},
                                                 {'M', 7}, {'M', 4}, {'M', 5}, {'M', 6}, {'G', 3}};
    EXPECT_EQ(rec->events, want);
    EXPECT_EQ(m->StartTime, EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0));
    EXPECT_EQ(m->RetrieveTime, m->StartTime);

    // Each change was saved: the file holds the last state.
    auto again = TLoggerGroup::Open(groups() + "/Ev.GRP", {rec}, true);
    EXPECT_EQ(rec->events.back(), std::make_pair('G', 0));
    EXPECT_EQ(again->GetMember(0)->Alias, "b");
    EXPECT_EQ(again->GetMember(0)->StartTime, m->StartTime);
}

TEST_F(LoggerGroupTest, OpeningDoesNotRewriteTheFile) {
    QByteArray file = header("x", 2.0, 2) + record("a", "", 1, 1, KvoBrivoNr, 0);
    file[31] = '\x5A'; // owner bytes of the record: rewritten as 0 by any save
    ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Keep.GRP", file));
    auto g = TLoggerGroup::Open(groups() + "/Keep.GRP", {FileGroupListener}, true);
    EXPECT_EQ(ReadFileBytes(groups() + "/Keep.GRP"), file);
    g->GetMember(0)->SetAlias("z");
    EXPECT_EQ(ReadFileBytes(groups() + "/Keep.GRP")[31], '\0');
}

// --- Member files -------------------------------------------------------------------------------

TEST_F(LoggerGroupTest, MemberFilesAreCopiedIntoTheDataFolder) {
    auto g = TLoggerGroup::CreateNew("Site", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    const QString base = g->GetDataFolder() + "/" + MakeSequenceFileName(4, KvoBrivoNr, 123);
    EXPECT_EQ(MakeSequenceFileName(4, KvoBrivoNr, 123),
              "4" + TCurrentLogger::MakeRecorderName(KvoBrivoNr, 123));
    EXPECT_EQ(m->MemberFileName(".DAT"), base + ".DAT");
    EXPECT_EQ(m->DatStatus(), "N/A");

    // Sources missing: nothing copied, no error.
    StartBasePath = dir.path() + "/data/4T";
    shell.files.MidFileName = dir.path() + "/data/4T.MID";
    StoreMddInGroup(*m);
    EXPECT_EQ(m->MddStatus(), "N/A");

    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.MDD", QByteArray("mdd")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.DAB", QByteArray("dab")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.DAT", QByteArray("dat 1")));
    StoreMddInGroup(*m);
    StoreDabInGroup(*m);
    StoreDatInGroup(*m);
    EXPECT_EQ(ReadFileBytes(base + ".MDD"), "mdd");
    EXPECT_EQ(ReadFileBytes(base + ".DAB"), "dab");
    EXPECT_EQ(ReadFileBytes(base + ".DAT"), "dat 1");
    EXPECT_EQ(m->DatStatus(), "OK");
    EXPECT_EQ(m->DabStatus(), "OK");
    EXPECT_EQ(m->MddStatus(), "OK");
    EXPECT_EQ(presenter->CallCount(), 0u);

    // A DAT already there: "No" keeps it, "Yes" replaces it; both are asked the same way.
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.DAT", QByteArray("dat 2")));
    presenter->Script({IDNO, IDYES});
    StoreDatInGroup(*m);
    EXPECT_EQ(ReadFileBytes(base + ".DAT"), "dat 1");
    StoreDatInGroup(*m);
    EXPECT_EQ(ReadFileBytes(base + ".DAT"), "dat 2");
    ASSERT_EQ(presenter->CallCount(), 2u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, "Override previous DAT file?");
    EXPECT_EQ(call.Text, "Use this conversion as this measurement DAT file");
    EXPECT_EQ(call.Flags & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
    EXPECT_FALSE(QFile::exists(base + ".DAT.part"));
}

TEST_F(LoggerGroupTest, FailedCopyRaisesAndKeepsTheEarlierFile) {
    auto g = TLoggerGroup::CreateNew("Full", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    ASSERT_NO_FATAL_FAILURE(WriteFile(m->MemberFileName(".DAB"), QByteArray("old")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.DAB", QByteArray(64 * 1024, 'n')));
    shell.files.MidFileName = dir.path() + "/data/4T.MID";
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        EXPECT_THROW(StoreDabInGroup(*m), AppError);
    }
    EXPECT_EQ(ReadFileBytes(m->MemberFileName(".DAB")), "old");
    EXPECT_FALSE(QFile::exists(m->MemberFileName(".DAB") + ".part"));
}

// A member's file that the step before refused (a link, a FIFO, a folder at its name) or did
// not write: nothing is handed to the group, whose earlier copy keeps its bytes; nothing waits,
// no box comes, no file outside is read into the group or written, and the log names the file
// and why.
TEST_F(LoggerGroupTest, AHandOffTakesOnlyARegularFileAndLogsWhyNot) {
    auto g = TLoggerGroup::CreateNew("Site", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    StartBasePath = dir.path() + "/data/4T";
    shell.files.MidFileName = dir.path() + "/data/4T.MID";
    presenter->DefaultAnswer = IDYES; // "Override previous DAT file?"
    const QString outside = dir.path() + "/outside";
    ASSERT_NO_FATAL_FAILURE(WriteFile(outside, "the file outside"));
    const struct {
        const char* ext;
        void (*store)(TGroupMember&);
    } stores[] = {{".MDD", StoreMddInGroup}, {".DAB", StoreDabInGroup}, {".DAT", [](TGroupMember& mm) { StoreDatInGroup(mm); }}};
    for (const auto& store : stores) {
        const QString source = dir.path() + "/data/4T" + store.ext;
        const QString copy = m->MemberFileName(store.ext);
        ASSERT_NO_FATAL_FAILURE(WriteFile(copy, QByteArray("earlier copy")));
        for (const TPlantedKind& c : PlantedKinds()) {
            SCOPED_TRACE(std::string(c.What) + " at " + source.toStdString());
            ASSERT_TRUE(c.Plant(source, outside));
            const std::size_t boxes = presenter->CallCount();
            {
                HangGuard guard("a hand-off from a FIFO");
                EXPECT_NO_THROW(store.store(*m));
            }
            EXPECT_EQ(ReadFileBytes(copy), "earlier copy");
            EXPECT_EQ(ReadFileBytes(outside), "the file outside");
            EXPECT_FALSE(QFileInfo::exists(outside + ".new"));
            for (std::size_t i = boxes; i < presenter->CallCount(); ++i)
                EXPECT_EQ(presenter->Calls()[i].Caption, "Override previous DAT file?");
            EXPECT_TRUE(log().contains("Not copied to " + copy + ": " + source + ": " + c.Why)) << log().toStdString();
            Unplant(source);
        }
        // Not written at all: the same.
        store.store(*m);
        EXPECT_EQ(ReadFileBytes(copy), "earlier copy");
        EXPECT_TRUE(log().contains("Not copied to " + copy + ": " + source + ": No such file or directory"))
            << log().toStdString();
    }
    EXPECT_EQ(QDir(g->GetDataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({QFileInfo(m->MemberFileName(".DAB")).fileName(), QFileInfo(m->MemberFileName(".DAT")).fileName(),
                           QFileInfo(m->MemberFileName(".MDD")).fileName()}));
}

// At the group's copy, or at the group's data folder, anything but a regular file (a folder of
// its own) is refused with its name: the copy goes nowhere else, nothing waits, and the file
// outside keeps its bytes.
TEST_F(LoggerGroupTest, AHandOffWritesOnlyARegularFileOfTheGroup) {
    auto g = TLoggerGroup::CreateNew("Site", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    shell.files.MidFileName = dir.path() + "/data/4T.MID";
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T.DAB", QByteArray("new dab")));
    const QString outside = dir.path() + "/outside";
    ASSERT_NO_FATAL_FAILURE(WriteFile(outside, "the file outside"));
    const QString elsewhere = dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString copy = m->MemberFileName(".DAB");
    const QString folder = g->GetDataFolder();
    // A link at the copy leads to the file outside, one at the data folder to a folder elsewhere.
    for (const auto& [at, target] : {std::pair{copy, outside}, std::pair{folder, elsewhere}}) {
        for (const TPlantedKind& c : PlantedKinds()) {
            if (at == folder && QByteArray(c.Why) == "it is a folder")
                continue; // the folder itself
            SCOPED_TRACE(std::string(c.What) + " at " + at.toStdString());
            ASSERT_TRUE(QDir().mkpath(folder));
            Unplant(at);
            ASSERT_TRUE(c.Plant(at, target));
            QString error;
            {
                HangGuard guard("a hand-off to a FIFO");
                try {
                    StoreDabInGroup(*m);
                } catch (const AppError& e) {
                    error = e.text();
                }
            }
            EXPECT_TRUE(error.contains(at + ": " + c.Why)) << error.toStdString();
            EXPECT_EQ(ReadFileBytes(outside), "the file outside");
            EXPECT_FALSE(QFileInfo::exists(target + ".new"));
            EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            Unplant(at);
        }
    }
}

// A hand-off killed before its rename leaves the temporary of a member's copy in the group's data
// folder, or of the group file in Groups; a save of a recorder's settings file leaves one in the
// recorder's folder. The next run's hand-off or save there takes it away, and every file is the
// one a hand-off that was not killed writes, byte for byte.
TEST_F(LoggerGroupTest, WhatAKilledHandOffOrSaveLeftGoesAtTheNextOne) {
    auto g = TLoggerGroup::CreateNew("Site", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("a", "", KvoBrivoNr, 123, 4, 0);
    StartBasePath = dir.path() + "/data/4T";
    shell.files.MidFileName = dir.path() + "/data/4T.MID";
    presenter->DefaultAnswer = IDYES; // "Override previous DAT file?"
    for (const char* ext : {".MDD", ".DAB", ".DAT"}) {
        ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/4T" + ext, QByteArray("new ") + ext));
        ASSERT_NO_FATAL_FAILURE(WriteFile(m->MemberFileName(ext), QByteArray("earlier ") + ext));
    }
    ASSERT_NO_FATAL_FAILURE(nameGroup(4, "Earlier"));
    const QString grp = groups() + "/Site.GRP";
    const QString ini = TCurrentLogger::MakeIniFileName(KvoBrivoNr, 123);
    const auto earlier = handedFiles();
    ASSERT_TRUE(earlier.count(grp) && earlier.count(ini));

    const struct {
        const char* what;
        std::function<void()> work;
        QString killedAt;
    } cases[] = {
        {"the start's hand-off, at its copy", [&] { StoreMddInGroup(*m); }, m->MemberFileName(".MDD")},
        {"the start's hand-off, at the group file", [&] { StoreMddInGroup(*m); }, grp},
        {"the retrieval's hand-off, at its copy", [&] { StoreDabInGroup(*m); }, m->MemberFileName(".DAB")},
        {"the retrieval's hand-off, at the group file", [&] { StoreDabInGroup(*m); }, grp},
        {"the conversion's hand-off, at its copy", [&] { StoreDatInGroup(*m); }, m->MemberFileName(".DAT")},
        {"the conversion's hand-off, at the group file", [&] { StoreDatInGroup(*m); }, grp},
        {"a member's new alias", [&] { m->SetAlias("renamed"); }, grp},
        {"the recorder's settings", [&] { nameGroup(4, "Site"); }, ini},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(restoreHandedFiles(earlier));
        c.work();
        const auto whole = handedFiles();
        ASSERT_NE(whole.at(c.killedAt), earlier.at(c.killedAt));

        ASSERT_NO_FATAL_FAILURE(restoreHandedFiles(earlier));
        ASSERT_TRUE(RunKilledAtTheSyncOf(c.killedAt, c.work));
        // What the kill left: the new file, whole, at a temporary's name beside it.
        QStringList left;
        for (const auto& [path, bytes] : handedFiles()) {
            if (!earlier.count(path)) {
                left << path;
                EXPECT_EQ(bytes, whole.at(c.killedAt)) << path.toStdString();
            }
        }
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(left[0].startsWith(c.killedAt + ".~tmp")) << left[0].toStdString();

        ForgetSweptFolders(); // the next run
        c.work();
        EXPECT_EQ(handedFiles(), whole);
    }
}

// --- The member of a sequence -------------------------------------------------------------------

TEST_F(LoggerGroupTest, ForMemberOfSequenceFindsTheGroupTheSettingsFileNames) {
    auto current = TLoggerGroup::CreateNew("Current", 2, true, {FileGroupListener}, "");
    current->AddMember("here", "", KvoBrivoNr, 123, 1, 0);
    {
        auto other = TLoggerGroup::CreateNew("Other", 2, false, {FileGroupListener}, "");
        other->AddMember("there", "", KvoBrivoNr, 123, 2, 0);
    }
    ASSERT_NO_FATAL_FAILURE(WriteFile(groups() + "/Broken.GRP", header("x", 1.0, 2, 0, 99)));

    QStringList seen;
    const auto callback = [&](TGroupMember& m) {
        seen << m.Alias + (m.Owner == CurrentGroup.get() ? "@current" : "@" + m.Owner->GetName());
        m.SetAlias(m.Alias + "!");
    };

    // No name: the current group.
    EXPECT_TRUE(ForMemberOfSequence(1, 123, KvoBrivoNr, callback));
    // The current group's name, in any case: the same object.
    nameGroup(1, "CURRENT");
    EXPECT_TRUE(ForMemberOfSequence(1, 123, KvoBrivoNr, callback));
    // Another group: opened for the call with the file listener, so the change is saved.
    nameGroup(2, "Other");
    EXPECT_TRUE(ForMemberOfSequence(2, 123, KvoBrivoNr, callback));
    EXPECT_EQ(seen, QStringList({"here@current", "here!@current", "there@Other"}));
    EXPECT_EQ(TLoggerGroup::Open(groups() + "/Other.GRP", {}, false)->GetMember(0)->Alias, "there!");

    // No member, a missing group, a corrupt group, a name leaving the folder: skipped.
    EXPECT_FALSE(ForMemberOfSequence(3, 123, KvoBrivoNr, callback));
    nameGroup(5, "Gone");
    EXPECT_FALSE(ForMemberOfSequence(5, 123, KvoBrivoNr, callback));
    nameGroup(6, "Broken");
    EXPECT_FALSE(ForMemberOfSequence(6, 123, KvoBrivoNr, callback));
    EXPECT_TRUE(log().contains("Broken.GRP skipped: Invalid or corrupt data file!")) << log().toStdString();
    nameGroup(7, "../Groups/Other");
    EXPECT_FALSE(ForMemberOfSequence(7, 123, KvoBrivoNr, callback));
    EXPECT_EQ(seen.size(), 3);

    // Without a current group an unnamed sequence has none.
    nameGroup(1, "");
    TLoggerGroup::SetCurrent(nullptr);
    EXPECT_FALSE(ForMemberOfSequence(1, 123, KvoBrivoNr, callback));
    // Named, it is found in its file even when it is not current.
    nameGroup(1, "Current");
    EXPECT_TRUE(ForMemberOfSequence(1, 123, KvoBrivoNr, callback));
    EXPECT_EQ(seen.last(), "here!!@Current");
}

// A member holds one byte of sequence number: sequence 257 must not reach sequence 1's member.
TEST_F(LoggerGroupTest, SequencesAboveTwoHundredFiftyFiveMatchNoMember) {
    auto g = TLoggerGroup::CreateNew("Wrap", 2, true, {FileGroupListener}, "");
    PGroupMember m = g->AddMember("one", "", KvoBrivoNr, 123, 1, 0);
    shell.files.MidFileName = dir.path() + "/data/1T.MID";
    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/1T.DAT", QByteArray("sequence 1")));
    ASSERT_TRUE(ForMemberOfSequence(1, 123, KvoBrivoNr, [](TGroupMember& mm) { StoreDatInGroup(mm); }));

    ASSERT_NO_FATAL_FAILURE(WriteFile(dir.path() + "/data/1T.DAT", QByteArray("sequence 257")));
    EXPECT_FALSE(ForMemberOfSequence(257, 123, KvoBrivoNr, [](TGroupMember& mm) { StoreDatInGroup(mm); }));
    EXPECT_EQ(ReadFileBytes(m->MemberFileName(".DAT")), "sequence 1");
    EXPECT_EQ(presenter->CallCount(), 0u);
    EXPECT_TRUE(log().contains("sequence 257")) << log().toStdString();

    EXPECT_EQ(g->FindMember(257, 123, KvoBrivoNr), nullptr);
    EXPECT_EQ(g->AddMember("x", "", KvoBrivoNr, 123, 256, 0), nullptr);
    EXPECT_EQ(AddSequenceToCurrentGroup(0, 257, 123, KvoBrivoNr), nullptr);
    EXPECT_EQ(g->Count(), 1);
}

namespace {

class ScriptedNameInput : public IGroupNameInput {
public:
    bool Execute(const QString& Caption, const QString& LabelText, const QString& Name,
                 const QString& Forbidden, QString& NameOut, QString& DescriptionOut) override {
        asked << Caption + "|" + LabelText + "|" + Name + "|" + Forbidden;
        NameOut = answerName;
        DescriptionOut = "desc";
        return ok;
    }
    QStringList asked;
    QString answerName = "Buoy A";
    bool ok = true;
};

} // namespace

TEST_F(LoggerGroupTest, AddSequenceToCurrentGroupAsksForTheAliasOnce) {
    auto input = std::make_shared<ScriptedNameInput>();
    SetGroupNameInput(input);
    EXPECT_EQ(AddSequenceToCurrentGroup(0, 4, 123, KvoBrivoNr), nullptr); // no current group

    auto g = TLoggerGroup::CreateNew("Add", 2, true, {FileGroupListener}, "");
    input->ok = false;
    EXPECT_EQ(AddSequenceToCurrentGroup(0, 4, 123, KvoBrivoNr), nullptr);
    input->ok = true;
    PGroupMember m = AddSequenceToCurrentGroup(2, 4, 123, KvoBrivoNr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Alias, "Buoy A");
    EXPECT_EQ(m->Description, "desc");
    EXPECT_EQ(m->Flag, 2);
    EXPECT_EQ(AddSequenceToCurrentGroup(0, 4, 123, KvoBrivoNr), m);
    const QString defaultName = MakeSequenceFileName(4, KvoBrivoNr, 123);
    EXPECT_EQ(input->asked, QStringList({"Add Sequence To Group|Alias|" + defaultName + "|",
                                         "Add Sequence To Group|Alias|" + defaultName + "|"}));
    ResetGroupNameInput();
}
