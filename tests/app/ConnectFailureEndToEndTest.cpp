// The user's connect into a recorder folder the program cannot write: the real main window,
// offscreen, against recorder-sim on a pseudo-terminal. The simulator writes its memories to a
// state file at its start and at its end, so the test sees what the program left in it.
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "link/Com4.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/UnwritableFolder.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <functional>

namespace {

class ConnectFailureEndToEndTest : public WindowTest {
protected:
    // F10 with the folder Locked read-only: one "File creation error" box naming the recorder's
    // folder, with the reason line Reason(the lock, the name of the measurement's .MED); no
    // "Connection OK", nothing kept in the recorder's folder, and the simulator's memories as
    // they were.
    void ConnectExpectingTheFolderError(
        const QString& Locked,
        const std::function<QString(const TUnwritableFolder&, const QString&)>& Reason);
};

// The recorder's state file as the simulator wrote it: "rid ...", "ram ...", "memory ...".
QStringList SimState(const QString& file) {
    return QString::fromLatin1(ReadFileBytes(file)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

void ConnectFailureEndToEndTest::ConnectExpectingTheFolderError(
    const QString& Locked, const std::function<QString(const TUnwritableFolder&, const QString&)>& Reason) {
    const QString stateFile = dir.filePath("sim-state.txt");
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600", "--state-file",
                    stateFile.toStdString()});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    const QStringList before = SimState(stateFile);
    ASSERT_EQ(before.size(), 3);
    ASSERT_TRUE(before[0].startsWith("rid "));

    OpenProgram(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());
    const QString recorder = TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial);
    const QString folder = dir.filePath("Kvo Brivo PU/") + recorder;
    // The measurement's files are named after the sequence number, ID registers 43 and 44.
    const auto reg = [&before](int r) { return before[0].mid(4 + 2 * (r - 1), 2).toInt(nullptr, 16); };
    const QString med = QString::number(reg(43) + 256 * reg(44)) + recorder + ".MED";
    ASSERT_TRUE(QDir().mkpath(Locked));
    TUnwritableFolder readOnly(Locked, TUnwritableFolder::Kind::ReadOnly);
    SCOPED_TRACE(readOnly.How().toStdString());

    QAction* connect = Action(QStringLiteral("Connect1"));
    ASSERT_TRUE(connect->isEnabled());
    connect->trigger();
    readOnly.Release();

    int errors = 0;
    for (const auto& c : presenter->Calls()) {
        EXPECT_NE(c.Caption, "Connection OK") << c.Text.toStdString();
        EXPECT_NE(c.Caption, "Communication Fault!") << c.Text.toStdString();
        if (c.Caption == "File creation error") {
            ++errors;
            EXPECT_EQ(c.Text, "The recorder's memory images could not be saved in\r" + folder + "\r" +
                                  Reason(readOnly, med) +
                                  "\rCheck the path definition\rTerminating connection!");
        }
    }
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_NE(Form().StatusText(2), "On-line");
    EXPECT_FALSE(Form2.CommBusy);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()));
    EXPECT_FALSE(log.contains("]Connected to recorder (")) << log.toStdString();

    // The simulator's memories as they were when it started: the measuring recorder was not
    // told to stop (register 45 stays 0) and nothing else was written.
    CloseProgram();
    sim.CloseStdin();
    ASSERT_EQ(sim.ExitCode(SimProcess::WaitMs), 0);
    const QStringList after = SimState(stateFile);
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i], before[i]) << after[i].left(8).toStdString();
}

// F10 with the recorder's folder read-only: the progress window marks the MED file, then one
// box names the folder, the file and the system's reason; no "Connection OK", the recorder is not
// on-line, and the measuring recorder was not stopped or otherwise changed.
TEST_F(ConnectFailureEndToEndTest, ConnectIntoAReadOnlyRecorderFolderEndsInTheErrorAndLeavesTheRecorder) {
    ConnectExpectingTheFolderError(
        dir.filePath("Kvo Brivo PU/") + TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial),
        [](const TUnwritableFolder& Lock, const QString& Med) { return Med + ": " + Lock.Reason(); });
}

// F10 with the model's data folder read-only and no folder for the recorder yet: the box gives the
// folder's own fault, not the "no such file" of the image that could not go into it.
TEST_F(ConnectFailureEndToEndTest, ConnectIntoARecorderFolderThatCannotBeCreatedNamesTheFolderFault) {
    ConnectExpectingTheFolderError(
        dir.filePath("Kvo Brivo PU"), [](const TUnwritableFolder& Lock, const QString& Med) {
            // A file-size limit lets the folder be made; the image's write fails then.
            return Lock.Errno() == EFBIG ? Med + ": " + Lock.Reason()
                                         : "The folder could not be created: " + Lock.Reason();
        });
}
