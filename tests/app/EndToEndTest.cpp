// The program as a user drives it: the entry function's window, the model chosen in its dialog,
// the port typed into "Serial Ports", Connect (F10) with its progress window and the
// auto-retrieve question, then "Retrieve Data" again. Once against the simulated recorder in
// process (virtual time), once against recorder-sim on a pseudo-terminal (real time), and once
// on a real X display for a screenshot (skipped unless PANTRELL_ARTIFACTS names a folder).
#include "app/DataViewOpener.h"
#include "app/StartUp.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "core/ui/MasterForm.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "operations/Data2PC.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "operations/SettingsTools.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "recsim/Presets.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "sequence/ui/DefDNMSTdPs.h"
#include "sequence/ui/MForm.h"
#include "sequence/ui/NMS.h"
#include "views/ui/DataChart.h"
#include "views/ui/DataSeriesPlottable.h"
#include "support/ModalAnswers.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "support/ProgramState.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "app/ui/WizardSimple.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"
#include "platform/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QDateEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace {



// The data lines of a converted data file: neither header ("#") nor empty.
int DataLineCount(const QString& FileName) {
    const QStringList lines = QString::fromLatin1(ReadFileBytes(FileName)).split(QStringLiteral("\r\n"));
    int count = 0;
    for (const QString& l : lines)
        if (!l.isEmpty() && !l.startsWith(u'#'))
            ++count;
    return count;
}

class EndToEndTest : public WindowTest {
protected:
    // The port's links are SimLinks on the test's recorder, whatever port is named.
    void UseSimulatedRecorder(uint32_t MemoryBytes, int Model = 2, bool Calibrated = false) {
        recsim::PresetOptions options = RecorderOptions(Model, Calibrated);
        options.memoryBytes = MemoryBytes;
        WindowTest::UseSimulatedRecorder(recsim::Preset::Measuring, options);
    }

    // The program started, Model chosen in its dialog, PortPath typed into "Serial Ports" and
    // powered.
    void OpenProgram(const QString& PortPath, TLoggerType Model = KvoBrivoNr) {
        WindowTest::OpenProgram(PortPath, Model);
        if (!HasFatalFailure())
            EXPECT_TRUE(Form2.PortPowered);
    }

    // The whole flow through the menus; PortPath is typed into "Serial Ports".
    void RunFlow(const QString& PortPath, TLoggerType Model = KvoBrivoNr) {
        OpenProgram(PortPath, Model);
        if (HasFatalFailure())
            return;

        // Recorder > Connect (F10): the progress window, then "Retrieve recorder data?" Yes.
        EXPECT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        ASSERT_EQ(Charts().size(), 1u) << "the chart window after the automatic retrieval";

        // Recorder > Retrieve Data again: OK to "Data is already retrieved".
        OpenMenu("Recorder1");
        QAction* retrieve = Action("RetrieveData1");
        ASSERT_TRUE(retrieve->isEnabled());
        EXPECT_EQ(retrieve->toolTip(), "&Retrieve and Convert Data");
        retrieve->trigger();
        QCoreApplication::processEvents();
    }

    // What the flow must have left.
    void ExpectRetrieved(int MemoryBytes) {
        const QString recorder = TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial);
        const QString folder = dir.filePath("Kvo Brivo PU/") + recorder;
        const QString mid = Form().State.Files.MidFileName;
        EXPECT_EQ(QFileInfo(mid).absolutePath(), folder);
        const QString base = mid.left(mid.size() - 4);
        const QString name = QFileInfo(base).fileName();
        EXPECT_EQ(name, "0" + recorder);

        bool alreadyAsked = false;
        for (const auto& c : presenter->Calls())
            alreadyAsked |= c.Text.startsWith("Data is already retrieved\r");
        EXPECT_TRUE(alreadyAsked);

        for (const char* ext : {".MID", ".DAD", ".DAT", ".CIT", ".MIT"})
            EXPECT_TRUE(QFileInfo(base + ext).isFile()) << ext;
        // The second retrieval kept the first one's raw data under its number.
        EXPECT_TRUE(QFileInfo(folder + "/1#" + name + ".DAD").isFile());
        // The archive copies of the converted files.
        const QString archive = folder + "/0/0-" + name;
        EXPECT_EQ(Form().State.ArchiveDir, folder + "/0");
        for (const char* ext : {".DAT", ".CIT"})
            EXPECT_EQ(ReadFileBytes(archive + ext), ReadFileBytes(base + ext)) << ext;

        // The report windows.
        const QStringList children = ChildTitles();
        for (const QString& file : {recorder + ".RIT", recorder + ".RCI", name + ".MIT", name + ".CIT"})
            EXPECT_TRUE(children.contains(file)) << file.toStdString() << " in " << children.join(", ").toStdString();

        EXPECT_EQ(Form().StatusText(2), "On-line");
        EXPECT_FALSE(Form2.CommBusy);

        // The recorder's settings file and the recent list hold the measurement.
        const IniFile ini(CurrentLogger->GetIniFileName());
        EXPECT_EQ(ini.ReadString("History", "LastMeasurement1", ""), mid);
        EXPECT_EQ(ini.ReadString("Path", "DataPath", ""), folder + "/");
        EXPECT_EQ(Form().State.RecentMeasurements.Item(0), mid);
        EXPECT_TRUE(Action("LM1")->isVisible());
        EXPECT_EQ(Action("LM1")->text(), "&1 " + mid);
        EXPECT_EQ(Form().RecentRecorders.Item(0), folder + "/" + recorder + ".RID");

        // The log.
        const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()));
        EXPECT_TRUE(log.contains("]Connected to recorder (" + recorder + ") Mode: measurement\r\n")) << log.toStdString();
        // The automatic retrieval runs the download alone; the menu command logs itself first.
        EXPECT_EQ(log.count("]Retrieving data from recorder (" + recorder + ")\r\n"), 1) << log.toStdString();
        const QString bytes = QString::number(MemoryBytes);
        EXPECT_EQ(log.count("]Recorder data retrieved: " + bytes + " of " + bytes + " bytes\r\n"), 2) << log.toStdString();

        // A chart window with every converted row after each retrieval, and one more from
        // View > Data Trend and Table > "Data file (DAT)" > "Current".
        const int rows = DataLineCount(base + ".DAT");
        EXPECT_GT(rows, 0);
        ASSERT_EQ(Charts().size(), 2u);
        OpenMenu("DataTrend1");
        QAction* current = Action("ViewCurrentDAT");
        ASSERT_NE(current, nullptr);
        ASSERT_TRUE(current->isEnabled());
        current->trigger();
        const std::vector<TDataChart*> charts = Charts();
        ASSERT_EQ(charts.size(), 3u);
        for (TDataChart* chart : charts) {
            EXPECT_EQ(chart->Data()->RowCount(), rows);
            EXPECT_EQ(chart->windowTitle(), "Chart \"" + name + ".DAT (" + folder + ")\"");
        }
    }

    // --- Starting a recorder ---------------------------------------------------------------

    // Recorder > Connect (F10) to a recorder without data to retrieve.
    void ConnectF10() {
        Action("Connect1")->trigger();
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        EXPECT_EQ(Form().StatusText(2), "On-line");
    }
    // What the sequence dialogs would store: a start an hour ahead, one measurement every 10 s.
    static void DefineStartInAnHour() {
        const TDateTime start = Now() + 1.0 / 24;
        NmsDefinition().NmsStartDate = std::floor(start);
        NmsDefinition().NmsStartTime = start - NmsDefinition().NmsStartDate;
        NmsDefinition().NmsMultiInterval = false;
        NmsDefinition().NmsSingleInterval = TNmsSingleInterval{};
    }
    TNMSForm* StartWindow() { return Form().findChild<TNMSForm*>(QStringLiteral("NMSForm")); }
    // Recorder > "&Start New Measurement Sequence"; the confirmation is answered OK by the
    // presenter. With FailureLine, the start window must stay open with that line last and
    // "Close" enabled: the line is checked there and Close clicked.
    void TriggerStart(const QString& FailureLine = QString()) {
        OpenMenu("Recorder1");
        QAction* start = Action("StartNewMeasSeq1");
        ASSERT_TRUE(start->isEnabled());
        EXPECT_EQ(start->text(), "&Start New Measurement Sequence");
        bool closedByHand = false;
        if (!FailureLine.isEmpty()) {
            AnswerModalWhen(
                QStringLiteral("NMSForm"),
                [](QWidget* w) { return static_cast<TNMSForm*>(w)->StopBtn->isEnabled(); },
                [&closedByHand, FailureLine](QWidget* w) {
                    auto* form = static_cast<TNMSForm*>(w);
                    EXPECT_EQ(form->Lines().last().toStdString(), FailureLine.toStdString());
                    EXPECT_FALSE(form->Running());
                    closedByHand = true;
                    form->StopBtn->click();
                });
        }
        start->trigger();
        EXPECT_EQ(closedByHand, !FailureLine.isEmpty());
        ASSERT_NE(StartWindow(), nullptr);
        EXPECT_FALSE(StartWindow()->isVisible());
        EXPECT_FALSE(Form2.CommBusy);
    }
    // The text of the last box with Caption; empty when none came.
    QString LastBoxText(const QString& Caption) const {
        QString text;
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                text = c.Text;
        return text;
    }
    QString RitText() const { return QString::fromLatin1(ReadFileBytes(RecorderFile(".RIT"))); }
    int BoxesWithCaption(const QString& Caption) const {
        int n = 0;
        for (const auto& c : presenter->Calls())
            n += c.Caption == Caption;
        return n;
    }
    QString RecorderFile(const QString& Extension) const {
        const QString recorder = TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial);
        return dir.filePath("Kvo Brivo PU/") + recorder + "/" + recorder + Extension;
    }

    // What a retrieval of the calibrated model-19 recorder (3000 bytes) must have left.
    void ExpectMagneticOutputs();
};

TEST_F(EndToEndTest, ConnectAndRetrieveThroughTheMenusOnTheSimulatedRecorder) {
    VirtualClockScope clock;
    UseSimulatedRecorder(3000);
    RunFlow(QStringLiteral("/dev/simulated"));
    ExpectRetrieved(3000);
    // The model and the typed port are kept for the next start.
    const IniFile app(dir.filePath("KvoM.ini"));
    EXPECT_EQ(app.ReadString("Communication", "Port", ""), "/dev/simulated");
    EXPECT_EQ(app.ReadString("History", "LastRecorder1", ""), Form().RecentRecorders.Item(0));
}

TEST_F(EndToEndTest, ConnectAndRetrieveThroughTheMenusOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    RunFlow(QString::fromStdString(path));
    ExpectRetrieved(600);
    CloseProgram();
}

// The user's start: F10, Recorder > "&Start New Measurement Sequence", OK; every step OK, the
// start window closes by itself and the .RDT opens; a second F10 finds the new sequence.
TEST_F(EndToEndTest, StartThroughTheMenusOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    OpenProgram(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());
    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());

    // Without a sequence dialog the defined start is the program's start: too early, refused
    // before anything is written; the recorder stays connected.
    TriggerStart(StartStateText(TStartRecorderState::NotChanged));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BoxesWithCaption("Start time error"), 1);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(Form().StatusText(2), "On-line");
    EXPECT_NE(Form().FindTextChild(StartBasePath + ".MDT"), nullptr);

    DefineStartInAnHour();
    const int confirmsBefore = BoxesWithCaption("Start New Measurement Sequence Activation");

    TriggerStart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BoxesWithCaption("Start New Measurement Sequence Activation"), confirmsBefore + 1);
    const QStringList lines = StartWindow()->Lines();
    EXPECT_FALSE(lines.join('|').contains("Fault")) << lines.join('|').toStdString();
    for (const char* step : {"Retrieving recorder ID..\tOK", "New settings to recorder..\tOK",
                             "PC-clock settings to recorder..\tOK", "Clearing RAM in recorder..\tOK",
                             "Initiating new meas. seq...\tOK", "Saving the MDT,RDT files..\tOK"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(step))) << step << " in " << lines.join('|').toStdString();
    // The recorder in its box: the measuring notice, the port left powered, the link released.
    EXPECT_EQ(BoxesWithCaption("Start New Measurement Sequence"), 1);
    EXPECT_EQ(Form().StatusText(2), "PowOn");
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_NE(Form().FindTextChild(RecorderFile(".RDT")), nullptr);
    EXPECT_TRUE(QFileInfo(RecorderFile(".RDD")).isFile());
    const QString log = QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()));
    EXPECT_TRUE(log.contains("]Recorder (M1234) disconnected in measurement mode\r\n")) << log.toStdString();

    // F10 again, before the start time: the new sequence, number 1, every 10 s, initiated but
    // not yet started.
    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());
    const QString rit = RitText();
    EXPECT_TRUE(rit.contains("\tMeasurement sequence number: 1\r\n")) << rit.toStdString();
    EXPECT_TRUE(rit.contains("00:00:10")) << rit.toStdString();
    EXPECT_EQ(LastBoxText("Connection OK").toStdString(),
              "The recorder is on-line!\rThe recorder was initiated\rbut NOT STARTED !");
    EXPECT_TRUE(rit.contains("\tStatus (0)                    : Initiated without starting\r\n")) << rit.toStdString();
    CloseProgram();
}

// The same start in virtual time: F10 after the start time finds the recorder measuring, and the
// report says so.
TEST_F(EndToEndTest, StartedRecorderIsFoundMeasuringAfterItsStartTime) {
    VirtualClockScope clock;
    WindowTest::UseSimulatedRecorder(recsim::Preset::Idle, RecorderOptions());
    OpenProgram(QStringLiteral("/dev/simulated"));
    ASSERT_FALSE(HasFatalFailure());
    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());
    DefineStartInAnHour();
    TriggerStart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(BoxesWithCaption("Start New Measurement Sequence"), 1);
    ASSERT_EQ(engine->State().rid[47], 0);

    // An hour and 95 s on: measurements from the start every 10 s. The connect's retrieval
    // question is answered No.
    clock.clock().Advance((3600 + 95) * int64_t{1000});
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString box = LastBoxText("Connection OK");
    EXPECT_TRUE(box.startsWith("The recorder is on-line!\rThe recorder was in measurement mode\r"
                               "Number of measurements taken: "))
        << box.toStdString();
    const QString rit = RitText();
    EXPECT_TRUE(rit.contains("\tStatus (7)                    : Measuring OK\r\n")) << rit.toStdString();
    CloseProgram();
}

// The user's own sequence: F10, Settings > interval mode "multiple", Edit > "&New Measurement Seq.
// Def." with two interval types run alternately, the start in an hour, OK; Recorder > Start;
// a second F10 reads back what was defined.
TEST_F(EndToEndTest, MultipleSequenceDefinedInTheDialogReachesTheRecorder) {
    SimProcess sim({"--preset", "idle", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    OpenProgram(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());
    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());

    AnswerModal(QStringLiteral("MForm"), [](QWidget* w) {
        auto* form = static_cast<TMForm*>(w);
        form->MRbtn->setChecked(true);
        form->OkBtn->click();
    });
    Action("SettingsMeasInterval")->trigger();
    ASSERT_TRUE(NmsDefinition().NmsMultiInterval);

    // Whole minutes: the start must lie ahead of the clock by the start margin.
    const QDateTime start = QDateTime::currentDateTime().addSecs(3600);
    bool answered = false;
    AnswerModal(QStringLiteral("DefDNMSTdPsForm"), [&](QWidget* w) {
        auto* form = static_cast<TDefDNMSTdPsForm*>(w);
        form->StartTimeConfigFrame->StartDatePck->setDate(start.date());
        form->StartTimeConfigFrame->StartTimeHourSpn->setValue(start.time().hour());
        form->StartTimeConfigFrame->StartTimeMinSpn->setValue(start.time().minute());
        for (std::size_t k = 0; k < form->IntervalSpn.size(); ++k)
            form->IntervalSpn[k]->setValue(static_cast<int>(k % 2) + 1);
        form->H[0]->setValue(0);
        form->M[0]->setValue(10);
        form->S[0]->setValue(0);
        form->N[0]->setValue(6);
        form->H[1]->setValue(1);
        form->M[1]->setValue(0);
        form->S[1]->setValue(0);
        form->N[1]->setValue(24);
        form->OKBtn2->click();
        answered = !form->isVisible();
    });
    AnswerModal(QStringLiteral("SingleOrMultipleInterval"), [](QWidget* w) {
        auto* d = static_cast<TSingleOrMultipleInterval*>(w);
        d->MultipleRbtn->setChecked(true);
        d->accept();
    });
    Action("NewMeasSeqDef1")->trigger();
    ASSERT_TRUE(answered) << "the dialog refused its values";

    TriggerStart();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList lines = StartWindow()->Lines();
    EXPECT_FALSE(lines.join('|').contains("Fault")) << lines.join('|').toStdString();

    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());
    const QString rit = QString::fromLatin1(ReadFileBytes(RecorderFile(".RIT")));
    EXPECT_TRUE(rit.contains("\tMeasurement sequence number: 1\r\n")) << rit.toStdString();
    EXPECT_TRUE(rit.contains(" 1. interval period   :     00:10:00  x  6")) << rit.toStdString();
    EXPECT_TRUE(rit.contains(" 2. interval period   :     01:00:00  x  24")) << rit.toStdString();
    EXPECT_TRUE(rit.contains(" Measurement interval sequence: 1-2-1-2-1-2-1-2-1-2-1-2-1-2\r\n")) << rit.toStdString();
    CloseProgram();
}

// The same start against a recorder that vanishes after 39 bytes of the settings: the start
// window stays open with the line that says what the recorder holds, until Close.
TEST_F(EndToEndTest, CutStartKeepsItsWindowOpenWithTheRecordersState) {
    SimProcess sim({"--preset", "idle", "--serial", "1234", "--fault", "disconnect:15:1:40"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    OpenProgram(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());
    ConnectF10();
    ASSERT_FALSE(HasFatalFailure());
    DefineStartInAnHour();

    TriggerStart(StartStateText(TStartRecorderState::PartlyWritten));
    ASSERT_FALSE(HasFatalFailure());
    const QStringList lines = StartWindow()->Lines();
    EXPECT_TRUE(lines.contains("New settings to recorder..\tFault")) << lines.join('|').toStdString();
    EXPECT_EQ(BoxesWithCaption("Start New Measurement Sequence"), 0);
    // The link failed: the recorder is off-line and the sequence's error report is shown.
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_NE(Form().StatusText(2), "On-line");
    const QString mdt = StartBasePath + ".MDT";
    EXPECT_NE(Form().FindTextChild(mdt), nullptr);
    EXPECT_TRUE(ReadFileBytes(mdt).contains(StartStateText(TStartRecorderState::PartlyWritten).toLatin1()));
    CloseProgram();
}

// Run by scripts/test.sh under xvfb-run with PANTRELL_ARTIFACTS set: the same flow on a real
// display, and the main window as it stands afterwards saved as a picture.
TEST_F(EndToEndTest, ScreenshotAfterRetrieval) {
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (artifacts.isEmpty())
        GTEST_SKIP() << "PANTRELL_ARTIFACTS not set";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    VirtualClockScope clock;
    UseSimulatedRecorder(3000);
    RunFlow(QStringLiteral("/dev/simulated"));
    ExpectRetrieved(3000);
    Form().resize(1100, 750);
    Form().Workspace->tileSubWindows();
    QCoreApplication::processEvents();
    const QString file = artifacts + "/main-window-after-retrieval.png";
    ASSERT_TRUE(Form().grab().save(file));
    // A picture of a whole window, not an empty one.
    EXPECT_GT(QFileInfo(file).size(), 20000);

    // The newest chart window: its first series' colour is drawn inside the plot.
    TDataChart* chart = Charts().back();
    auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->resize(1000, 650);
    QCoreApplication::processEvents();
    chart->Chart()->replot();
    const QString chartFile = artifacts + "/chart-after-retrieval.png";
    const QImage picture = sub->grab().toImage();
    ASSERT_TRUE(picture.save(chartFile));
    EXPECT_GT(QFileInfo(chartFile).size(), 20000);
    const QColor series = chart->Series(0)->pen().color();
    const QImage plot = chart->Chart()->toPixmap().toImage();
    int seriesPixels = 0;
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x)
            seriesPixels += plot.pixelColor(x, y).rgb() == series.rgb();
    EXPECT_GT(seriesPixels, 50) << "series colour " << series.name().toStdString();
}

} // namespace

// A 3-axis recorder (model 19, calibrated) through the same menus, the models widened: the data
// file and every companion, the angle file and the report written, the report's window with
// the angle and three-axis blocks, and the chart window over the data file's channels.
TEST_F(EndToEndTest, MagneticRecorderRetrievedAndConverted) {
    VirtualClockScope clock;
    UseSimulatedRecorder(3000, KvoMagneticNr, true);
    RunFlow(QStringLiteral("/dev/simulated"), KvoMagneticNr);
    if (HasFatalFailure())
        return;
    ExpectMagneticOutputs();
}

// The same once through recorder-sim on a pseudo-terminal.
TEST_F(EndToEndTest, MagneticRecorderThroughRecorderSim) {
    SimProcess sim({"--preset", "measuring", "--model", "19", "--calibrated", "--serial", "1234", "--memory", "3000"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    RunFlow(QString::fromStdString(path), KvoMagneticNr);
    if (!HasFatalFailure())
        ExpectMagneticOutputs();
    CloseProgram();
}

void EndToEndTest::ExpectMagneticOutputs() {
    const QString recorder = TCurrentLogger::MakeRecorderName(KvoMagneticNr, Serial);
    const QString mid = Form().State.Files.MidFileName;
    const QString base = mid.left(mid.size() - 4);
    for (const char* ext : {".DAD", ".DAT", ".DAB", ".OOR", ".TNR", ".ACC", ".MNR", ".MHN", ".MAG", ".BMD", ".A90", ".CIT"})
        EXPECT_TRUE(QFileInfo(base + ext).isFile()) << ext;
    // 15-byte records: 200 measurements.
    EXPECT_EQ(DataLineCount(base + ".DAT"), 200);
    EXPECT_EQ(DataLineCount(base + ".A90"), 200);
    EXPECT_EQ(DataLineCount(base + ".MAG"), 200);

    const QString cit = QString::fromLatin1(ReadFileBytes(base + ".CIT"));
    EXPECT_TRUE(cit.contains(QStringLiteral(" Angle unit: deg.(°)\r\n"))) << cit.toStdString();
    EXPECT_TRUE(cit.contains(" (U,V,W) decimal limits used:\r\n"));
    EXPECT_TRUE(cit.contains(" X:      Min - Max / Origo      : 6384 - 26384 / 16384\r\n"));
    const QString name = QFileInfo(base).fileName();
    QMdiSubWindow* citWindow = nullptr;
    for (QMdiSubWindow* w : Form().Workspace->subWindowList())
        if (w->windowTitle() == name + ".CIT")
            citWindow = w;
    ASSERT_NE(citWindow, nullptr);

    const std::vector<TDataChart*> charts = Charts();
    ASSERT_FALSE(charts.empty());
    const TData& data = *charts.back()->Data();
    EXPECT_EQ(data.RowCount(), 200);
    EXPECT_GE(data.ChannelCount(), 8); // temperature, pressure, three angles, heading, sector, inclination
    // And the field: nine channels, the heading in 0..360 and a field of some tens of
    // thousands of nT in every row.
    ASSERT_EQ(data.ChannelCount(), 9);
    for (const auto& [channel, low, high] : {std::tuple{5, 0.0, 360.0}, std::tuple{8, 1000.0, 70000.0}}) {
        const std::vector<double>& v = data.GetChannelValues(channel);
        ASSERT_EQ(v.size(), 200u) << channel;
        EXPECT_GE(*std::min_element(v.begin(), v.end()), low) << channel;
        EXPECT_LE(*std::max_element(v.begin(), v.end()), high) << channel;
    }
}

TEST_F(EndToEndTest, ConnectionWizardOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim({"--preset", "idle", "--serial", "1234"});
    const QString path = QString::fromStdString(sim.Path());
    ASSERT_FALSE(path.isEmpty());
    OpenProgram(path);
    ASSERT_FALSE(HasFatalFailure());

    // Wizards > "Connection Wizard" (F11): the typed port's tile turns green, is chosen, and
    // "Next" connects through it onto the recorder page.
    QAction* wizard = Action("SimpleWizard1");
    EXPECT_EQ(wizard->shortcut(), QKeySequence(Qt::Key_F11));
    QString serialText;
    QString pageTitle;
    bool chosen = false;
    AnswerModalWhen(
        QStringLiteral("WizardSimple"),
        [](QWidget* w) { return static_cast<TForm1*>(w)->ConnectStatusLbl->text() == TForm1::GreenText; },
        [&](QWidget* w) {
            auto* form = static_cast<TForm1*>(w);
            for (TWizSimpleDeviceCOM* tile : form->Tiles())
                if (tile->PortName() == path)
                    tile->SetSelected(true);
            form->NextBtn->click();
            chosen = CurrentRecorder().WizardPortChosen;
            pageTitle = form->windowTitle();
            serialText = form->RecorderSerialLbl->text();
            form->CloseBtn->click();
        },
        15000);
    wizard->trigger();
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(pageTitle, QStringLiteral("Recorder Wizard"));
    EXPECT_EQ(serialText, QStringLiteral("Serial: ") + TCurrentLogger::MakeRecorderName(KvoBrivoNr, 1234));
    EXPECT_EQ(Form2.ComPortNumber, path);
}
