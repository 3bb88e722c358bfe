// Handing a group to a sibling edition and a file to the analysis program: a QLocalServer in
// the test stands in for the sibling's main window; the launcher is faked where a program
// would be started.
#include "core/FileGroupListener.h"
#include "core/GroupUtils.h"
#include "core/LoggerGroup.h"
#include "core/OpenVt.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The edition's local name for the user running the tests.
QString OwnName(const char* Edition) {
    return QStringLiteral("T%1MainForm-%2").arg(QLatin1String(Edition)).arg(::getuid());
}

// Creates the folder first.
void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    WriteFileBytes(path, bytes);
}

// The real lookup and send over local sockets; starting programs and pausing are recorded.
class TestLauncher : public ISiblingLauncher {
public:
    bool FindWindow(const QString& Name) override {
        found << Name;
        return fakeWindows ? fakeFound : ISiblingLauncher::FindWindow(Name);
    }
    bool SendMessage(const QString& Name, const QByteArray& Message, int TimeoutMs) override {
        sent.emplace_back(Name, Message);
        if (failSend)
            return false;
        return fakeWindows ? true : ISiblingLauncher::SendMessage(Name, Message, TimeoutMs);
    }
    bool Open(const QString& Program, const QStringList& Arguments, const QString& WorkingFolder) override {
        opened << Program + "|" + Arguments.join(',') + "|" + WorkingFolder;
        if (onOpen)
            onOpen();
        return openResult;
    }
    void Pause(int Ms) override { pauses.push_back(Ms); }

    bool fakeWindows = false; // answer FindWindow with fakeFound instead of looking
    bool fakeFound = false;
    bool failSend = false;
    bool openResult = true;
    std::function<void()> onOpen;
    QStringList found;
    std::vector<std::pair<QString, QByteArray>> sent;
    QStringList opened;
    std::vector<int> pauses;
};

// Everything the server received, over all connections (the lookup connects without data).
QByteArray Received(QLocalServer& server) {
    QByteArray all;
    while (server.hasPendingConnections() || server.waitForNewConnection(200)) {
        QLocalSocket* s = server.nextPendingConnection();
        if (!s)
            break;
        while (s->state() == QLocalSocket::ConnectedState && s->waitForReadyRead(200)) {
        }
        all += s->readAll();
        delete s;
    }
    return all;
}

class GroupHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.path() + "/registry.ini");
        launcher = std::make_shared<TestLauncher>();
        SetSiblingLauncher(launcher);
        presenter = RecordingPresenter::Install();
        group = std::make_shared<TLoggerGroup>(dir.path() + "/Groups/Caf\u00E9.GRP", TGroupListeners{});
    }
    void TearDown() override {
        ResetSiblingLauncher();
        ResetVestrelLocator();
        ResetMessagePresenter();
        TLoggerGroup::SetCurrent(nullptr);
        Registry::reset();
        AppPaths::reset();
    }
    // A file standing in for an installed program, registered as the edition's "Directory".
    QString install(const QString& edition, const QString& name) {
        const QString path = dir.path() + "/bin/" + name;
        WriteFile(path, QByteArray("#!"));
        Registry(edition).WriteString("Directory", path);
        return path;
    }

    QTemporaryDir dir;
    std::shared_ptr<TestLauncher> launcher;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<TLoggerGroup> group;
};

} // namespace

TEST_F(GroupHandoffTest, MessageFraming) {
    // Each user of the machine has the edition's own name.
    EXPECT_EQ(SiblingServerName(4, 1000), "TUlqMainForm-1000");
    EXPECT_EQ(SiblingServerName(4, 1001), "TUlqMainForm-1001");
    EXPECT_EQ(SiblingServerName(4), OwnName("Ulq"));
    EXPECT_EQ(GroupCopyMessage("/g/Caf\u00E9.GRP"), QByteArray("\x33\0\0\0/g/Caf\xE9.GRP", 15));
    EXPECT_EQ(VestrelOpenMessage("/g/a.GRP"), QByteArray("Vestrel_Open\0/g/a.GRP\0", 22));
}

// The sibling of another user, and one on the name every user once shared, run beside ours:
// the group goes to ours alone.
TEST_F(GroupHandoffTest, RunningSiblingOfTheSameUserReceivesTheGroupPath) {
    const QString names[] = {OwnName("Drovika"), QStringLiteral("TDrovikaMainForm-%1").arg(::getuid() + 1),
                             QStringLiteral("TDrovikaMainForm")};
    QLocalServer servers[3];
    for (int i = 0; i < 3; ++i) {
        QLocalServer::removeServer(names[i]);
        ASSERT_TRUE(servers[i].listen(names[i])) << servers[i].errorString().toStdString();
    }
    EXPECT_EQ(SendGroupToEdition(group.get(), 6), sgSent);
    EXPECT_EQ(Received(servers[0]), GroupCopyMessage(group->GetFileName()));
    // A connection made to them would wait in their queue by now: the hand-off has returned.
    EXPECT_FALSE(servers[1].waitForNewConnection(0));
    EXPECT_FALSE(servers[2].waitForNewConnection(0));
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(GroupHandoffTest, SiblingStartedWhenNotRunningAndFoundOnTheNextLook) {
    const QString program = install("Pebrin", "pebrin");
    QLocalServer server;
    QLocalServer::removeServer(OwnName("Pebrin"));
    launcher->onOpen = [&] { ASSERT_TRUE(server.listen(OwnName("Pebrin"))); };
    EXPECT_EQ(SendGroupToEdition(group.get(), 7), sgSent);
    EXPECT_EQ(launcher->opened, QStringList({program + "||" + dir.path() + "/bin"}));
    EXPECT_EQ(launcher->pauses, std::vector<int>({100}));
    EXPECT_EQ(Received(server), GroupCopyMessage(group->GetFileName()));
}

// Codes 1 to 5, none of them with a message to the user.
TEST_F(GroupHandoffTest, FailureCodes) {
    launcher->fakeWindows = true;
    EXPECT_EQ(SendGroupToEdition(nullptr, 4), sgNoGroup);

    // Not installed: no value, or a value naming no file.
    EXPECT_EQ(SendGroupToEdition(group.get(), 4), sgNotInstalled);
    Registry("Ulq").WriteString("Directory", dir.path() + "/bin/missing");
    EXPECT_EQ(SendGroupToEdition(group.get(), 4), sgNotInstalled);
    EXPECT_TRUE(launcher->opened.isEmpty());

    install("Ulq", "ulq");
    launcher->openResult = false;
    EXPECT_EQ(SendGroupToEdition(group.get(), 4), sgStartFailed);

    // Started, but no window after two more looks 100 ms apart.
    launcher->openResult = true;
    launcher->found.clear();
    EXPECT_EQ(SendGroupToEdition(group.get(), 4), sgNoWindow);
    EXPECT_EQ(launcher->found, QStringList({OwnName("Ulq"), OwnName("Ulq"), OwnName("Ulq")}));
    EXPECT_EQ(launcher->pauses, std::vector<int>({100, 100}));

    launcher->fakeFound = true;
    launcher->failSend = true;
    EXPECT_EQ(SendGroupToEdition(group.get(), 4), sgSendFailed);
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(GroupHandoffTest, NoServerMeansNoWindowWithTheRealLookup) {
    install("Tornelo", "tornelo");
    QLocalServer::removeServer(OwnName("Tornelo"));
    EXPECT_EQ(SendGroupToEdition(group.get(), 3), sgNoWindow);
    EXPECT_EQ(launcher->opened.size(), 1);
}

TEST_F(GroupHandoffTest, RadioRecorderStartHandsTheCurrentGroupToTheRadioEdition) {
    launcher->fakeWindows = true;
    launcher->fakeFound = true;
    auto g = TLoggerGroup::CreateNew("Rf", 2, true, {GetRFLoggerAddedListener()}, "");
    EXPECT_EQ(GetRFLoggerAddedListener(), GetRFLoggerAddedListener());
    PGroupMember plain = g->AddMember("p", "", KvoBrivoNr, 1, 1, 0);
    PGroupMember radio = g->AddMember("r", "", KvoVeskRFnr, 2, 1, 0);
    StoreMddInGroup(*plain);
    StoreDabInGroup(*radio); // not a start
    EXPECT_TRUE(launcher->sent.empty());
    StoreMddInGroup(*radio);
    ASSERT_EQ(launcher->sent.size(), 1u);
    EXPECT_EQ(launcher->sent[0].first, OwnName("Ulq"));
    EXPECT_EQ(launcher->sent[0].second, GroupCopyMessage(g->GetFileName()));
}

TEST_F(GroupHandoffTest, IsVestrelExeWantsTheProgramsOwnName) {
    WriteFile(dir.path() + "/a/Vestrel", "x");
    WriteFile(dir.path() + "/b/vestrel.EXE", "x");
    WriteFile(dir.path() + "/c/Vestrel.bin", "x");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/d/VESTREL"));
    EXPECT_TRUE(IsVestrelExe(dir.path() + "/a/Vestrel"));
    EXPECT_TRUE(IsVestrelExe(dir.path() + "/b/vestrel.EXE"));
    EXPECT_FALSE(IsVestrelExe(dir.path() + "/c/Vestrel.bin"));
    EXPECT_FALSE(IsVestrelExe(dir.path() + "/d/VESTREL")); // a folder
    EXPECT_FALSE(IsVestrelExe(dir.path() + "/e/Vestrel")); // missing
    EXPECT_FALSE(IsVestrelExe(""));
}

TEST_F(GroupHandoffTest, AnalysisProgramIsStartedOrToldOrAskedFor) {
    launcher->fakeWindows = true;
    const QString file = group->GetFileName();

    // Unknown and none chosen: nothing happens, and the group was not handed over: the
    // program's path is not valid.
    int asked = 0;
    SetVestrelLocator([&] {
        ++asked;
        return QString();
    });
    EXPECT_EQ(SendGroupToEdition(group.get(), 5), sgNotInstalled);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(launcher->opened.isEmpty());
    EXPECT_TRUE(launcher->sent.empty());

    // Chosen: stored and started with the file.
    const QString program = dir.path() + "/vt/Vestrel";
    WriteFile(program, "x");
    SetVestrelLocator([&] {
        ++asked;
        return program;
    });
    EXPECT_EQ(TOpenVt::OpenFile(file), sgSent);
    EXPECT_EQ(Registry("Vestrel").ReadString("Directory"), program);
    EXPECT_EQ(launcher->opened, QStringList({program + "|" + file + "|" + dir.path() + "/vt"}));

    // Known, but it cannot be started.
    launcher->openResult = false;
    EXPECT_EQ(SendGroupToEdition(group.get(), 5), sgStartFailed);
    EXPECT_EQ(launcher->opened.size(), 2);
    launcher->openResult = true;

    // Known and running: told, not started, not asked.
    launcher->fakeFound = true;
    EXPECT_EQ(TOpenVt::OpenFile(file), sgSent);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(launcher->opened.size(), 2);
    ASSERT_EQ(launcher->sent.size(), 1u);
    EXPECT_EQ(launcher->sent[0].first, "Vestrel");
    EXPECT_EQ(launcher->sent[0].second, VestrelOpenMessage(file));

    // Running, but it does not take the file.
    launcher->failSend = true;
    EXPECT_EQ(SendGroupToEdition(group.get(), 5), sgSendFailed);
    EXPECT_EQ(launcher->sent.size(), 2u);
}
