// The user's path through the real window: F10, then "&Disconnect" puts the recorder to sleep
// through the sleep window and its worker; a second F10 reads the settings back. Against the
// simulated recorder in process and against recorder-sim on a pseudo-terminal.
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/TableChild1.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "recsim/Presets.h"
#include "sequence/NmsDefinition.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {


class MaintenanceEndToEndTest : public WindowTest {
protected:
    void Start(const QString& PortPath, TLoggerType Model = KvoBrivoNr, bool Production = false) {
        TApplicationOptions options;
        options.AllowedModels = {KvoBrivoNr};
        if (Model != KvoBrivoNr)
            options.AllowedModels->push_back(Model);
        QStringList arguments{"pantrell"};
        if (Production)
            arguments << "KIRVON";
        StartProgram(options, arguments);
        ASSERT_FALSE(HasFatalFailure());
        ChooseModel(Model);
        ASSERT_FALSE(HasFatalFailure());
        TypePort(PortPath);
    }
};

TEST_F(MaintenanceEndToEndTest, DisconnectPutsTheRecorderToSleepThroughItsWindow) {
    VirtualClockScope clock;
    recsim::PresetOptions options = RecorderOptions();
    options.memoryBytes = 600;
    UseSimulatedRecorder(recsim::Preset::Measuring, options);
    Start(QStringLiteral("/dev/simulated"));
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    // The connect stopped the measuring recorder; its ID image still holds the mode it read.
    ASSERT_EQ(CurrentRecorder().RidImage[45], 0);

    OpenMenu("Recorder1");
    QAction* sleep = Action("Disconnect1");
    ASSERT_TRUE(sleep->isEnabled());
    const int writesBefore = engine->Occurrences(15);
    sleep->trigger();

    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_FALSE(Form2.CommBusy.load());
    // The data was not retrieved: the question, OK, then the update with mode 3 and the sleep.
    bool asked = false;
    for (const auto& c : presenter->Calls())
        asked |= c.Caption == "No data-retrieval";
    EXPECT_TRUE(asked);
    EXPECT_EQ(engine->State().rid[45], 3);
    EXPECT_EQ(engine->Occurrences(15), writesBefore + 1);
    EXPECT_FALSE(engine->State().awake);
    auto* esm = Form().findChild<QWidget*>(QStringLiteral("ESMForm"));
    ASSERT_NE(esm, nullptr);
    EXPECT_FALSE(esm->isVisible());

    // A second F10 reads the settings back.
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentRecorder().RidImage[45], 3);
    EXPECT_FALSE(CurrentRecorder().NoDataToRetrieve);
}

TEST_F(MaintenanceEndToEndTest, DisconnectAndReconnectOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path));
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    ASSERT_EQ(CurrentRecorder().RidImage[45], 0);

    OpenMenu("Recorder1");
    Action("Disconnect1")->trigger();
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    bool notice = false;
    for (const auto& c : presenter->Calls())
        notice |= c.Caption == "Sleep mode activation";
    EXPECT_TRUE(notice);

    // The pseudo-terminal keeps the recorder powered; the second connect reads mode 3 back.
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentRecorder().RidImage[45], 3);
    CloseProgram();
}

TEST_F(MaintenanceEndToEndTest, ProductionLineTestOnAModel15OverAPseudoTerminal) {
    // Edition 2 allows model 2 only; the test adds model 15.
    // Short flash times keep the erase to a second on the real clock.
    SimProcess sim({"--model", "15", "--firmware", "14", "--preset", "measuring", "--serial", "1234",
                    "--erase-page-ms", "2", "--erase-sector-ms", "10"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path), static_cast<TLoggerType>(15), true);
    ASSERT_TRUE(ProductionMode);
    ASSERT_EQ(CurrentLogger->GetLoggerType(), static_cast<TLoggerType>(15));

    QAction* f12 = Action("RecorderF12Test");
    ASSERT_TRUE(f12->isEnabled());
    EXPECT_EQ(f12->shortcut(), QKeySequence(Qt::Key_F9));
    f12->trigger();
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_FALSE(Form2.CommBusy.load());

    // View > Log Files > "F9 Log File (LF9)" shows the run's entry.
    QAction* lf9 = ItemByCaption({"View1", "LogFiles1"}, "F9 Log File (LF9)");
    ASSERT_NE(lf9, nullptr);
    lf9->trigger();
    QCoreApplication::processEvents();
    QString shown;
    for (QMdiSubWindow* w : Form().Workspace->subWindowList())
        if (auto* child = qobject_cast<TTableChild*>(w->widget());
            child && child->FileName() == EventLog::ProductionTestLogFileName())
            shown = child->Text->toPlainText();
    EXPECT_TRUE(shown.contains("B1234")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("OK Erased P= 255 S= 31")) << shown.toStdString();
    CloseProgram();
    ProductionMode = false;
}

} // namespace
