// The transmitter test panel as a user drives it: the real window, Connect (F10), Recorder >
// "Test Controller", "Pulse", "Measure and Transmit" for a while, "Close" — on recorder-sim
// over a pseudo-terminal, and in process where the main window's close ends the panel.
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/ui/ListUsbDevices.h"
#include "live/TxControler.h"
#include "live/ui/RxControlerFrame.h"
#include "live/ui/TxControlerFrame.h"
#include "recsim/Presets.h"
#include "support/AllModels.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <QString>

namespace {

constexpr int WaitMs = 60000; // a safety net: every wait ends at its event

class TxPanelEndToEndTest : public WindowTest {
protected:
    bool RecorderMenuEnabled() { return MenuEnabled(QStringLiteral("Recorder1")); }

    // The program started with every model, the transmitter (or Model) chosen, PortPath typed
    // into "Serial Ports", then Connect (F10).
    void OpenAndConnect(const QString& PortPath, TLoggerType Model = VriskTxNr) {
        OpenProgram(PortPath, Model);
        ASSERT_FALSE(HasFatalFailure());
        ConnectNow();
    }
    // Connect (F10): on-line afterwards.
    void ConnectNow() {
        Connect(false);
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    }

    // Recorder > "Test Controller": the panel docked, the Recorder menu the panel's.
    TTxControlerFrame* OpenPanel() {
        QAction* item = Item({QStringLiteral("Recorder1")}, QStringLiteral("TestController1"));
        if (!item)
            return nullptr;
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        TTxControlerFrame* panel = TTxControlerFrame::Instance();
        if (!panel)
            return nullptr;
        auto* dock = qobject_cast<QDockWidget*>(panel->parentWidget());
        EXPECT_TRUE(dock && Form().dockWidgetArea(dock) == Qt::LeftDockWidgetArea);
        EXPECT_FALSE(RecorderMenuEnabled());
        return panel;
    }
};

TEST_F(TxPanelEndToEndTest, PulseMeasureAndTransmitAndCloseOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--model", "33", "--live", "--serial", "1234"});
    ASSERT_FALSE(sim.Path().empty());
    OpenAndConnect(QString::fromStdString(sim.Path()));
    if (HasFatalFailure())
        return;
    QPointer<TTxControlerFrame> panel = OpenPanel();
    ASSERT_TRUE(panel);
    const QString tx = Form().State.Files.MidFileName.left(Form().State.Files.MidFileName.lastIndexOf(u'.')) + QStringLiteral(".Tx");

    panel->ModeButton(1)->click(); // "Pulse"
    EXPECT_EQ(panel->CurrentLbl->text(), QStringLiteral("Pulse"));
    ASSERT_TRUE(SpinUntil([&] { return panel->Memo1->toPlainText() == QStringLiteral("OK"); }, WaitMs))
        << panel->Memo1->toPlainText().toStdString();

    // "Measure and Transmit" at the default 100 ms, until five rows came.
    panel->ModeINCPullBtn->click();
    EXPECT_TRUE(panel->StopBtn->isEnabled());
    ASSERT_TRUE(SpinUntil([&] { return panel->Data() && panel->Data()->RowCount() >= 5; }, WaitMs));
    const std::shared_ptr<TData> data = panel->Data();
    const int rows = data->RowCount();
    const QStringList log = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("test.TXD"))))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(log.size(), rows + 1);
    EXPECT_EQ(log[0], TxdHeader());
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("1\t")));
    ASSERT_TRUE(panel->Chart());
    EXPECT_EQ(panel->Chart()->Data(), data);

    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (!artifacts.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(artifacts));
        Form().resize(1100, 750);
        panel->Chart()->RefreshFromData(); // the panel refreshes it every 5 s: all rows for the picture
        QCoreApplication::processEvents();
        const QString file = artifacts + QStringLiteral("/tx-panel.png");
        ASSERT_TRUE(Form().grab().save(file));
        EXPECT_GT(QFileInfo(file).size(), 20000);
    }

    panel->DieBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return panel.isNull(); }, WaitMs));
    EXPECT_TRUE(RecorderMenuEnabled());
    const QByteArray saved = ReadFileBytes(tx);
    EXPECT_TRUE(saved.contains(QStringLiteral("#D\tData:\t%1\t").arg(data->RowCount()).toLatin1()))
        << tx.toStdString();
    EXPECT_FALSE(Form2.CommBusy);
    CloseProgram();
}

// The receiver's panel: MES packets of rising IDs scored good, shown and logged; single
// bytes after the stream stopped; "Close" saves the ".Rx" and gives the menu back.
TEST_F(TxPanelEndToEndTest, ReceiverPanelOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--model", "34", "--serial", "1234", "--stream-pattern", "mat"});
    ASSERT_FALSE(sim.Path().empty());
    OpenAndConnect(QString::fromStdString(sim.Path()), VriskRxNr);
    if (HasFatalFailure())
        return;
    Item({QStringLiteral("Recorder1")}, QStringLiteral("TestController1"))->trigger();
    QPointer<TRxControlerFrame> panel = TRxControlerFrame::Instance();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(RecorderMenuEnabled());
    const QString rx = Form().State.Files.MidFileName.left(Form().State.Files.MidFileName.lastIndexOf(u'.')) + QStringLiteral(".Rx");

    panel->ComboBox1->setCurrentIndex(RxPatternMat);
    panel->IntervalSpn->setValue(1000);
    panel->ReadMESBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return panel->Data()->RowCount() >= 3; }, WaitMs))
        << panel->Memo1->toPlainText().toStdString();
    const TStatistics::TValues v = panel->Statistics()->Values();
    EXPECT_EQ(v.ErrorPacks, 0);
    EXPECT_GE(v.GoodPacks, 3);
    EXPECT_EQ(panel->Memo1->toPlainText().split(u'\n').first(), QStringLiteral("OK"));
    const QStringList log = QString::fromLatin1(ReadFileBytes(dir.filePath(QStringLiteral("test.RXD"))))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(log.size(), 4);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("1\t")));
    EXPECT_EQ(log[1].section(u'\t', 3, 4), QStringLiteral("1\t1")); // record 1, measurement 1

    const int mesRows = panel->Data()->RowCount();
    panel->ReadSingleByteBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return panel->Data()->RowCount() >= mesRows + 2; }, WaitMs));
    EXPECT_TRUE(panel->Memo1->toPlainText().contains(QStringLiteral(" 01 E2 ")))
        << panel->Memo1->toPlainText().toStdString();

    panel->DieBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return panel.isNull(); }, WaitMs));
    EXPECT_TRUE(RecorderMenuEnabled());
    EXPECT_FALSE(ReadFileBytes(rx).isEmpty()) << rx.toStdString();
    EXPECT_FALSE(Form2.CommBusy);
    CloseProgram();
}

// In process: the main window's close ends the panel and keeps its rows.
TEST_F(TxPanelEndToEndTest, TheMainWindowsCloseSavesThePanelsTable) {
    VirtualClockScope clock;
    recsim::RecorderState state = recsim::MakeRecorder(recsim::Preset::Idle, RecorderOptions(VriskTxNr));
    state.live = true;
    UseSimulatedRecorder(std::move(state), recsim::MakeOptions(recsim::Preset::Idle));
    OpenAndConnect(QStringLiteral("/dev/simulated"));
    if (HasFatalFailure())
        return;
    QPointer<TTxControlerFrame> panel = OpenPanel();
    ASSERT_TRUE(panel);
    const QString tx = Form().State.Files.MidFileName.left(Form().State.Files.MidFileName.lastIndexOf(u'.')) + QStringLiteral(".Tx");
    panel->ModeINCPullBtn->click();
    ASSERT_TRUE(SpinUntil([&] { return panel->Data()->RowCount() >= 3; }, WaitMs));
    Form().close();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(TTxControlerFrame::Instance(), nullptr);
    EXPECT_TRUE(ReadFileBytes(tx).contains("#D\tData:\t"));
}

// The satellite recorder's panel from the same menu item: docked, the port and the menu the
// panel's until its "Close", then both given back.
TEST_F(TxPanelEndToEndTest, TheSatelliteRecordersPanelOpensFromTheMenuAndGivesThePortBack) {
    VirtualClockScope clock;
    recsim::PresetOptions options = RecorderOptions(PTFumaroNr);
    options.firmware = 1;
    // Outside production the satellite recorder connects through the USB box, picked from the list.
    UseSimulatedUsbBox(recsim::MakeRecorder(recsim::Preset::Idle, options), recsim::MakeOptions(recsim::Preset::Idle),
                       clock.NowMs());
    AnswerModalWhen(QString(), [](QWidget* w) { return qobject_cast<TListUsbDevicesForm*>(w) != nullptr; }, [](QWidget* modal) {
        auto* list = qobject_cast<TListUsbDevicesForm*>(modal);
        ASSERT_EQ(list->ListBox1->count(), 1);
        list->OkBtn->click();
    });
    // No serial port to type: the box is the link.
    TApplicationOptions start;
    start.AllowedModels = AllModels();
    StartProgram(start);
    ASSERT_FALSE(HasFatalFailure());
    ChooseModel(PTFumaroNr);
    ASSERT_FALSE(HasFatalFailure());
    ConnectNow();
    if (HasFatalFailure())
        return;
    Item({QStringLiteral("Recorder1")}, QStringLiteral("TestController1"))->trigger();
    QPointer<QDockWidget> dock = Form().findChild<QDockWidget*>(QStringLiteral("ArgosControllerDock"));
    ASSERT_TRUE(dock);
    EXPECT_EQ(Form().dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(Form2.CommBusy);
    EXPECT_FALSE(RecorderMenuEnabled());
    EXPECT_EQ(TTxControlerFrame::Instance(), nullptr);

    dock->findChild<QPushButton*>(QStringLiteral("DieBtn"))->click();
    ASSERT_TRUE(SpinUntil([&] { return dock.isNull(); }, WaitMs));
    EXPECT_FALSE(Form2.CommBusy);
    EXPECT_TRUE(RecorderMenuEnabled());
    CloseProgram();
}

} // namespace
