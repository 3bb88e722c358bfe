// The maintenance paths that write a whole ID memory, through the real window against
// recorder-sim on a pseudo-terminal: the new-constants wizard on a model-0 recorder (under a
// runner with the wizard framework's rules) and "Recorder Backup", also cut mid-write. A second
// F10 reads back what the recorder holds. Then the window's shell members the wizards call.
#include "app/RecorderCommands.h"
#include "app/WizardSteps.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/SequenceWizards.h"
#include "recorder/MemoryImages.h"
#include "operations/NewRBD.h"
#include "operations/SleepSteps.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "core/LoggerType.h"
#include "platform/Registry.h"
#include "app/SequenceCommands.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/NmsControls.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/WindowTest.h"
#include "support/TestFiles.h"
#include "support/WizardRunner.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class MaintenanceWizardEndToEndTest : public WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        ResetNewRBD();
    }

    // The program with its port on the simulator for each model in Models; the last one current
    // (model 0 allowed besides model 2).
    void Start(const QString& PortPath, std::initializer_list<TLoggerType> Models = {KvoBrivoNr}) {
        TApplicationOptions options;
        options.AllowedModels = {KvoBrivoNr, MoorlinMiniNr};
        StartProgram(options);
        ASSERT_FALSE(HasFatalFailure());
        for (TLoggerType model : Models) {
            ChooseModel(model);
            ASSERT_FALSE(HasFatalFailure());
            TypePort(PortPath);
        }
    }
    // "Retrieve recorder data?", when a connect asks it, answered No.
    std::shared_ptr<std::function<void()>> DeclineRetrieval() {
        return AnswerModal(QStringLiteral("AskUserRememberSetting"), [](QWidget* modal) {
            auto* no = modal->findChild<QPushButton*>(QStringLiteral("NoBtn"));
            ASSERT_NE(no, nullptr);
            no->click();
        });
    }
    // The restore's sequence-number dialog: 300 and 50 %, OK.
    static std::shared_ptr<std::function<void()>> AnswerSeqNrDialog() {
        return AnswerModal(QStringLiteral("DefSeqNrForm"), [](QWidget* modal) {
            auto* snr = modal->findChild<QSpinBox*>(QStringLiteral("Snr"));
            auto* bl = modal->findChild<QSpinBox*>(QStringLiteral("Bl"));
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("Button1"));
            ASSERT_TRUE(snr && bl && ok);
            snr->setValue(300);
            bl->setValue(50);
            ok->click();
        });
    }
    bool Boxed(const QString& Caption) const {
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                return true;
        return false;
    }
    QStringList Captions() const {
        QStringList out;
        for (const auto& c : presenter->Calls())
            out << c.Caption;
        return out;
    }

};

TEST_F(MaintenanceWizardEndToEndTest, NewConstantsWizardOnAModel0RecorderOverAPseudoTerminal) {
    // Serial 549: the old ID generation, written with the echoed form without acknowledge.
    SimProcess sim({"--model", "0", "--serial", "549", "--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    // Each model keeps its own port setting; the wizard starts on model 2.
    Start(QString::fromStdString(path), {MoorlinMiniNr, KvoBrivoNr});
    ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);

    // The new constants: 1.0 first, zeros, then A = 0xABC (2748) and B = 0x123 (291).
    const QString name = TCurrentLogger::MakeRecorderName(MoorlinMiniNr, 549);
    WriteFileBytes(Form().State.RbdDir + "/" + name + ".NCT", "1.0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n2748\r\n291\r\n");

    auto retrieval = DeclineRetrieval();
    auto dialog = AnswerSeqNrDialog();
    const QStringList trace = WizardRunner::FromSteps(NewConstantsWizardSteps(Form().CommandView())).Run();
    *retrieval = nullptr;
    *dialog = nullptr;

    EXPECT_EQ(trace, (QStringList{"Moorlin mini Type 1", "Cable Connection 1", "Connection 1", "RID + NTC -> RBN 1",
                                  "RBN -> Recorder 1"}))
        << Captions().join(" | ").toStdString() << " " << presenter->Calls().back().Text.toStdString();
    EXPECT_EQ(CurrentLogger->GetLoggerType(), MoorlinMiniNr);
    EXPECT_EQ(CurrentLogger->RecorderName, name);
    // The box asked for the cable (a model-0 recorder is not a box recorder); then the notices.
    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_EQ(presenter->Calls().front().Caption, "Wizard: Insert recorder");
    EXPECT_EQ(presenter->Calls().front().Text, "Please connect the recorder with the cable");
    EXPECT_TRUE(Boxed("RID + NCT -> RBN"));
    EXPECT_TRUE(Boxed("Backup operation"));
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);

    // The .RBN is the image written: the recorder's own ID memory with the new constants.
    const int length = LoggerTypeTable[MoorlinMiniNr].RidLength;
    const QByteArray rbn = ReadFileBytes(Form().State.RbdDir + "/" + name + ".RBN");
    ASSERT_EQ(rbn.size(), length);
    const std::vector<uint8_t> readAtConnect = CurrentRecorder().RidImage; // the connect of step 3
    const std::vector<uint8_t> written = CurrentRecorder().SettingsImage;

    // A second F10 reads the ID memory back from the recorder (the raw read: the connect puts the
    // RAM's data address into its own image).
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    for (int r = 1; r <= length; ++r)
        ASSERT_EQ(CurrentRecorder().RidReadImage[static_cast<std::size_t>(r)], written[static_cast<std::size_t>(r)]) << "register " << r;
    // 1.0 as an 80-bit extended, least significant byte first: mantissa 0x8000000000000000,
    // exponent 0x3FFF.
    const uint8_t one[] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(90 + i)], one[i]) << i;
    // 85 = 0xABC mod 256 = 0xBC; 86 = 0xA or (0x1 shl 4) = 0x1A; 87 = 0x123 mod 256 = 0x23.
    EXPECT_EQ(CurrentRecorder().RidImage[85], 0xBC);
    EXPECT_EQ(CurrentRecorder().RidImage[86], 0x1A);
    EXPECT_EQ(CurrentRecorder().RidImage[87], 0x23);
    EXPECT_EQ(CurrentRecorder().RidImage[15], static_cast<uint8_t>(readAtConnect[15] + 1));
    // 300 = 1 x 256 + 44; 50 % = 32767.5 -> 32767 = 127 x 256 + 255.
    EXPECT_EQ(CurrentRecorder().RidImage[43], 44);
    EXPECT_EQ(CurrentRecorder().RidImage[44], 1);
    EXPECT_EQ(CurrentRecorder().RidImage[16], 255);
    EXPECT_EQ(CurrentRecorder().RidImage[17], 127);
    // Everything outside the constants, the dates and the restore's registers is the recorder's own.
    EXPECT_EQ(CurrentRecorder().RidImage[200], readAtConnect[200]);
    // The .RBN holds the same constants.
    for (int r : {85, 86, 87, 90, 97, 98, 99, 15})
        EXPECT_EQ(static_cast<uint8_t>(rbn[r - 1]), CurrentRecorder().RidImage[static_cast<std::size_t>(r)]) << "register " << r;
}

// "Change Battery Life" against recorder-sim as a user starts it: the simulated recorder was
// calibrated 84 days before today, so the dialog opens with every label filled and a sleep share
// that fits a battery: 84 (or 85, by the hour) days are 12 weeks; 1.126 per hour x 24 x 84 =
// 2270.0 (x 85 = 2297.0) of the capacity 46750 is 4.86 % (4.91 %): 5.
TEST_F(MaintenanceWizardEndToEndTest, ChangeBatteryDialogShowsFiguresOfTheSimulatedRecorder) {
    SimProcess sim({"--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());

    auto retrieval = DeclineRetrieval();
    QStringList texts;
    auto dialog = AnswerModal(QStringLiteral("BatteryLifeForm"), [&texts](QWidget* modal) {
        for (const char* name : {"RecorderDefBattLeftlb", "CalcTotSleepWeeksLb", "CalcSleepUsedLb",
                                 "NmsPerWeekLb", "WeeksUseageLb", "CalcbattleftLb"}) {
            auto* label = modal->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            texts << label->text();
        }
        modal->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    const auto modelChosen = [](int) { return true; };
    const QStringList trace = WizardRunner::FromSteps(ChangeBatteryWizardSteps(Form().CommandView(), modelChosen)).Run();
    *retrieval = nullptr;
    *dialog = nullptr;

    EXPECT_EQ(trace,
              (QStringList{"Recorder Type 1", "Insert Recorder 1", "Connection 1", "Set New Battery Life 0"}))
        << Captions().join(" | ").toStdString();
    const QDate calibrated = QDate::currentDate().addDays(-84);
    EXPECT_EQ(CurrentRecorder().RidImage[12], calibrated.day());
    EXPECT_EQ(CurrentRecorder().RidImage[13], calibrated.month());
    EXPECT_EQ(CurrentRecorder().RidImage[14], calibrated.year() - 2000);
    EXPECT_EQ(texts, (QStringList{QString::number(EstimateResults().NmsCalcResult.BatteryNow), "12", "5",
                                  "- (press Calculate NMS)", "-", "-"}));
}

// "Write Battery Life To Recorder" with 85 % typed: 85 x 655.35 = 55704.75 -> 55705 = 217 x 256
// + 153 in registers 17 and 16, and 55705 / 655.35 = 85.0004 -> 85 %. The main window's status bar
// shows that figure while the sleep notice is up, the recorder still on-line; once the recorder is
// asleep it is off-line and the battery panel empties. The next F10 reads the value back and
// shows the same figure.
TEST_F(MaintenanceWizardEndToEndTest, ChangeBatteryShowsTheWrittenFigureWhileTheRecorderGoesToSleep) {
    SimProcess sim({"--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());

    auto retrieval = DeclineRetrieval();
    int connectFigure = -1;
    auto dialog = AnswerModal(QStringLiteral("BatteryLifeForm"), [&connectFigure](QWidget* modal) {
        connectFigure = EstimateResults().NmsCalcResult.BatteryNow;
        auto* direct = modal->findChild<QRadioButton*>(QStringLiteral("UserDefRb"));
        auto* percent = modal->findChild<QSpinBox*>(QStringLiteral("UserTotBattLeft"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OkBtn"));
        ASSERT_TRUE(direct && percent && ok);
        direct->click();
        percent->setValue(85);
        ok->click();
    });
    QStringList atSleepNotice; // the battery panel, and whether the recorder was still on-line
    presenter->OnShow = [this, &atSleepNotice](const RecordingPresenter::Call& Call) {
        if (Call.Caption == "Sleep mode activation")
            atSleepNotice << Form().StatusText(4)
                          << (CurrentRecorder().RecorderOnline ? QStringLiteral("on-line")
                                                               : QStringLiteral("off-line"));
    };
    const auto modelChosen = [](int) { return true; };
    const QStringList trace =
        WizardRunner::FromSteps(ChangeBatteryWizardSteps(Form().CommandView(), modelChosen)).Run();
    presenter->OnShow = nullptr;
    *retrieval = nullptr;
    *dialog = nullptr;

    EXPECT_EQ(trace,
              (QStringList{"Recorder Type 1", "Insert Recorder 1", "Connection 1", "Set New Battery Life 1",
                           "Write Battery Life To Recorder 1", "Repeat Wizard 1"}))
        << trace.join(" | ").toStdString() << ": " << Captions().join(" | ").toStdString();
    // The repeat question was answered OK, not Yes: the wizard does not start again.
    EXPECT_NE(connectFigure, 85); // the connect's own estimate
    EXPECT_EQ(atSleepNotice, (QStringList{"Battery Remaining: 85%", "on-line"}))
        << atSleepNotice.join(" | ").toStdString();
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_TRUE(SpinUntil([this] { return Form().StatusText(4).isEmpty(); }, 60000))
        << Form().StatusText(4).toStdString();

    Connect(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CurrentRecorder().RidImage[17], 217);
    EXPECT_EQ(CurrentRecorder().RidImage[16], 153);
    EXPECT_TRUE(SpinUntil([this] { return Form().StatusText(4) == "Battery Remaining: 85%"; }, 60000))
        << Form().StatusText(4).toStdString();
}

TEST_F(MaintenanceWizardEndToEndTest, NewConstantsWizardStopsBeforeAnyWrite) {
    SimProcess sim({"--model", "0", "--serial", "549", "--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path), {MoorlinMiniNr});
    const QString name = TCurrentLogger::MakeRecorderName(MoorlinMiniNr, 549);
    const QString nct = Form().State.RbdDir + "/" + name + ".NCT";
    const QString rbn = Form().State.RbdDir + "/" + name + ".RBN";
    const auto wizard = [this] { return WizardRunner::FromSteps(NewConstantsWizardSteps(Form().CommandView())).Run(); };

    // Cancel at "Insert Recorder": no connection.
    presenter->Script({IDCANCEL});
    EXPECT_EQ(wizard(), (QStringList{"Moorlin mini Type 1", "Cable Connection 0"}));
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);

    // Line 8 above 4095: the constants step refuses; nothing is written, no .RBN.
    WriteFileBytes(nct, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n4096\r\n");
    presenter = RecordingPresenter::Install();
    presenter->DefaultAnswer = IDOK;
    auto retrieval = DeclineRetrieval();
    EXPECT_EQ(wizard(), (QStringList{"Moorlin mini Type 1", "Cable Connection 1", "Connection 1", "RID + NTC -> RBN 0"}));
    *retrieval = nullptr;
    EXPECT_EQ(presenter->Calls().back().Caption, "NCT File Error");
    EXPECT_EQ(presenter->Calls().back().Text, "The NCT file is not valid\r" + nct + "\rLine 8");
    EXPECT_FALSE(QFileInfo::exists(rbn));
    const std::vector<uint8_t> before = CurrentRecorder().RidReadImage;

    // The recorder holds what it held.
    CloseComPort();
    CurrentRecorder().RecorderOnline = false;
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentRecorder().RidReadImage, before);
}

// "Recorder Backup" on the model-2 recorder's own ID memory with other temperature constants
// (registers 140..149); the file is chosen in the open dialog.
class RecorderBackupEndToEndTest : public MaintenanceWizardEndToEndTest {
protected:
    // Connects, writes the backup file and chooses it through "Recorder Backup".
    void RestoreThroughTheWindow() {
        Connect(false);
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        ASSERT_EQ(CurrentLogger->RecorderName, "M1234") << "the file name below";
        backup = CurrentRecorder().RidImage;
        for (int r = 140; r < 150; ++r)
            backup[static_cast<std::size_t>(r)] = static_cast<uint8_t>(200 + r - 140);
        const int length = LoggerTypeTable[KvoBrivoNr].RidLength;
        const QString file = Form().State.RbdDir + "/M1234.RBD";
        WriteFileBytes(file, QByteArray(reinterpret_cast<const char*>(backup.data()) + 1, length));
        presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = IDOK;
        AnswerModal(QString(), [file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        auto seqNr = AnswerSeqNrDialog();
        QAction* restore = Action("RecorderBackup1");
        ASSERT_TRUE(restore->isEnabled());
        restore->trigger();
        *seqNr = nullptr;
    }
    std::vector<uint8_t> backup;
};

TEST_F(RecorderBackupEndToEndTest, BackupWrittenBackAndReadBackOverAPseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path));
    RestoreThroughTheWindow();

    EXPECT_EQ(Captions(), (QStringList{"RBD File Loaded", "Backup operation"}));
    EXPECT_TRUE(LastRestoreStateLine().isEmpty());
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);

    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    for (int r = 140; r < 150; ++r)
        EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(r)], 200 + r - 140) << "register " << r;
    // 300 = 1 x 256 + 44.
    EXPECT_EQ(CurrentRecorder().RidImage[43], 44);
    EXPECT_EQ(CurrentRecorder().RidImage[44], 1);
    EXPECT_EQ(CurrentRecorder().RidImage[45], 1);
    EXPECT_EQ(CurrentRecorder().RidImage[200], backup[200]);
}

TEST_F(RecorderBackupEndToEndTest, WriteCutMidwayIsNeverASuccess) {
    // The recorder falls silent at the 100th written byte of the ID-memory write.
    SimProcess sim({"--preset", "idle", "--serial", "1234", "--fault", "silence:8:1:100"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    Start(QString::fromStdString(path));
    RestoreThroughTheWindow();

    const QStringList captions = Captions();
    EXPECT_FALSE(captions.contains("Backup operation")) << captions.join(" | ").toStdString();
    EXPECT_EQ(captions, (QStringList{"RBD File Loaded", "Communication Fault!", "Data Write Error"}));
    const auto& calls = presenter->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_TRUE(calls[1].Text.endsWith("\r" + SleepSteps::BackupInPart)) << calls[1].Text.toStdString();
    EXPECT_EQ(calls[2].Text, "The parameters in the recorder can be corrupted\rPlease try the BACKUP operation again");
    EXPECT_EQ(LastRestoreStateLine(), SleepSteps::BackupInPart);
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
}

// The wizard's model change takes the new model's own port: the model-0 recorder is reached on
// the port set for model 0, although model 2 (current when the wizard starts) names a port that
// does not exist; model 2 gets its own port back afterwards, in memory and in its file.
TEST_F(MaintenanceWizardEndToEndTest, WizardModelChangeConnectsOnThatModelsOwnPort) {
    SimProcess sim({"--model", "0", "--serial", "549", "--preset", "idle"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    const QString simPort = QString::fromStdString(path);
    const QString noPort = dir.filePath("no-such-port");
    Start(simPort, {MoorlinMiniNr});
    ChooseModel(KvoBrivoNr);
    TypePort(noPort);
    ASSERT_EQ(Form2.ComPortNumber, noPort);

    // The wizard's first three steps: model 0, the cable box, the connect.
    std::vector<TWizardStep> steps = NewConstantsWizardSteps(Form().CommandView());
    steps.resize(3);
    auto retrieval = DeclineRetrieval();
    const QStringList trace = WizardRunner::FromSteps(steps).Run();
    *retrieval = nullptr;
    EXPECT_EQ(trace, (QStringList{"Moorlin mini Type 1", "Cable Connection 1", "Connection 1"}))
        << Captions().join(" | ").toStdString();
    EXPECT_EQ(CurrentLogger->GetLoggerType(), MoorlinMiniNr);
    EXPECT_EQ(Form2.ComPortNumber, simPort);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentLogger->RecorderName, TCurrentLogger::MakeRecorderName(MoorlinMiniNr, 549));

    // Back on model 2 (the port closes with the change): its own port again.
    OpenMenu("Recorder1");
    ASSERT_TRUE(Action("DisconnectRecorder1")->isEnabled());
    Action("DisconnectRecorder1")->trigger();
    ASSERT_TRUE(Action("NewType1")->isEnabled());
    ChooseModel(KvoBrivoNr);
    EXPECT_EQ(Form2.ComPortNumber, noPort);
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadString("Communication", "Port", ""), noPort);
    EXPECT_EQ(IniFile(dir.filePath(LoggerShortNames[MoorlinMiniNr] + ".ini")).ReadString("Communication", "Port", ""),
              simPort);
}

// --- The shell members the wizards call ------------------------------------------------------

class ShellMembersTest : public MaintenanceWizardEndToEndTest {
protected:
    void SetUp() override {
        MaintenanceWizardEndToEndTest::SetUp();
        StartProgram();
    }
    void TearDown() override {
        SetWizardIntervalChoice(nullptr);
        MaintenanceWizardEndToEndTest::TearDown();
    }
};

TEST_F(ShellMembersTest, DefineMeasurementSequenceRunsTheDialogAfterTheIntervalQuestion) {
    ISequenceWizards& shell = SequenceWizards();
    ASSERT_EQ(&shell, static_cast<ISequenceWizards*>(&Form()));
    int mode = 0;
    // The wizards' question "Interval Definition" cancelled: nothing is defined.
    AnswerModal(QStringLiteral("SingleOrMultipleInterval"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(shell.DefineMeasurementSequence(mode, -1));
    // Its default, "Single recording interval (default)", opens model 2's single-interval dialog.
    AnswerModal(QStringLiteral("SingleOrMultipleInterval"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    AnswerModal(QStringLiteral("DefNMSTDPSForm"),
                [](QWidget* w) { static_cast<TDefNMSTDPSForm*>(w)->CancelBtn2->click(); });
    EXPECT_FALSE(shell.DefineMeasurementSequence(mode, -1));

    // Single interval: the model-2 dialog; Cancel gives false, OK true with the weekly usage set.
    SetWizardIntervalChoice([] { return 1; });
    AnswerModal(QStringLiteral("DefNMSTDPSForm"),
                [](QWidget* w) { static_cast<TDefNMSTDPSForm*>(w)->CancelBtn2->click(); });
    EXPECT_FALSE(shell.DefineMeasurementSequence(mode, -1));

    EstimateResults().NmsWeeklyUsage = -1;
    int shown = 0;
    AnswerModal(QStringLiteral("DefNMSTDPSForm"), [&shown](QWidget* w) {
        ++shown;
        static_cast<TDefNMSTDPSForm*>(w)->OKBtn2->click();
    });
    // From a worker the call waits for the dialog on the GUI thread.
    bool fromWorker = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        int m = 0;
        fromWorker = shell.DefineMeasurementSequence(m, -1);
        done = true;
    });
    SpinUntil([&] { return done.load(); }, 20000);
    worker.join();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fromWorker);
    EXPECT_GE(EstimateResults().NmsWeeklyUsage, 0);
}

TEST_F(ShellMembersTest, RepeatWizardTriggersTheWizardsActionOnceTheCallerHasReturned) {
    QAction* wizard = new QAction(&Form());
    wizard->setObjectName(QStringLiteral("Wizard_Repeated"));
    int runs = 0;
    QObject::connect(wizard, &QAction::triggered, [&runs] { ++runs; });

    SequenceWizards().RepeatWizard(QStringLiteral("Wizard_Repeated"));
    EXPECT_EQ(runs, 0) << "not inside the running wizard";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // From a worker thread, and an unknown name, which does nothing.
    std::thread([] {
        SequenceWizards().RepeatWizard(QStringLiteral("Wizard_Repeated"));
        SequenceWizards().RepeatWizard(QStringLiteral("Wizard_Unknown"));
    }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

} // namespace
