// The program's local server and the RF wizard's external start, driven by a real QLocalSocket
// client on its own thread (the server answers on this thread's event loop).
#include "app/ui/LocalMessages.h"
#include "app/LocalMessageServer.h"
#include "app/WizardHandler.h"
#include "app/WizardTelemetryGroup.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/WizardHandlerForm.h"
#include "app/ui/Wizards.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/GroupUtils.h"
#include "core/ui/MasterForm.h"
#include "core/ui/NewGroupInput.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/EventLoop.h"
#include "support/FakeShell.h"
#include "support/ModalAnswers.h"
#include "support/OwnFolders.h"
#include "support/RecordingPresenter.h"
#include "support/WindowTest.h"
#include "support/TestFiles.h"
#include "support/UnwritableFolder.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <vector>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ios>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray le(uint32_t v) {
    QByteArray b;
    for (int s = 0; s < 32; s += 8)
        b.append(static_cast<char>((v >> s) & 0xFF));
    return b;
}

struct TClientResult {
    bool Connected = false;
    QByteArray Reply;
    bool ClosedByServer = false;
};

// Connects to Name from another thread, writes Bytes, waits up to WaitMs for a 4-byte answer;
// this thread keeps serving events meanwhile. With CloseAfterWrite the client hangs up at once.
TClientResult sendFromThread(const QString& Name, const QByteArray& Bytes, int WaitMs = 60000,
                             bool CloseAfterWrite = false, std::atomic<bool>* Answered = nullptr) {
    TClientResult r;
    std::atomic<bool> done{false};
    std::thread client([&] {
        QLocalSocket s;
        s.connectToServer(Name);
        r.Connected = s.waitForConnected(60000);
        if (r.Connected) {
            s.write(Bytes);
            s.waitForBytesWritten(60000);
            if (!CloseAfterWrite) {
                QElapsedTimer t;
                t.start();
                while (r.Reply.size() < 4 && t.elapsed() < WaitMs) {
                    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(50) &&
                        s.state() != QLocalSocket::ConnectedState) {
                        r.ClosedByServer = true;
                        break;
                    }
                    r.Reply += s.readAll();
                }
                if (Answered && r.Reply.size() >= 4)
                    *Answered = true;
            }
            s.abort();
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return r;
}

QString uniqueName(const char* Tag) {
    return QStringLiteral("pantrell-test-%1-%2")
        .arg(QLatin1String(Tag))
        .arg(QCoreApplication::applicationPid());
}

// A socket file nobody listens on at Path, as a program that died leaves it.
void LeaveStaleSocket(const QByteArray& Path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(Path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, Path.constData(), static_cast<std::size_t>(Path.size()));
    ::unlink(Path.constData());
    const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::close(fd);
    ASSERT_EQ(bound, 0);
}

class LocalMessageServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
    }
    void TearDown() override { AppPaths::reset(); }
    QString log() const { return QString::fromLatin1(ReadFileBytes(EventLog::LogFileName())); }
    QTemporaryDir dir;
};

TEST_F(LocalMessageServerTest, AnswersEachNumberAsItsHandlerSaysAndZeroWithALogLineOtherwise) {
    TLocalMessageServer server;
    const QString name = uniqueName("answers");
    ASSERT_TRUE(server.Listen(name));
    int calls = 0;
    server.SetHandler(0x8000, [&calls] {
        ++calls;
        return 30u;
    });
    server.SetHandler(0x8001, [] { return 0x01020304u; });

    // The number is little-endian; so is the answer (0x01020304 shows the byte order).
    EXPECT_EQ(sendFromThread(name, le(0x8000)).Reply, le(30));
    EXPECT_EQ(sendFromThread(name, le(0x8001)).Reply, QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(calls, 1);

    // A sibling's group hand-off (51 + a path) has no receiver here: 0 and a line in the log. The
    // payload is read and dropped; the next client is served as before.
    const TClientResult group = sendFromThread(name, le(51) + QByteArray("/data/Groups/Reef.GRP"));
    EXPECT_EQ(group.Reply, le(0));
    EXPECT_TRUE(log().contains("Local message 51 received: no handler, answered 0")) << log().toStdString();
    EXPECT_EQ(sendFromThread(name, le(0x8000) + QByteArray("extra")).Reply, le(30));
    EXPECT_EQ(calls, 2);
}

TEST_F(LocalMessageServerTest, ACutNumberOrAClientThatHangsUpChangesNothing) {
    TLocalMessageServer server;
    const QString name = uniqueName("cut");
    ASSERT_TRUE(server.Listen(name));
    int calls = 0;
    server.SetHandler(0x8000, [&calls] {
        ++calls;
        return 30u;
    });
    // Three of the four bytes, then silence: no answer, nothing run, and the connection is
    // dropped once its time is up.
    const TClientResult cut =
        sendFromThread(name, QByteArray("\x00\x80\x00", 3), TLocalMessageServer::ClientTimeoutMs + 60000);
    EXPECT_TRUE(cut.Connected);
    EXPECT_TRUE(cut.Reply.isEmpty());
    EXPECT_TRUE(cut.ClosedByServer);
    EXPECT_EQ(calls, 0);
    // A whole number whose sender is gone before the answer: the handler runs, the answer is
    // dropped without harm.
    sendFromThread(name, le(0x8000), 0, true);
    SpinUntil([&] { return calls != 0; }, 60000);
    EXPECT_LE(calls, 1);
    EXPECT_EQ(sendFromThread(name, le(0x8000)).Reply, le(30));
}

TEST_F(LocalMessageServerTest, TakesOverANameLeftBehindButNotOneInUse) {
    const QString name = uniqueName("stale");
    const QByteArray path = QFile::encodeName(QDir::tempPath() + u'/' + name);
    LeaveStaleSocket(path);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(path)));
    TLocalMessageServer first;
    ASSERT_TRUE(first.Listen(name));
    first.SetHandler(0x8000, [] { return 30u; });

    // A second program with the same name does not steal it from the running one.
    TLocalMessageServer second;
    QString error;
    EXPECT_FALSE(second.Listen(name, &error));
    EXPECT_TRUE(error.startsWith("Local server " + name + " not started: ")) << error.toStdString();
    EXPECT_EQ(sendFromThread(name, le(0x8000)).Reply, le(30));
}

// A name that stays held is not listened on, and the log line (and the error text) say why in
// the system's words, not as an error number: a socket another user left where ours cannot be
// removed (the owner named when the test may give the file away), and a folder that is not there.
TEST_F(LocalMessageServerTest, ANameThatCannotBeTakenIsLoggedWithTheReason) {
    {
        SCOPED_TRACE("a socket left in a folder that cannot be written");
        const QString folder = dir.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString name = folder + "/TPantrellMainForm-1000";
        LeaveStaleSocket(QFile::encodeName(name));
        ASSERT_FALSE(HasFatalFailure());
        const bool foreign = ::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0;
        TUnwritableFolder readOnly(folder, TUnwritableFolder::Kind::ReadOnly);
        SCOPED_TRACE(readOnly.How().toStdString());
        // A file-size limit, the last resort, does not hold a name.
        if (readOnly.Errno() != EFBIG) {
            TLocalMessageServer server;
            QString error;
            EXPECT_FALSE(server.Listen(name, &error));
            const QString expected = "Local server " + name + " not started: " + name +
                                     " cannot be removed: " + readOnly.Reason() +
                                     (foreign ? " (it belongs to user 65534)" : "");
            EXPECT_EQ(error.toStdString(), expected.toStdString());
            EXPECT_TRUE(log().contains(expected)) << log().toStdString();
            EXPECT_TRUE(QFileInfo::exists(name));
        }
    }
    {
        SCOPED_TRACE("a folder that is not there");
        const QString name = dir.filePath("missing/TPantrellMainForm-1000");
        TLocalMessageServer server;
        QString error;
        EXPECT_FALSE(server.Listen(name, &error));
        const QString expected = "Local server " + name + " not started: " + dir.filePath("missing") +
                                 " cannot be written: " + QString::fromLocal8Bit(std::strerror(ENOENT));
        EXPECT_EQ(error.toStdString(), expected.toStdString());
        EXPECT_TRUE(log().contains(expected)) << log().toStdString();
    }
}

// The socket starts wizards on the recorder: another user must not reach it, even under an umask
// that lets everyone write new files (0 here: the socket file would be 0777 if it followed it).
// The same holds for a name taken over from a dead program.
TEST_F(LocalMessageServerTest, TheSocketFileIsTheUsersAlone) {
    const mode_t umaskBefore = ::umask(0);
    struct RestoreUmask {
        mode_t Mask;
        ~RestoreUmask() { ::umask(Mask); }
    } restore{umaskBefore};

    const auto checkSocket = [](const TLocalMessageServer& Server) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(Server.FullName()).constData(), &st), 0)
            << Server.FullName().toStdString();
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u) << std::oct << (st.st_mode & 0777);
    };

    const QString name = uniqueName("access");
    {
        TLocalMessageServer server;
        ASSERT_TRUE(server.Listen(name));
        checkSocket(server);
        server.SetHandler(0x8000, [] { return 30u; });
        EXPECT_EQ(sendFromThread(name, le(0x8000)).Reply, le(30)) << "the user's own programs still connect";
    }

    // A socket file a dead program left behind, open to all: taken over, and the user's alone.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + u'/' + name);
    LeaveStaleSocket(path);
    ASSERT_FALSE(HasFatalFailure());
    TLocalMessageServer server;
    ASSERT_TRUE(server.Listen(name));
    EXPECT_EQ(QFile::encodeName(server.FullName()), path);
    checkSocket(server);
}

TEST(RfWizardHandlers, BusyGivesSixtyAndRunsNothingElseQueuesTheRun) {
    int queued = 0;
    const auto queue = [&queued] { ++queued; };
    EXPECT_EQ(RfWizardQueryHandler(true, queue), 60u);
    EXPECT_EQ(RfWizardRunHandler(true, queue), 60u);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(RfWizardQueryHandler(false, queue), 30u);
    EXPECT_EQ(RfWizardRunHandler(false, queue), 1u);
    EXPECT_EQ(queued, 2);
}

// --- The RF wizard's type step ------------------------------------------------------------------

class RfTypeStepTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetShellSeams();
        ResetCurrentLogger();
    }
    void allow(RArrayOfLoggerType Models, TLoggerType Current) {
        CreateCurrentLogger(std::move(Models));
        CurrentLogger->SetLoggerType(Current);
        shell.onTypeChange = [](TLoggerType m) { CurrentLogger->SetLoggerType(m); };
        shell.Register();
    }
    FakeShell shell;
};

TEST_F(RfTypeStepTest, NoRadioModelAllowedEndsWithoutADialog) {
    allow({KvoBrivoNr}, KvoBrivoNr);
    int shown = 0;
    EXPECT_EQ(RfSelectRecorderTypeStep([&shown](std::span<const TLoggerType>, TLoggerType&) {
                  ++shown;
                  return true;
              }),
              0);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(shell.typeChanges.empty());
}

TEST_F(RfTypeStepTest, OffersOnlyTheAllowedRadioModelsAndChangesToTheChoice) {
    const auto m = [](int n) { return static_cast<TLoggerType>(n); };
    allow({m(2), m(27), m(24), m(25)}, m(2));
    std::vector<TLoggerType> offered;
    TLoggerType preselected = m(0);
    // The current model is no radio model: the first radio model is preselected.
    EXPECT_EQ(RfSelectRecorderTypeStep([&](std::span<const TLoggerType> Types, TLoggerType& Model) {
                  offered.assign(Types.begin(), Types.end());
                  preselected = Model;
                  Model = m(24);
                  return true;
              }),
              1);
    EXPECT_EQ(offered, (std::vector<TLoggerType>{m(27), m(24)}));
    EXPECT_EQ(preselected, m(27));
    EXPECT_EQ(shell.typeChanges, (std::vector<TLoggerType>{m(24)}));

    // The current radio model preselected; keeping it changes nothing; Cancel stops.
    EXPECT_EQ(RfSelectRecorderTypeStep([&](std::span<const TLoggerType>, TLoggerType& Model) {
                  preselected = Model;
                  return true;
              }),
              1);
    EXPECT_EQ(preselected, m(24));
    EXPECT_EQ(shell.typeChanges.size(), 1u);
    EXPECT_EQ(RfSelectRecorderTypeStep([](std::span<const TLoggerType>, TLoggerType&) { return false; }), 0);
    EXPECT_EQ(shell.typeChanges.size(), 1u);
}

// --- Through the program's window ---------------------------------------------------------------

class LocalMessagesWindowTest : public WindowTest {
protected:
    void start(std::optional<RArrayOfLoggerType> Models = std::nullopt) {
        TApplicationOptions options;
        options.AllowedModels = std::move(Models);
        StartProgram(options);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(LocalMessages(), nullptr);
        ASSERT_TRUE(LocalMessages()->IsListening());
    }
};

TEST_F(LocalMessagesWindowTest, RequestWhileAModalWindowIsOpenIsRefusedElseTheWizardRunsAfterTheAnswer) {
    start();
    const QString name = SiblingServerName(EditionIndex);
    EXPECT_EQ(name, "TPantrellMainForm-" + QString::number(::getuid()));
    // The edition's fixed name lives in the temporary folder, the test program's own.
    EXPECT_EQ(LocalMessages()->FullName(), QDir(OwnFolders::Temp()).filePath(name));
    TWizardHandlerForm* panel = WizardPanel();
    ASSERT_NE(panel, nullptr);
    // The two wizards of this work as their menu items run them.
    const auto captions = [](const char* Item) {
        QStringList out;
        const TWizardHandler* w = InstalledWizard(Item);
        for (int i = 0; w && i < w->StepCount(); ++i)
            out << w->GetStepCaption(i);
        return out;
    };
    EXPECT_EQ(captions("WizardTelemetry"), (QStringList{"Recorder Type", "Create Group",
                                                        "Define Measurement Sequence", "Start Recorder"}));
    EXPECT_EQ(InstalledWizard("WizardTelemetry")->Title(), "RF-Wizard");
    EXPECT_EQ(captions("Wizard_ConvertAllFilesInDirectory"),
              (QStringList{"Settings/Source", "Convert Files"}));
    EXPECT_EQ(InstalledWizard("Wizard_ConvertAllFilesInDirectory")->Title(),
              "Convert All Files In Directory");

    // Any modal window: 60 and no run, neither now nor once the window has closed.
    QDialog modal(&session->MainForm());
    TClientResult busy;
    QTimer::singleShot(0, &modal, [&] {
        busy = sendFromThread(name, le(WM_RFWIZARD_REQUEST));
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(busy.Reply, le(60));
    Spin(100);
    EXPECT_NE(panel->TitleLbl->text(), "RF-Wizard");

    // Nothing modal: 30, then the RF wizard runs. This edition allows no radio model, so its
    // first step ends it at once, without a dialog.
    const TClientResult free = sendFromThread(name, le(WM_RFWIZARD_REQUEST));
    EXPECT_EQ(free.Reply, le(30));
    SpinUntil([&] { return panel->TitleLbl->text() == "RF-Wizard"; }, 60000);
    EXPECT_EQ(panel->TitleLbl->text(), "RF-Wizard");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(LocalMessagesWindowTest, TheExternalRunWithARadioModelOpensTheTypeChoiceAfterTheAnswerWasRead) {
    const TLoggerType radio = static_cast<TLoggerType>(26);
    start(RArrayOfLoggerType{KvoBrivoNr, radio});
    std::atomic<bool> answered{false};
    QStringList offered;
    bool answeredFirst = false;
    AnswerModal("NewRecForm", [&](QWidget* w) {
        // The client has its answer before the wizard begins (it may still be reading it).
        QElapsedTimer t;
        t.start();
        while (!answered && t.elapsed() < 60000)
            QThread::msleep(5);
        answeredFirst = answered.load();
        auto* combo = w->findChild<QComboBox*>("RecorderCombo");
        ASSERT_NE(combo, nullptr);
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        EXPECT_TRUE(WizardPanel()->isVisible());
        // "Create Group" follows: cancelled, the wizard ends.
        AnswerModal("", [](QWidget* g) {
            EXPECT_NE(qobject_cast<TNewGroupInputForm*>(g), nullptr);
            static_cast<QDialog*>(g)->reject();
        });
        static_cast<TMasterForm*>(w)->done(mrOk);
    });
    const TClientResult r =
        sendFromThread(SiblingServerName(EditionIndex), le(WM_RFWIZARD_RUN), 60000, false, &answered);
    EXPECT_EQ(r.Reply, le(1));
    SpinUntil([&] { return !offered.isEmpty() && WizardPanel()->isHidden(); }, 60000);
    EXPECT_TRUE(answeredFirst);
    EXPECT_EQ(offered, QStringList{TCurrentLogger::TypeDisplayName(radio, true)});
    EXPECT_EQ(CurrentLogger->GetLoggerType(), radio);
    EXPECT_TRUE(WizardPanel()->isHidden());
}

} // namespace
