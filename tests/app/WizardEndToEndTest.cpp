// The wizards as a user meets them, through the program's own window: the Connection Wizard
// (F11) on the simulator over a pseudo-terminal and on a simulated USB box, its actions, the
// start-up question and the com-box wizard, and the task wizards run step by step on the
// simulated recorder in process, the highlighted step checked at every stop where the wizard
// waits for the user.
#include "app/DataViewOpener.h"
#include "app/PortCommands.h"
#include "app/RecorderCommands.h"
#include "app/WizardHandler.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/NmsDateTime.h"
#include "app/ui/WizardHandlerForm.h"
#include "app/ui/WizardSimple.h"
#include "app/ui/Wizards.h"
#include "conversion/ConversionSettings.h"
#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/Formatting.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "link/LibusbxPro.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefNMS.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Where a wizard stopped for the user: the window or box, and the step shown bold then.
struct Stop {
    QString What;
    int Step;
    bool operator==(const Stop&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stop& s) {
    return os << s.What.toStdString() << "@" << s.Step;
}

int highlightedStep() {
    TWizardHandlerForm* panel = WizardPanel();
    if (!panel || !panel->isVisible())
        return -1;
    for (std::size_t i = 0; i < panel->StepLabels().size(); ++i)
        if (panel->StepLabels()[i]->font().bold())
            return static_cast<int>(i);
    return -1;
}

class WizardEndToEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        RecordingPresenter* p = presenter.get();
        presenter->OnShow = [this, p](const RecordingPresenter::Call& c) {
            stops.push_back({c.Caption, c.OnGuiThread ? highlightedStep() : -2});
            const auto it = answers.find(c.Caption);
            if (it != answers.end())
                p->Script({it->second});
        };
    }
    void TearDown() override {
        // Closing still answers the boxes as the test asked.
        session.reset();
        if (presenter)
            presenter->OnShow = nullptr;
        WindowTest::TearDown();
    }

    void Start() { StartProgram(); }
    // Every serial port is the simulated recorder, whatever its name.
    void UseSimulatedRecorder(recsim::Preset Preset, bool Calibrated = false) {
        WindowTest::UseSimulatedRecorder(Preset, RecorderOptions(2, Calibrated));
        Form2.ComPortNumber = QStringLiteral("/dev/simulated");
    }
    // A modal window answered by Handle, its stop recorded.
    std::shared_ptr<std::function<void()>> At(const QString& Name, std::function<void(QWidget*)> Handle) {
        return AnswerModal(Name, [this, Name, Handle](QWidget* w) {
            stops.push_back({Name, highlightedStep()});
            Handle(w);
        });
    }
    void ChooseModel2() {
        At(QStringLiteral("NewRecForm"), [](QWidget* w) {
            auto* combo = w->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(combo->findData(static_cast<int>(KvoBrivoNr)));
            static_cast<TMasterForm*>(w)->done(mrOk);
        });
    }
    // "Retrieve recorder data?" after a connect.
    std::shared_ptr<std::function<void()>> AnswerRetrieveQuestion(bool Yes) {
        return At(QStringLiteral("AskUserRememberSetting"), [Yes](QWidget* w) {
            auto* b = w->findChild<QPushButton*>(Yes ? QStringLiteral("YesBtn") : QStringLiteral("NoBtn"));
            ASSERT_NE(b, nullptr);
            b->click();
        });
    }
    // The single-interval dialog (model 2 on-line: the primary/secondary one): one measurement
    // every 10 s from an hour ahead, OK.
    void DefineTenSecondsFromAnHour() {
        At(QStringLiteral("SingleOrMultipleInterval"), [](QWidget* w) {
            auto* single = w->findChild<QRadioButton*>(QStringLiteral("SingleRbtn"));
            ASSERT_NE(single, nullptr);
            EXPECT_TRUE(single->isChecked());
            EXPECT_EQ(single->text(), QStringLiteral("Single recording interval (default)"));
            static_cast<QDialog*>(w)->accept();
        });
        At(QStringLiteral("DefNMSTDPSForm"), [](QWidget* w) {
            auto* form = static_cast<TDefNMSForm*>(w);
            const QDateTime start = ToQDateTime(Now() + 1.0 / 24);
            form->StartTimeConfigFrame->StartDatePck->setDate(start.date());
            form->StartTimeConfigFrame->StartTimeHourSpn->setValue(start.time().hour());
            form->StartTimeConfigFrame->StartTimeMinSpn->setValue(start.time().minute());
            form->HSpin->setValue(0);
            form->MSpin->setValue(0);
            form->SSpin->setValue(10);
            form->OKBtn2->click();
        });
    }
    // The stops of one kind, in order.
    std::vector<int> StepsAt(const QString& What) const {
        std::vector<int> out;
        for (const Stop& s : stops)
            if (s.What == What)
                out.push_back(s.Step);
        return out;
    }
    QString StopsText() const {
        QStringList out;
        for (const Stop& s : stops)
            out << s.What + QLatin1Char('@') + QString::number(s.Step);
        return out.join(QStringLiteral(", "));
    }

    std::map<QString, int> answers; // a box's answer by its caption; IDOK otherwise
    std::vector<Stop> stops;
};

// --- The Connection Wizard ------------------------------------------------------------------

// The user's run: a measuring recorder on a pseudo-terminal, F11, the green tile, "Next", the
// recorder page with serial 1234, then "Retrieve recorder data" gives the report windows.
TEST_F(WizardEndToEndTest, ConnectionWizardRetrievesAMeasuringRecorderOverAPseudoTerminal) {
    SimProcess sim({"--preset", "measuring"});
    const QString path = QString::fromStdString(sim.Path());
    ASSERT_FALSE(path.isEmpty());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Form2.ComPortNumber = path;

    auto question = AnswerRetrieveQuestion(false);
    QString serialText;
    QStringList afterRetrieve;
    int pageAfterRetrieve = -1;
    AnswerModalWhen(
        QStringLiteral("WizardSimple"),
        [](QWidget* w) { return static_cast<TForm1*>(w)->ConnectStatusLbl->text() == TForm1::GreenText; },
        [&](QWidget* w) {
            auto* form = static_cast<TForm1*>(w);
            for (TWizSimpleDeviceCOM* tile : form->Tiles())
                if (tile->PortName() == path && tile->IsAvailable())
                    tile->SetSelected(true);
            ASSERT_TRUE(form->NextBtn->isEnabled());
            form->NextBtn->click();
            serialText = form->RecorderSerialLbl->text();
            form->findChild<QPushButton*>(QStringLiteral("Retrieve recorder data"))->click();
            pageAfterRetrieve = form->Page();
            afterRetrieve = ChildTitles();
            form->CloseBtn->click();
        },
        30000);
    Action("SimpleWizard1")->trigger();
    *question = nullptr;
    EXPECT_EQ(serialText, QStringLiteral("Serial: ") + TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial));
    EXPECT_EQ(StepsAt(QStringLiteral("AskUserRememberSetting")).size(), 1u);
    EXPECT_EQ(pageAfterRetrieve, 1);
    const QString name = QFileInfo(Form().State.Files.MidFileName).completeBaseName();
    ASSERT_FALSE(name.isEmpty());
    for (const QString& file : {name + ".MIT", name + ".CIT"})
        EXPECT_TRUE(afterRetrieve.contains(file))
            << file.toStdString() << " in " << afterRetrieve.join(", ").toStdString();
    EXPECT_TRUE(QFileInfo(Form().State.Files.MidFileName.chopped(4) + ".DAT").isFile());
    CloseComPort();
}

// A USB box in a program whose edition has no model 31: accepting its tile leaves the model, the
// open windows and the measurement as they were. The recorder behind the box connects; a silent
// one fails the connect and the ports page comes back, the measurement still the one opened.
TEST_F(WizardEndToEndTest, AcceptingAUsbTileKeepsTheModelWindowsAndMeasurement) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent recorder" : "recorder answers");
        VirtualClockScope clock;
        recsim::EngineOptions engineOptions;
        engineOptions.silent = silent;
        UseSimulatedUsbBox(recsim::MakeRecorder(recsim::Preset::Idle, RecorderOptions()), engineOptions,
                           clock.NowMs());
        Start();
        ASSERT_FALSE(HasFatalFailure());
        Form2.ComPortNumber.clear();
        const QString note = dir.filePath(QStringLiteral("note.txt"));
        {
            QFile f(note);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("a child window\r\n");
        }
        Form().ViewTextFile(note, false);
        const QStringList childrenBefore = ChildTitles();
        ASSERT_FALSE(childrenBefore.isEmpty());
        const QString measurement = dir.filePath(QStringLiteral("0M1234.MID"));
        Form().State.Files.MidFileName = measurement;

        QString serialText;
        int page = -1;
        bool usbInUse = false;
        AnswerModalWhen(
            QStringLiteral("WizardSimple"),
            [](QWidget* w) { return !static_cast<TForm1*>(w)->UsbTiles().empty(); },
            [&](QWidget* w) {
                auto* form = static_cast<TForm1*>(w);
                ASSERT_EQ(form->UsbTiles().front()->Label1->text(), QStringLiteral("D0007"));
                form->UsbTiles().front()->SetSelected(true);
                form->NextBtn->click();
                usbInUse = Form2.UsesUsbDevice();
                page = form->Page();
                serialText = form->RecorderSerialLbl->text();
                if (silent)
                    EXPECT_EQ(Form().State.Files.MidFileName, measurement);
                form->CloseBtn->click();
            },
            15000);
        Action("SimpleWizard1")->trigger();
        EXPECT_TRUE(usbInUse);
        EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
        for (const QString& title : childrenBefore)
            EXPECT_TRUE(ChildTitles().contains(title)) << title.toStdString();
        EXPECT_EQ(CurrentRecorder().RecorderOnline, !silent);
        EXPECT_EQ(page, silent ? 0 : 1);
        if (!silent)
            EXPECT_EQ(serialText,
                      QStringLiteral("Serial: ") + TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial));
        else
            EXPECT_FALSE(presenter->Calls().empty()); // the connect said why
        session.reset();
        ResetCom4ForTests();
        box.reset();
        engine.reset();
        SetLibusbxProBackend(nullptr);
        ResetProgramState();
    }
}

// Leaving the wizard puts the cable option back and opens the program's port again.
TEST_F(WizardEndToEndTest, RunSimpleWizardRestoresTheCableOptionAndReopensThePort) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Idle);
    VornComCable = true;
    ASSERT_TRUE(OpenComPort(KvoBrivoNr));
    bool closedInside = false;
    AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
        closedInside = Form2.ComPort() == nullptr;
        VornComCable = false;
        static_cast<TForm1*>(w)->CloseBtn->click();
    });
    Action("SimpleWizard1")->trigger();
    EXPECT_TRUE(closedInside);
    EXPECT_TRUE(VornComCable);
    EXPECT_NE(Form2.ComPort(), nullptr);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral("PowOn"));
}

// "Restart recorder with the same sampling interval": the start asked at now + 6 minutes, then
// the recorder's own sequence with that start, unattended; only an accepted definition starts.
TEST_F(WizardEndToEndTest, RestartWithTheSameIntervalStartsOnlyAnAcceptedDefinition) {
    struct Case {
        const char* name;
        recsim::Preset preset;
    };
    for (const Case c : {Case{"measuring", recsim::Preset::Measuring}, Case{"idle", recsim::Preset::Idle}}) {
        SCOPED_TRACE(c.name);
        VirtualClockScope clock;
        Start();
        ASSERT_FALSE(HasFatalFailure());
        UseSimulatedRecorder(c.preset, c.preset == recsim::Preset::Measuring);
        auto question = AnswerRetrieveQuestion(false);
        uint8_t option = 0;
        ASSERT_TRUE(ConnectRecorderSession(Form().CommandView(), option, 0));
        *question = nullptr;
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        stops.clear();
        // The start first retrieves what the recorder holds.
        answers[QStringLiteral("Data in logger")] = IDYES;
        QDateTime shown;
        const QDateTime expected = ToQDateTime(Now() + 6.0 / (24 * 60));
        AnswerModal(QStringLiteral("NmsDateTime"), [&](QWidget* w) {
            auto* d = static_cast<TNMSDateTime*>(w);
            shown = QDateTime(d->DatePicker->date(), QTime(d->HourSpin->value(), d->MinuteSpin->value()));
            d->accept();
        });
        AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
            auto* form = static_cast<TForm1*>(w);
            EXPECT_EQ(form->Page(), 1);
            form->findChild<QPushButton*>(QStringLiteral("Restart recorder with the same sampling interval"))
                ->click();
            form->CloseBtn->click();
        });
        Action("SimpleWizard1")->trigger();
        EXPECT_EQ(shown, QDateTime(expected.date(), QTime(expected.time().hour(), expected.time().minute())));
        const bool accepted = c.preset == recsim::Preset::Measuring;
        EXPECT_EQ(engine->State().schedule.active, accepted) << StopsText().toStdString();
        if (accepted) {
            // Started at the picked minute with the recorder's own minute interval.
            EXPECT_NEAR(NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime, FromQDateTime(shown),
                        0.5 / 86400);
            EXPECT_EQ(StepsAt("Start New Measurement Sequence Activation").size(), 1u)
                << StopsText().toStdString();
        } else {
            // The recorder holds no interval: the dialog corrects it, refuses, nothing starts.
            EXPECT_EQ(StepsAt("Interval correction").size(), 1u) << StopsText().toStdString();
            EXPECT_TRUE(StepsAt("Start New Measurement Sequence Activation").empty())
                << StopsText().toStdString();
        }
        session.reset();
        ResetCom4ForTests();
        engine.reset();
        ResetProgramState();
    }
}

// "Program and start recorder": "Single recording interval (default)" opens model 2's
// single-interval dialog (primary/secondary, as the on-line recorder has channel flags), not the
// multiple one; cancelling it starts nothing.
TEST_F(WizardEndToEndTest, ProgramAndStartWithTheSingleChoiceOpensTheSingleIntervalDialog) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Idle);
    uint8_t option = 0;
    ASSERT_TRUE(ConnectRecorderSession(Form().CommandView(), option, 0));
    At(QStringLiteral("SingleOrMultipleInterval"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    auto multiple = AnswerModal(QStringLiteral("DefDNMSTdPsForm"),
                                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    At(QStringLiteral("DefNMSTDPSForm"),
       [](QWidget* w) { static_cast<TDefNMSForm*>(w)->CancelBtn2->click(); });
    AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
        auto* form = static_cast<TForm1*>(w);
        form->findChild<QPushButton*>(QStringLiteral("Program and start recorder"))->click();
        form->CloseBtn->click();
    });
    Action("SimpleWizard1")->trigger();
    *multiple = nullptr;
    EXPECT_EQ(StepsAt("DefNMSTDPSForm").size(), 1u) << StopsText().toStdString();
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    EXPECT_FALSE(engine->State().schedule.active);
}

// The start-up question answered Yes with "Remember this setting": 2 is stored and the
// Connection Wizard opens.
TEST_F(WizardEndToEndTest, StartupYesWithRememberStoresTwoAndOpensTheConnectionWizard) {
    bool asked = false;
    bool wizardShown = false;
    AnswerModal(QStringLiteral("AskUserRememberSetting"), [&](QWidget* w) {
        asked = w->findChild<QLabel*>(QStringLiteral("TextLbl"))->text() == "Run recorder connection wizard?";
        w->findChild<QCheckBox*>(QStringLiteral("RememberBox"))->setChecked(true);
        w->findChild<QPushButton*>(QStringLiteral("YesBtn"))->click();
    });
    AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
        wizardShown = true;
        static_cast<TForm1*>(w)->CloseBtn->click();
    });
    StartProgram({}, {QStringLiteral("pantrell")}, true);
    ASSERT_FALSE(HasFatalFailure());
    SpinUntil([&] { return wizardShown; }, 60000);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(wizardShown);
    EXPECT_EQ(Registry(EditionName(EditionIndex))
                  .ReadInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), 0),
              2);
}

// Wizards > "ComBox Connection" over two simulators on pseudo-terminals: No on the first port,
// Yes on the second, which becomes the program's port and is saved.
TEST_F(WizardEndToEndTest, ComBoxWizardOverTwoPortsNoThenYesKeepsTheSecond) {
    SimProcess first({"--preset", "idle"});
    SimProcess second({"--preset", "idle"});
    const QString a = QString::fromStdString(first.Path());
    const QString b = QString::fromStdString(second.Path());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    SetPortCandidates([a, b] { return QStringList{a, b}; });
    RecordingPresenter* p = presenter.get();
    const auto record = presenter->OnShow;
    int asked = 0;
    presenter->OnShow = [&, p, record](const RecordingPresenter::Call& c) {
        record(c);
        if (c.Caption == "Com Port Wizard")
            p->Script({++asked == 1 ? IDNO : IDYES});
    };
    Action("Wizard_ComBoxConnection")->trigger();
    ResetPortCandidates();
    const QString question = QStringLiteral("Did the yellow PC-lnk light turn on?");
    const auto calls = presenter->Calls();
    QStringList texts;
    for (const auto& c : calls)
        if (c.Caption == "Com Port Wizard")
            texts << c.Text;
    EXPECT_EQ(texts, (QStringList{a + "\r" + question, b + "\r" + question}));
    // Both questions while the wizard's one step "Check Yellow Light" shows.
    EXPECT_EQ(StepsAt("Com Port Wizard"), (std::vector<int>{0, 0})) << StopsText().toStdString();
    EXPECT_EQ(Form2.ComPortNumber, b);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral("PowOn"));
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadString("Communication", "Port", ""), b);
    CloseComPort();
}

// The com-box wizard cancelled on a port the user never chose: the program is back on the user's
// own port, open as before, the one the status bar and the settings name; F10 then connects
// through it at once (it used to time out on the port the wizard had left open).
TEST_F(WizardEndToEndTest, ComBoxWizardCancelledKeepsTheUsersPortAndF10Connects) {
    SimProcess own({"--preset", "measuring", "--serial", "1234"});
    SimProcess other({"--preset", "idle", "--serial", "4321"});
    const QString mine = QString::fromStdString(own.Path());
    const QString offered = QString::fromStdString(other.Path());
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_FALSE(offered.isEmpty());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    TypePort(mine);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Form().StatusText(2), QStringLiteral("PowOn"));
    const QString shown = Form().StatusText(3); // "pts/N"
    ASSERT_EQ("/dev/" + shown, mine);

    // The machine's serial ports are not ours: the search offers the other recorder's port first.
    SetPortCandidates([offered, mine] { return QStringList{offered, mine}; });
    answers[QStringLiteral("Com Port Wizard")] = IDCANCEL;
    const std::size_t before = presenter->CallCount();
    Action("Wizard_ComBoxConnection")->trigger();
    ResetPortCandidates();
    const auto calls = presenter->Calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().Text, offered + "\rDid the yellow PC-lnk light turn on?");
    EXPECT_EQ(Form2.ComPortNumber, mine);
    ASSERT_NE(Form2.ComPort(), nullptr);
    EXPECT_TRUE(Form2.PortPowered);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral("PowOn"));
    EXPECT_EQ(Form().StatusText(3), shown);
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadString("Communication", "Port", ""), mine);

    answers.erase(QStringLiteral("Com Port Wizard"));
    Connect(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral("On-line"));
    for (std::size_t i = before + 1; i < presenter->CallCount(); ++i)
        EXPECT_NE(presenter->Calls()[i].Caption, QStringLiteral("Communication Fault!"))
            << presenter->Calls()[i].Text.toStdString();
    EXPECT_EQ(CurrentLogger->SerialNumber, Serial);
    CloseComPort();
}

// A first start with an empty home: Yes to the start-up question, then "Close" at once. No port
// was chosen, so there is no tile for one and nothing fails: no communication fault.
TEST_F(WizardEndToEndTest, FirstStartWizardClosedAtOnceReportsNoDeviceError) {
    bool wizardShown = false;
    QStringList tiles;
    bool pathField = false;
    AnswerModal(QStringLiteral("AskUserRememberSetting"),
                [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("YesBtn"))->click(); });
    AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
        wizardShown = true;
        auto* form = static_cast<TForm1*>(w);
        for (TWizSimpleDeviceCOM* t : form->Tiles())
            tiles << t->PortName();
        pathField = form->TypedPath && form->TypedPath->isVisible();
        form->CloseBtn->click();
    });
    StartProgram({}, {QStringLiteral("pantrell")}, true);
    ASSERT_FALSE(HasFatalFailure());
    SpinUntil([&] { return wizardShown; }, 60000);
    ASSERT_TRUE(wizardShown);
    Spin(200);
    EXPECT_FALSE(tiles.contains(QStringLiteral("0"))) << tiles.join(", ").toStdString();
    EXPECT_TRUE(pathField);
    for (const auto& c : presenter->Calls())
        EXPECT_NE(c.Caption, QStringLiteral("Communication Fault!")) << c.Text.toStdString();
    EXPECT_EQ(Form2.ComPortNumber, QStringLiteral("0"));
    EXPECT_FALSE(Form2.PortPowered);
}

// The simulator's pseudo-terminal, which the system never lists, typed into the wizard's path
// field: its tile turns green and "Next" connects through it. While the connect runs (the
// retrieval question, held open past the timer's look at the ports), the port just taken has no
// tile again.
TEST_F(WizardEndToEndTest, ATypedPathInTheConnectionWizardConnectsToTheSimulator) {
    SimProcess sim({"--preset", "measuring"});
    const QString path = QString::fromStdString(sim.Path());
    ASSERT_FALSE(path.isEmpty());
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Form2.ComPortNumber, QStringLiteral("0"));

    TForm1* wizard = nullptr;
    bool tileDuringConnect = true;
    bool asked = false;
    AnswerModal(QStringLiteral("AskUserRememberSetting"), [&](QWidget* w) {
        asked = true;
        Spin(1500);
        tileDuringConnect = false;
        for (TWizSimpleDeviceCOM* t : wizard->Tiles())
            tileDuringConnect = tileDuringConnect || t->PortName() == path;
        w->findChild<QPushButton*>(QStringLiteral("NoBtn"))->click();
    });
    QString serialText;
    int page = -1;
    AnswerModal(QStringLiteral("WizardSimple"), [&](QWidget* w) {
        wizard = static_cast<TForm1*>(w);
        wizard->TypedPath->setText(path);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(wizard->TypedPath, &enter);
        TWizSimpleDeviceCOM* tile = nullptr;
        for (TWizSimpleDeviceCOM* t : wizard->Tiles())
            if (t->PortName() == path)
                tile = t;
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->Selected());
        ASSERT_TRUE(SpinUntil([&] { return tile->IsAvailable(); }, 60000));
        wizard->NextBtn->click();
        page = wizard->Page();
        serialText = wizard->RecorderSerialLbl->text();
        wizard->CloseBtn->click();
    });
    Action("SimpleWizard1")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(tileDuringConnect);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(serialText, QStringLiteral("Serial: ") + TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial));
    EXPECT_EQ(Form2.ComPortNumber, path);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    CloseComPort();
}

// A typed port that does not exist: the box names it with the system's reason; F10 then names it
// again and asks before any other port is opened, and No opens none.
TEST_F(WizardEndToEndTest, ATypedPortThatDoesNotExistIsNamedAndF10TriesNoOtherPort) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ChooseModel2();
    Action("NewType1")->trigger();
    const QString path = dir.filePath(QStringLiteral("no-such-port"));
    const QString fault = "Device error\rUnable to access the communication port\r";
    const QString reason = path + ": No such file or directory";
    TypePort(path);
    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_EQ(presenter->Calls().back().Text, fault + "Port disable /Power off!\r" + reason);

    int searched = 0;
    SetPortCandidates([&] {
        ++searched;
        return QStringList{};
    });
    answers[QStringLiteral("Communication Fault!")] = IDNO;
    const std::size_t before = presenter->CallCount();
    Action("Connect1")->trigger();
    ResetPortCandidates();
    const auto calls = presenter->Calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().Caption, QStringLiteral("Communication Fault!"));
    EXPECT_EQ(calls.back().Text, fault + reason + "\r\rSearch the other serial ports?");
    EXPECT_EQ(searched, 0);
    EXPECT_EQ(Form2.ComPort(), nullptr);
    EXPECT_EQ(Form2.ComPortNumber, path);
    EXPECT_EQ(Form().StatusText(2), QStringLiteral("-Off-"));
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
}

// --- The task wizards -----------------------------------------------------------------------

TEST_F(WizardEndToEndTest, StartRecorderWizardProgramsTheRecorderWhichThenMeasures) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Idle);
    ChooseModel2();
    DefineTenSecondsFromAnHour();
    Action("Wizard_StartRecorder")->trigger();
    // Recorder Type, Insert Recorder, (Connection), Define Measurement Sequence (the interval
    // question, then model 2's single-interval dialog), Start Recorder; no repeat question
    // outside multi-start mode.
    EXPECT_EQ(StepsAt("NewRecForm"), std::vector<int>{0}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Wizard: Insert recorder"), std::vector<int>{1}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("SingleOrMultipleInterval"), std::vector<int>{3}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("DefNMSTDPSForm"), std::vector<int>{3}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Start New Measurement Sequence"), std::vector<int>{4}) << StopsText().toStdString();
    EXPECT_TRUE(StepsAt("Repeat wizard").empty());
    EXPECT_FALSE(WizardPanel()->isVisible());
    // The simulator measures the new sequence: every 10 s from the start.
    const recsim::RecorderState& s = engine->State();
    EXPECT_EQ(s.runState, 0);
    EXPECT_TRUE(s.schedule.active);
    EXPECT_EQ(s.schedule.periodSecs[1], 10u);
}

// In multi-start mode the previous recorder's sequence is reused and the repeat question comes;
// Yes starts the wizard again (here stopped at its "Insert Recorder" by Cancel).
TEST_F(WizardEndToEndTest, StartRecorderWizardInMultiStartModeAsksToRepeatAndYesRunsItAgain) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Idle);
    const TDateTime start = Now() + 1.0 / 24;
    NmsDefinition().NmsStartDate = std::floor(start);
    NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
    NmsDefinition().NmsMultiInterval = false;
    NmsDefinition().NmsSingleInterval = TNmsSingleInterval{};
    NmsDefinition().NmsSingleInterval.Seconds = 10;
    NmsDefinition().MultiStartMode = true;
    answers[QStringLiteral("Repeat wizard")] = IDYES;
    int inserts = 0;
    std::size_t labelsAgain = 0;
    RecordingPresenter* p = presenter.get();
    const auto record = presenter->OnShow;
    presenter->OnShow = [&, p, record](const RecordingPresenter::Call& c) {
        record(c);
        if (c.Caption == "Wizard: Insert recorder" && ++inserts == 2) {
            labelsAgain = WizardPanel()->StepLabels().size();
            p->Script({IDCANCEL});
        }
    };
    Action("Wizard_StartRecorder")->trigger();
    SpinUntil([&] { return inserts >= 2; }, 60000);
    // No type dialog and no sequence dialog: both come from the previous recorder.
    EXPECT_TRUE(StepsAt("NewRecForm").empty()) << StopsText().toStdString();
    EXPECT_TRUE(StepsAt("SingleOrMultipleInterval").empty()) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Repeat wizard"), std::vector<int>{5}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Wizard: Insert recorder"), (std::vector<int>{1, 1})) << StopsText().toStdString();
    // The second run rebuilt its step labels: none left over from the first.
    EXPECT_EQ(labelsAgain, 6u);
    EXPECT_TRUE(engine->State().schedule.active);
    EXPECT_FALSE(WizardPanel()->isVisible());
    NmsDefinition().MultiStartMode = false;
}

TEST_F(WizardEndToEndTest, RetrieveAndViewWizardGivesTheFilesWindowsAndChartThenReleasesTheRecorder) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Measuring);
    ChooseModel2();
    auto question = AnswerRetrieveQuestion(false);
    const int chartsBefore = static_cast<int>(Charts().size());
    Action("Wizard_RetrieveandViewData")->trigger();
    *question = nullptr;
    EXPECT_EQ(StepsAt("NewRecForm"), std::vector<int>{0}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Wizard: Insert recorder"), std::vector<int>{1}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("AskUserRememberSetting"), std::vector<int>{2}) << StopsText().toStdString();
    EXPECT_TRUE(StepsAt("Repeat wizard").empty());
    const QString mid = Form().State.Files.MidFileName;
    const QString name = QFileInfo(mid).completeBaseName();
    for (const char* ext : {".DAD", ".DAT", ".CIT", ".MIT"})
        EXPECT_TRUE(QFileInfo(mid.chopped(4) + ext).isFile()) << ext;
    for (const QString& file : {name + ".MIT", name + ".CIT"})
        EXPECT_TRUE(ChildTitles().contains(file)) << file.toStdString();
    // "After DR View": the data in a chart window.
    EXPECT_EQ(static_cast<int>(Charts().size()), chartsBefore + 1);
    // Disconnect: the recorder released, asleep.
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_FALSE(engine->State().awake);
    EXPECT_FALSE(WizardPanel()->isVisible());
}

// In multi-start mode the same wizard asks to repeat at its end (No here: nothing follows).
TEST_F(WizardEndToEndTest, RetrieveAndViewWizardInMultiStartModeAsksToRepeat) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Measuring);
    NmsDefinition().MultiStartMode = true;
    answers[QStringLiteral("Repeat wizard")] = IDNO;
    auto question = AnswerRetrieveQuestion(false);
    Action("Wizard_RetrieveandViewData")->trigger();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    *question = nullptr;
    NmsDefinition().MultiStartMode = false;
    // The type comes from the previous recorder: no dialog; the repeat question on step 5, once.
    EXPECT_TRUE(StepsAt("NewRecForm").empty()) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Repeat wizard"), std::vector<int>{5}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Wizard: Insert recorder"), std::vector<int>{1}) << StopsText().toStdString();
    EXPECT_TRUE(QFileInfo(Form().State.Files.MidFileName.chopped(4) + ".DAT").isFile());
    EXPECT_FALSE(WizardPanel()->isVisible());
}

// Quick retrieve and restart: no report windows, a new start, the repeat question always; Yes
// runs the wizard again, whose retrieval asks its question (no measurements yet), here Cancel.
TEST_F(WizardEndToEndTest, QuickRetrieveAndRestartAsksToRepeatAndYesRunsItAgain) {
    VirtualClockScope clock;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    UseSimulatedRecorder(recsim::Preset::Measuring);
    auto question = AnswerRetrieveQuestion(false);
    DefineTenSecondsFromAnHour();
    answers[QStringLiteral("Repeat wizard")] = IDYES;
    answers[QStringLiteral("Retrieve Data")] = IDCANCEL;
    const QStringList childrenBefore = ChildTitles();
    Action("Wizard_QuickRetrieveandRestartRecorder")->trigger();
    // The repeat comes as a queued trigger once this run has ended.
    SpinUntil([&] { return !StepsAt("Retrieve Data").empty(); }, 60000);
    *question = nullptr;
    // Connection, Retrieve Data, Define Measurement Sequence, Start Recorder, Repeat Wizard.
    EXPECT_EQ(StepsAt("SingleOrMultipleInterval"), std::vector<int>{2}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("DefNMSTDPSForm"), std::vector<int>{2}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Start New Measurement Sequence"), std::vector<int>{3}) << StopsText().toStdString();
    EXPECT_EQ(StepsAt("Repeat wizard"), std::vector<int>{4}) << StopsText().toStdString();
    // The second run: its retrieval step asks, in the middle of the wizard.
    EXPECT_EQ(StepsAt("Retrieve Data"), std::vector<int>{1}) << StopsText().toStdString();
    // The first run's retrieval converted measurement 0 without opening its reports.
    const QString recorder = TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial);
    EXPECT_TRUE(QFileInfo(dir.filePath("Kvo Brivo PU/") + recorder + "/0" + recorder + ".DAT").isFile());
    for (const QString& title : ChildTitles())
        EXPECT_FALSE(title.endsWith(".MIT") || title.endsWith(".CIT")) << title.toStdString();
    // The first run started the recorder on its 10 s sequence; the second run's connect stopped
    // it (register 45 := 3), as a connect stops a recorder.
    const recsim::RecorderState& s = engine->State();
    EXPECT_TRUE(s.schedule.started);
    EXPECT_EQ(s.schedule.periodSecs[1], 10u);
    EXPECT_TRUE(s.schedule.stopped);
    EXPECT_FALSE(s.schedule.active);
    EXPECT_EQ(s.rid[45], 3);
    EXPECT_FALSE(WizardPanel()->isVisible());
}

} // namespace
