// The Connection Wizard window over the simulator's pseudo-terminals.
#include "app/ComScanner.h"
#include "app/ui/WizardSimple.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "support/SimProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
template <typename P> bool pumpUntil(P pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TWizSimpleDeviceCOM* tileOf(const TForm1& f, const QString& name) {
    for (TWizSimpleDeviceCOM* t : f.Tiles())
        if (t->PortName() == name)
            return t;
    return nullptr;
}

void click(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

struct SavedPort {
    QString number = ComPortNumber;
    int32_t baud = ComBaudRate;
    bool chosen = WizardPortChosen;
    ~SavedPort() {
        ComPortNumber = number;
        ComBaudRate = baud;
        WizardPortChosen = chosen;
    }
};
} // namespace

TEST(ConnectionWizardWindow, TilesColourNextAcceptsTheGreenPortAndTheRecorderPageFollows) {
    SavedPort saved;
    SimProcess idle({"--preset", "idle"});
    SimProcess silent({"--preset", "silent"});
    const QString idlePath = QString::fromStdString(idle.Path());
    const QString silentPath = QString::fromStdString(silent.Path());
    const QString badPath = QStringLiteral("/dev/no-such-port");
    ASSERT_FALSE(idlePath.isEmpty());
    ASSERT_FALSE(silentPath.isEmpty());

    bool online = false;
    QString portAtConnect;
    int32_t baudAtConnect = 0;
    bool chosenAtConnect = false;
    QStringList actions;
    TWizardSimpleServices s;
    s.ListPorts = [&] {
        return std::vector<std::pair<QString, bool>>{{idlePath, true}, {silentPath, false}, {badPath, false}};
    };
    s.RecorderOnline = [&] { return online; };
    int portCloses = 0;
    s.ClosePort = [&] { ++portCloses; };
    s.Connect = [&] {
        portAtConnect = ComPortNumber;
        baudAtConnect = ComBaudRate;
        chosenAtConnect = WizardPortChosen;
        online = true;
        return true;
    };
    s.PageInput = [] {
        TRecorderPageInput in;
        in.DisplayName = QStringLiteral("Type 2");
        in.RecorderName = QStringLiteral("1234");
        in.BatteryRemainingPercent = 100;
        in.MemoryUsedPercent = 0;
        in.ModeRegister = 0;
        in.StatusRegister = 7;
        return in;
    };
    s.Disconnect = [&] {
        actions << "disconnect";
        online = false;
    };
    s.Retrieve = [&] { actions << "retrieve"; };

    auto form = std::make_unique<TForm1>(s);
    form->show();
    EXPECT_EQ(portCloses, 1);
    EXPECT_EQ(form->Page(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connection Wizard"));
    ASSERT_EQ(form->Tiles().size(), 3u);
    EXPECT_EQ(tileOf(*form, idlePath)->Label1->text(), idlePath + QStringLiteral(" (USB)"));
    EXPECT_EQ(tileOf(*form, silentPath)->Label1->text(), silentPath);
    EXPECT_EQ(form->ConnectStatusLbl->text(), TForm1::NoneText);
    EXPECT_FALSE(form->NextBtn->isEnabled());

    ASSERT_TRUE(pumpUntil([&] { return form->ConnectStatusLbl->text() == TForm1::GreenText; }, 8000));
    ASSERT_TRUE(pumpUntil([&] { return tileOf(*form, silentPath)->ScannerStatus() == TComScanner::NoEcho; }, 8000));
    EXPECT_EQ(tileOf(*form, idlePath)->ScannerStatus(), TComScanner::EchoFound);
    EXPECT_EQ(tileOf(*form, badPath)->ScannerStatus(), TComScanner::PortError);
    EXPECT_TRUE(tileOf(*form, idlePath)->Panel1->styleSheet().contains("0, 128, 0"));
    EXPECT_TRUE(tileOf(*form, silentPath)->Panel1->styleSheet().contains("128, 0, 0"));

    // Selecting moves the mark and enables "Next".
    click(tileOf(*form, silentPath));
    click(tileOf(*form, idlePath));
    EXPECT_FALSE(tileOf(*form, silentPath)->Selected());
    EXPECT_TRUE(tileOf(*form, idlePath)->Selected());
    EXPECT_TRUE(form->NextBtn->isEnabled());

    WizardPortChosen = false;
    form->NextBtn->click();
    EXPECT_EQ(portAtConnect, idlePath);
    EXPECT_EQ(baudAtConnect, 38400); // the first rate tried answers on a pty
    EXPECT_TRUE(chosenAtConnect);
    EXPECT_EQ(form->Page(), 1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Recorder Wizard"));
    EXPECT_FALSE(form->NextBtn->isVisibleTo(form.get()));
    EXPECT_EQ(form->RecorderSerialLbl->text(), QStringLiteral("Serial: 1234"));
    EXPECT_EQ(form->RecorderTypeLbl->text(), QStringLiteral("Type: Type 2"));
    EXPECT_EQ(form->BatteryLbl->text(), QStringLiteral("Battery Remaining: 100%"));
    EXPECT_EQ(form->MemoryLbl->text(), QStringLiteral("Memory Used: 0%"));
    EXPECT_EQ(form->LogMemo->toPlainText(), QStringLiteral("Recorder was in measurement mode"));
    EXPECT_EQ(tileOf(*form, idlePath), nullptr);

    // An action that keeps the recorder on-line stays on page 1; disconnecting goes back to
    // the ports, where the used port gets a tile again.
    form->findChild<QPushButton*>(QStringLiteral("Retrieve recorder data"))->click();
    EXPECT_EQ(form->Page(), 1);
    form->findChild<QPushButton*>(QStringLiteral("Disconnect recorder"))->click();
    EXPECT_EQ(actions, (QStringList{"retrieve", "disconnect"}));
    // The ports page frees the program's port again before its tile probes it.
    EXPECT_EQ(portCloses, 2);
    EXPECT_EQ(form->Page(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connection Wizard"));
    EXPECT_NE(tileOf(*form, idlePath), nullptr);
    EXPECT_FALSE(form->NextBtn->isEnabled());

    // Closing while the silent port's scanner waits ends its wait at once.
    QElapsedTimer t;
    t.start();
    form.reset();
    EXPECT_LT(t.elapsed(), 500);
}

TEST(ConnectionWizardWindow, APortThatAppearsGetsItsTileWithinASecondAndStays) {
    SimProcess idle({"--preset", "idle"});
    const QString idlePath = QString::fromStdString(idle.Path());
    ASSERT_FALSE(idlePath.isEmpty());
    std::vector<std::pair<QString, bool>> listed;
    TWizardSimpleServices s;
    s.ListPorts = [&] { return listed; };
    TForm1 form(s);
    form.show();
    EXPECT_TRUE(form.Tiles().empty());
    listed = {{idlePath, false}};
    // The 100 ms timer rescans every tenth tick.
    EXPECT_TRUE(pumpUntil([&] { return tileOf(form, idlePath) != nullptr; }, 1500));
    EXPECT_TRUE(pumpUntil([&] { return form.ConnectStatusLbl->text() == TForm1::GreenText; }, 8000));
    // A port no longer listed keeps its tile.
    listed.clear();
    pumpUntil([] { return false; }, 1200);
    EXPECT_NE(tileOf(form, idlePath), nullptr);
}
