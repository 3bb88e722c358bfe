// The Connection Wizard window over the simulator's pseudo-terminals.
#include "app/ui/WizardSimple.h"
#include "UsbBox.h"
#include "app/ComScanner.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/LibusbxPro.h"
#include "operations/Connect.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/EventLoop.h"
#include "support/FakeUsbBackend.h"
#include "support/HangGuard.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/LoggerType.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <atomic>
#include <map>
#include <utility>

namespace {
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
    QString number = Form2.ComPortNumber;
    int32_t baud = Form2.ComBaudRate;
    bool chosen = CurrentRecorder().WizardPortChosen;
    ~SavedPort() {
        Form2.ComPortNumber = number;
        Form2.ComBaudRate = baud;
        CurrentRecorder().WizardPortChosen = chosen;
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
        portAtConnect = Form2.ComPortNumber;
        baudAtConnect = Form2.ComBaudRate;
        chosenAtConnect = CurrentRecorder().WizardPortChosen;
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
    // The answering port is read patiently: on a loaded machine an echo later than the 2020 ms
    // time-out would be taken at the next rate.
    s.MakeProbePort = [idlePath](const QString& Name) -> TProbePortFactory {
        if (Name == idlePath)
            return [Name] { return MakeSerialProbePort(Name, 60000); };
        return [Name] { return MakeSerialProbePort(Name); };
    };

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

    ASSERT_TRUE(SpinUntil([&] { return form->ConnectStatusLbl->text() == TForm1::GreenText; }, 60000));
    ASSERT_TRUE(
        SpinUntil([&] { return tileOf(*form, silentPath)->ScannerStatus() == TComScanner::NoEcho; }, 60000));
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

    CurrentRecorder().WizardPortChosen = false;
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

    // Closing while the silent port's scanner waits ends its wait (that the wait is woken, not
    // waited out, the scanner's own tests show).
    HangGuard guard("closing the Connection Wizard");
    form.reset();
}

TEST(ConnectionWizardWindow, APortThatAppearsGetsItsTileWithinASecondAndStays) {
    SimProcess idle({"--preset", "idle"});
    const QString idlePath = QString::fromStdString(idle.Path());
    ASSERT_FALSE(idlePath.isEmpty());
    std::vector<std::pair<QString, bool>> listed;
    TWizardSimpleServices s;
    int listings = 0;
    s.ListPorts = [&] {
        ++listings;
        return listed;
    };
    TForm1 form(s);
    form.show();
    EXPECT_TRUE(form.Tiles().empty());
    listed = {{idlePath, false}};
    // The 100 ms timer rescans every tenth tick: the next look at the ports adds the tile.
    const int before = listings;
    ASSERT_TRUE(SpinUntil([&] { return listings > before; }, 60000));
    EXPECT_NE(tileOf(form, idlePath), nullptr);
    EXPECT_TRUE(SpinUntil([&] { return form.ConnectStatusLbl->text() == TForm1::GreenText; }, 60000));
    // A port no longer listed keeps its tile, after the next look too.
    listed.clear();
    const int unlisted = listings;
    ASSERT_TRUE(SpinUntil([&] { return listings > unlisted; }, 60000));
    EXPECT_NE(tileOf(form, idlePath), nullptr);
}

namespace {
// A port that answers nothing and tells what the scanner did with it.
struct SettleWire {
    std::atomic<bool> rateChanged{false};
    std::atomic<int> writes{0};
    std::atomic<bool> freed{false};
};
class SettlePort final : public IProbePort {
public:
    explicit SettlePort(std::shared_ptr<SettleWire> W) : wire_(std::move(W)) {}
    ~SettlePort() override { wire_->freed = true; }
    bool IsOpen() const override { return open_; }
    void Open() override { open_ = true; }
    void Close() override { open_ = false; }
    int32_t BaudRate() const override { return baud_; }
    void SetBaudRate(int32_t Baud) override {
        baud_ = Baud;
        wire_->rateChanged = true;
    }
    void RaiseDtrRts() override {}
    void Purge() override {}
    void WriteByte(uint8_t) override { ++wire_->writes; }
    std::optional<uint8_t> ReadByte(const std::atomic<bool>&) override { return std::nullopt; }

private:
    std::shared_ptr<SettleWire> wire_;
    bool open_ = false;
    int32_t baud_ = 9600;
};

struct UsbScope {
    std::shared_ptr<FakeUsbBackend> fake = std::make_shared<FakeUsbBackend>();
    UsbScope() {
        ResetCom4ForTests();
        SetLibusbxProBackend(fake);
    }
    ~UsbScope() {
        ResetCom4ForTests(); // the device goes before the library
        SetLibusbxProBackend(nullptr);
    }
};

TWizSimpleDeviceUSB* usbTileOf(const TForm1& f, const QString& label) {
    for (TWizSimpleDeviceUSB* t : f.UsbTiles())
        if (t->Label1->text() == label)
            return t;
    return nullptr;
}
} // namespace

TEST(ConnectionWizardWindow, ClosingWhileAScannerLetsItsPortSettleWakesItAtOnce) {
    auto wire = std::make_shared<SettleWire>();
    TWizardSimpleServices s;
    s.ListPorts = [] { return std::vector<std::pair<QString, bool>>{{QStringLiteral("ttyFAKE0"), false}}; };
    s.MakeProbePort = [wire](const QString&) -> TProbePortFactory {
        return [wire] { return std::make_unique<SettlePort>(wire); };
    };
    // A settle wait that only the wake can end.
    s.ScannerSettleMs = 24 * 3600 * 1000;
    auto form = std::make_unique<TForm1>(s);
    form->show();
    ASSERT_EQ(form->Tiles().size(), 1u);
    // The port opens at 9600, so the first probe changes to 38400 and waits.
    ASSERT_TRUE(SpinUntil([&] { return wire->rateChanged.load(); }, 60000));
    {
        HangGuard guard("closing the Connection Wizard");
        form.reset();
    }
    // Woken: the probe stopped before writing at the new rate, and the port is gone.
    EXPECT_EQ(wire->writes.load(), 0);
    EXPECT_TRUE(wire->freed.load());
}

TEST(ConnectionWizardWindow, UsbBoxesComeAndGoAndTheChosenBoxBecomesTheProgramsLink) {
    SavedPort saved;
    VirtualClockScope clock;
    recsim::Engine engine(recsim::MakeRecorder(recsim::Preset::Idle));
    recsim::UsbBox box(engine, clock.NowMs());
    UsbScope usb; // released before the box goes
    FakeUsbDevice& seven = usb.fake->AddDevice(7);
    usb.fake->AttachUsbBox(seven, box);

    std::vector<TLoggerType> models;
    bool usbAtConnect = false;
    bool chosenAtConnect = false;
    std::vector<uint8_t> echo;
    TWizardSimpleServices s;
    s.FindUsbDevices = [] { return LibusbxPro()->FindDevices(RecorderUsbVendorId, RecorderUsbProductId); };
    s.ChangeModel = [&](TLoggerType m) { models.push_back(m); };
    s.Connect = [&] {
        usbAtConnect = Form2.UsesUsbDevice();
        chosenAtConnect = CurrentRecorder().WizardPortChosen;
        // The recorder echoes a zero byte between commands: the box is the program's link now.
        const std::vector<uint8_t> zero{0};
        std::vector<uint8_t> back(1, 0xFF);
        Form2.WriteBytes(zero);
        back.resize(Form2.ReadBytes(back, 1));
        echo = back;
        return false; // not on-line: the ports page again
    };
    TForm1 form(s);
    form.show();
    // Release number 7 shows as "D0007", green, under the box's name.
    ASSERT_EQ(form.UsbTiles().size(), 1u);
    TWizSimpleDeviceUSB* d7 = usbTileOf(form, QStringLiteral("D0007"));
    ASSERT_NE(d7, nullptr);
    EXPECT_TRUE(d7->Panel1->styleSheet().contains("0, 128, 0"));
    EXPECT_EQ(d7->Label2->text(), QStringLiteral("Moorlin TD"));
    EXPECT_TRUE(d7->IsAvailable());

    // A box plugged in shows within the second's rescan (release 0x0102 = 258).
    FakeUsbDevice& other = usb.fake->AddDevice(0x0102);
    ASSERT_TRUE(SpinUntil([&] { return usbTileOf(form, QStringLiteral("D0258")) != nullptr; }, 60000));
    EXPECT_EQ(usbTileOf(form, QStringLiteral("D0007")), d7); // the known box keeps its tile

    // Unplugged while selected: the tile goes, nothing is selected, "Next" is off.
    click(usbTileOf(form, QStringLiteral("D0258")));
    EXPECT_TRUE(form.NextBtn->isEnabled());
    usb.fake->RemoveDevice(other);
    ASSERT_TRUE(SpinUntil([&] { return usbTileOf(form, QStringLiteral("D0258")) == nullptr; }, 60000));
    EXPECT_EQ(form.SelectedTile(), nullptr);
    EXPECT_FALSE(form.NextBtn->isEnabled());
    EXPECT_EQ(form.UsbTiles().size(), 1u);

    // "Next" on D0007: the box's model asked for, the box opened as the link, the port chosen.
    click(usbTileOf(form, QStringLiteral("D0007")));
    CurrentRecorder().WizardPortChosen = false;
    form.NextBtn->click();
    EXPECT_EQ(models, (std::vector<TLoggerType>{MoorlinTDNr}));
    EXPECT_TRUE(usbAtConnect);
    EXPECT_TRUE(chosenAtConnect);
    EXPECT_EQ(echo, (std::vector<uint8_t>{0}));
    // Not on-line: the ports page again, where the box has its tile back.
    EXPECT_EQ(form.Page(), 0);
    EXPECT_NE(usbTileOf(form, QStringLiteral("D0007")), nullptr);
}

TEST(ConnectionWizardWindow, ABoxThatCannotBeOpenedIsReportedAndThePortsPageStays) {
    SavedPort saved;
    UsbScope usb;
    auto presenter = RecordingPresenter::Install();
    FakeUsbDevice& box = usb.fake->AddDevice(7);
    box.claimError = LIBUSB_ERROR_BUSY;
    bool connected = false;
    TWizardSimpleServices s;
    s.FindUsbDevices = [] { return LibusbxPro()->FindDevices(RecorderUsbVendorId, RecorderUsbProductId); };
    s.Connect = [&] { return connected = true; };
    TForm1 form(s);
    form.show();
    ASSERT_NE(usbTileOf(form, QStringLiteral("D0007")), nullptr);
    click(usbTileOf(form, QStringLiteral("D0007")));
    CurrentRecorder().WizardPortChosen = false;
    form.NextBtn->click();
    EXPECT_FALSE(connected);
    EXPECT_FALSE(CurrentRecorder().WizardPortChosen);
    EXPECT_FALSE(Form2.UsesUsbDevice());
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, QStringLiteral("Connection Wizard"));
    EXPECT_EQ(form.Page(), 0);
    ResetMessagePresenter();
}

namespace {
// A port that echoes every byte, and counts how often the scanner opened it.
class EchoPort final : public IProbePort {
public:
    explicit EchoPort(std::shared_ptr<std::atomic<int>> Opens) : opens_(std::move(Opens)) {}
    bool IsOpen() const override { return open_; }
    void Open() override {
        ++*opens_;
        open_ = true;
    }
    void Close() override { open_ = false; }
    int32_t BaudRate() const override { return baud_; }
    void SetBaudRate(int32_t Baud) override { baud_ = Baud; }
    void RaiseDtrRts() override {}
    void Purge() override { last_.reset(); }
    void WriteByte(uint8_t Byte) override { last_ = Byte; }
    std::optional<uint8_t> ReadByte(const std::atomic<bool>&) override {
        return std::exchange(last_, std::nullopt);
    }

private:
    std::shared_ptr<std::atomic<int>> opens_;
    bool open_ = false;
    int32_t baud_ = 9600;
    std::optional<uint8_t> last_;
};

void pressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}
} // namespace

// No tile for "no port"; the program's own port and a typed path (Enter or "Add") get tiles beside
// the listed ports, and Enter in the path field only adds its tile.
TEST(ConnectionWizardWindow, TheProgramsPortAndATypedPathGetTilesBesideTheListedOnes) {
    SavedPort saved;
    std::map<QString, std::shared_ptr<std::atomic<int>>> opens;
    QString current;
    int connects = 0;
    TWizardSimpleServices s;
    s.ListPorts = [] { return std::vector<std::pair<QString, bool>>{{QStringLiteral("ttyS0"), false}}; };
    s.CurrentPort = [&] { return current; };
    s.Connect = [&] {
        ++connects;
        return false;
    };
    s.MakeProbePort = [&](const QString& Name) -> TProbePortFactory {
        auto count = opens[Name] = std::make_shared<std::atomic<int>>(0);
        return [count] { return std::make_unique<EchoPort>(count); };
    };
    TForm1 form(s);
    form.show();
    ASSERT_EQ(form.Tiles().size(), 1u);
    EXPECT_EQ(form.Tiles().front()->PortName(), QStringLiteral("ttyS0"));
    EXPECT_EQ(form.TypedPath->placeholderText(), QStringLiteral("/dev/..."));

    form.TypedPath->setText(QStringLiteral(" /dev/pts/77 "));
    form.TypedPath->setFocus();
    click(tileOf(form, QStringLiteral("ttyS0")));
    ASSERT_TRUE(form.NextBtn->isEnabled());
    pressEnter(form.TypedPath);
    TWizSimpleDeviceCOM* typed = tileOf(form, QStringLiteral("/dev/pts/77"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Label1->text(), QStringLiteral("/dev/pts/77"));
    EXPECT_TRUE(typed->Selected());
    EXPECT_FALSE(tileOf(form, QStringLiteral("ttyS0"))->Selected());
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(form.isVisible());
    // Both tiles' scanners answer; wait for the typed one's own, not the label the first one turns green.
    EXPECT_TRUE(SpinUntil([&] { return typed->ScannerStatus() == TComScanner::EchoFound; }, 60000));
    EXPECT_TRUE(SpinUntil([&] { return form.ConnectStatusLbl->text() == TForm1::GreenText; }, 60000));

    // Added again: still one tile.
    form.AddPathBtn->click();
    EXPECT_EQ(form.Tiles().size(), 2u);

    // The program's port shows at the next refresh, by its own name.
    current = QStringLiteral("/dev/pts/5");
    form.RefreshDevices();
    EXPECT_NE(tileOf(form, current), nullptr);
    EXPECT_EQ(form.Tiles().size(), 3u);

    // "Next" on the typed tile makes it the program's port.
    CurrentRecorder().WizardPortChosen = false;
    form.NextBtn->click();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(Form2.ComPortNumber, QStringLiteral("/dev/pts/77"));
    EXPECT_TRUE(CurrentRecorder().WizardPortChosen);
    // The connect failed: the ports page, the typed path's tile back.
    EXPECT_EQ(form.Page(), 0);
    EXPECT_NE(tileOf(form, QStringLiteral("/dev/pts/77")), nullptr);
}

// While "Next" connects, the ports page's timer goes on but rebuilds nothing as long as no port
// comes or goes: the port just taken gets no tile (and no scanner) until the page shows again.
TEST(ConnectionWizardWindow, DuringAConnectThePortJustTakenDoesNotComeBack) {
    SavedPort saved;
    const QString taken = QStringLiteral("ttyUSB0");
    std::map<QString, std::shared_ptr<std::atomic<int>>> opens;
    int listings = 0;
    TWizardSimpleServices s;
    s.ListPorts = [&] {
        ++listings;
        return std::vector<std::pair<QString, bool>>{{taken, true}, {QStringLiteral("ttyUSB1"), true}};
    };
    Form2.ComPortNumber = QStringLiteral("0");
    s.CurrentPort = [] { return ComPortDeviceName().isEmpty() ? QString() : Form2.ComPortNumber; };
    s.MakeProbePort = [&](const QString& Name) -> TProbePortFactory {
        auto& count = opens[Name];
        if (!count)
            count = std::make_shared<std::atomic<int>>(0);
        return [c = count] { return std::make_unique<EchoPort>(c); };
    };
    TForm1* shown = nullptr;
    bool cameBack = false;
    int listingsDuringConnect = 0;
    int opensDuringConnect = -1;
    s.Connect = [&] {
        const int before = listings;
        const int opensBefore = opens[taken]->load();
        // Until the timer has looked at the ports twice: a look is what would bring a tile back.
        SpinUntil(
            [&] {
                cameBack = cameBack || tileOf(*shown, taken) != nullptr;
                return listings >= before + 2;
            },
            60000);
        cameBack = cameBack || tileOf(*shown, taken) != nullptr;
        listingsDuringConnect = listings - before;
        opensDuringConnect = opens[taken]->load() - opensBefore;
        return false;
    };
    TForm1 form(s);
    shown = &form;
    form.show();
    ASSERT_NE(tileOf(form, taken), nullptr);
    click(tileOf(form, taken));
    form.NextBtn->click();
    EXPECT_GE(listingsDuringConnect, 2); // the timer looked
    EXPECT_FALSE(cameBack);
    EXPECT_EQ(opensDuringConnect, 0);
    // Back on the ports page after the failed connect, the port has its tile again.
    EXPECT_EQ(form.Page(), 0);
    EXPECT_NE(tileOf(form, taken), nullptr);
    EXPECT_EQ(form.Tiles().size(), 2u);
}
