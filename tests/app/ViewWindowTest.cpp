// The View menu's file views, the help files, the battery timer and "&New Measurement Seq. Def."
// through the real window's menus.
#include "app/DataViewOpener.h"
#include "app/RecorderFiles.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/SelectPreviousDat.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "core/Statistics.h"
#include "core/ui/ShellOpenFile.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "recorder/RegisterDumps.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SyntheticDataFile.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Answers the program's file dialogs from a list and logs what each was asked, so menu commands
// run without a real dialog. Answers are used up from the front, and an empty list acts like a
// cancelled dialog.
class ScriptedDialogs : public IFileDialogs {
public:
    QString OpenOne(const QString& Title, const QString& Folder, const QString& Filter,
                    const QString& Name) override {
        // Only the first filter entry is kept, the text before the first double semicolon, so the
        // expected strings need not repeat the whole list.
        asked << Title + "|" + Folder + "|" + Filter.section(";;", 0, 0) + "|" + Name;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // Multiple selection and folder choice return nothing, as if cancelled, and are not logged.
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QStringList answers, asked;
};

// Runs the real main window with file dialogs, desktop opening and data views redirected into
// lists the tests can read. A test calls start first, then sets state and triggers menu items.
class ViewWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // An assertion that fails in the base set-up returns from there only, so it has to be
        // checked again before going on.
        ASSERT_FALSE(HasFatalFailure());
        dialogs = std::make_shared<ScriptedDialogs>();
        // Keeps help files and folders from starting a desktop program; returning true reports
        // success to the caller.
        SetShellOpenFunction([this](const QUrl& Url) {
            opened << Url.toLocalFile();
            return true;
        });
    }
    void TearDown() override {
        // The program session ends before the shell function is restored, so anything it opens on
        // the way out still lands in this fixture's list.
        session.reset();
        ResetShellOpenFunction();
        WindowTest::TearDown();
    }
    // Without Models the allowed-models option stays unset. Tests that switch to another model
    // pass a list that contains it.
    void start(std::optional<RArrayOfLoggerType> Models = std::nullopt) {
        TApplicationOptions options;
        options.FileDialogs = dialogs;
        options.AllowedModels = Models;
        StartProgram(options);
        ASSERT_FALSE(HasFatalFailure());
        // The tables the views open, by file name.
        SetDataViewOpener([this](std::shared_ptr<TData> Data, bool) {
            charts << Data->FileName;
            tables.push_back(Data);
        });
    }
    // Qt ignores a trigger on a disabled action, which would look like a command that did nothing.
    // Checking visible and enabled first makes such a case fail with the item's name.
    void trigger(const QStringList& Path, const QString& Name) {
        QAction* a = Item(Path, Name);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isVisible() && a->isEnabled()) << Name.toStdString();
        a->trigger();
    }
    // Collects the texts of all boxes so far with exactly this caption; an empty caption selects
    // the boxes that have none. Nothing is cleared between calls, so counts add up over a test.
    QStringList boxes(const QString& Caption) const {
        QStringList texts;
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                texts << c.Text;
        return texts;
    }
    QString path(const QString& Name) const { return QDir::cleanPath(dir.path()) + "/" + Name; }

    // Shared with the running program, so a test can add answers after start.
    std::shared_ptr<ScriptedDialogs> dialogs;
    QStringList charts, opened;
    std::vector<std::shared_ptr<TData>> tables;
};

TEST_F(ViewWindowTest, OnlineViewsOpenTheOnlineFileAsKind50) {
    // Model 25 has to be allowed from the beginning, because the second half of the test switches
    // to it.
    start(RArrayOfLoggerType{KvoBrivoNr, ToLoggerType(25)});
    ASSERT_FALSE(HasFatalFailure());
    const QString data = Form().State.DataPath;
    ASSERT_TRUE(Synthetic::WriteFile(data + "12T1234.ONL", 20));
    ASSERT_TRUE(Synthetic::WriteFile(data + "7T1234.ONL", 20));
    // The current view derives its file from this name by changing the extension, so 12T1234.MID
    // leads to 12T1234.ONL and not to the file of sequence 7.
    Form().State.Files.MidFileName = data + "12T1234.MID";
    trigger({"View1", "OnlineMeasurements1"}, "ViewCurrent");
    EXPECT_EQ(charts, QStringList{data + "12T1234.ONL"});

    // The recorder's name goes into the dialog's pattern, here *T1234.ONL.
    CurrentLogger->RecorderName = "T1234";
    dialogs->answers << data + "7T1234.ONL";
    trigger({"View1", "OnlineMeasurements1"}, "ViewONLSelect");
    // One question in total shows that the current view above opened its file without asking.
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0],
              "Select a *.ONL file|" + TypeDataDir + "|ONL file(*T1234.ONL) (*T1234.ONL)|");
    EXPECT_EQ(charts, (QStringList{data + "12T1234.ONL", data + "7T1234.ONL"}));

    // Model 25 with "View Online data as BIN" still has only its ".ONL".
    Form().ChangeRecorderType(ToLoggerType(25), true);
    ASSERT_EQ(CurrentLogger->GetLoggerType(), ToLoggerType(25));
    ConversionSettings().OnlineAsBin = true;
    // Read again after the change of type, since the data folder can differ from the one used for
    // model 2.
    const QString data25 = Form().State.DataPath;
    ASSERT_TRUE(Synthetic::WriteFile(data25 + "3X0001.ONL", 20));
    Form().State.Files.MidFileName = data25 + "3X0001.MID";
    charts.clear();
    trigger({"View1", "OnlineMeasurements1"}, "ViewCurrent");
    EXPECT_EQ(charts, QStringList{data25 + "3X0001.ONL"});
    CurrentLogger->RecorderName = "X0001";
    dialogs->answers << data25 + "3X0001.ONL";
    trigger({"View1", "OnlineMeasurements1"}, "ViewONLSelect");
    EXPECT_TRUE(dialogs->asked.last().contains("|ONL file(*X0001.ONL) (*X0001.ONL)|"))
        << dialogs->asked.last().toStdString();
    // The list was cleared before the current view, so the two entries are that view and the
    // selection after it.
    EXPECT_EQ(charts.size(), 2);
    ConversionSettings().OnlineAsBin = false;
}

TEST_F(ViewWindowTest, RegisterViewsWithoutMeasurementFileWriteAndShowBesideTheRecorderFile) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    CurrentLogger->Firmware = 16;
    CurrentLogger->SetSerialNumber(1234);
    // The name is rebuilt from the values set just before, so this has to come after the serial
    // number.
    CurrentLogger->UpdateRecorderName();
    CurrentLogger->NoRecorder = false;
    const QString name = CurrentLogger->RecorderName;
    ProductionMode = true; // the register items are the production mode's
    const QString folder = path("rec");
    ASSERT_TRUE(QDir().mkpath(folder));
    Form().State.Files.RidFileName = folder + "/" + name + ".RID";
    // With no measurement name the views have to work out their base from the recorder file set
    // above.
    Form().State.Files.MidFileName.clear();
    // Registers 43/44 of the ID memory: sequence 0, so the base is "1" + recorder name.
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 43, 0));
    ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 44, 0));
    const QString base = folder + "/1" + name;
    std::vector<uint8_t> image(319);
    for (std::size_t r = 0; r < image.size(); ++r)
        image[r] = static_cast<uint8_t>(r * 7);
    // Written before the byte below is changed; after it, both images would be equal and there
    // would be no comparison to show.
    WriteFileBytes(base + ".MED", image);
    // Index 139 is register 140 because registers count from 1. Its value is 139 * 7 = 973, which
    // is 205 in one byte, and flipping the lowest bit makes it 204.
    image[139] ^= 1; // register 140 differs: the comparison has one line
    WriteFileBytes(base + ".MDD", image);
    // One command writes the missing dumps and then opens their windows; the checks below cover
    // both halves.
    trigger({"View1", "MeasurementData1", "Registers1"}, "ViewMETandMRT");
    EXPECT_TRUE(QFileInfo::exists(base + ".MET"));
    EXPECT_TRUE(QFileInfo::exists(base + ".MDR"));
    EXPECT_TRUE(QFileInfo::exists(base + ".DMD"));
    EXPECT_EQ(CurrentRecorder().MedMddMismatchCount, 1);
    // Child windows are titled with the bare file name, so the expected titles carry no folder.
    const QStringList windows = ChildTitles();
    for (const char* ext : {".MET", ".MDR", ".DMD"})
        EXPECT_TRUE(windows.contains("1" + name + ext)) << ext << " in " << windows.join(',').toStdString();
    // No RAM image: the missing .MRT is reported by the text view.
    EXPECT_EQ(boxes("").join('|').toStdString(), (base + ".MRT does not exist.").toStdString());

    // Outside production mode the items are hidden and do nothing.
    ProductionMode = false;
    EXPECT_FALSE(Item({"View1", "MeasurementData1"}, "Registers1Item")->isVisible());
    EXPECT_FALSE(Item({"View1", "MeasurementData1"}, "DAC1")->isEnabled());
}

TEST_F(ViewWindowTest, TextBrowserShowsTheTenExtensionsAndNothingElse) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    WriteFileBytes(path("notes.txt"), QByteArray("hello\r\n"));
    WriteFileBytes(path("12T1234.DAT"), QByteArray("data\r\n"));
    // One answer for each of the two commands below, used in this order.
    dialogs->answers << path("notes.txt") << path("12T1234.DAT");
    trigger({"View1"}, "TextFileBrowsing");
    trigger({"View1"}, "TextFileBrowsing");
    // Checked after both commands: the text file has its window, and the .DAT file has added none.
    EXPECT_EQ(ChildTitles(), QStringList{"notes.txt"});
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_TRUE(
        dialogs->asked[0].startsWith("View a TXT, INI, NMS, CCT, LMT, DAD, CAT, NCT, FPS or CCD file|"));
    // The refused file is passed over in silence, without a message box.
    EXPECT_TRUE(presenter->Calls().empty());
}

// "Previous" lists the numbered copies in the folder of the measurement's sequence number by
// the item's pattern.
TEST_F(ViewWindowTest, PreviousCopiesFromTheSequenceFolder) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const QString data = Form().State.DataPath;
    Form().State.Files.MidFileName = data + "12T1234.MID";
    // The copies are kept in a folder named after the sequence number, so this must agree with the
    // 12 in the measurement's name and in the folder made below.
    CurrentLogger->SetSequenceNumber(12);
    ASSERT_TRUE(QDir().mkpath(data + "12"));
    // The second copy is written before the first, so the order expected in the list comes from
    // sorting by name and not from the order of creation.
    WriteFileBytes(data + "12/2-12T1234.CIT", QByteArray("second\r\n"));
    WriteFileBytes(data + "12/1-12T1234.CIT", QByteArray("first\r\n"));
    // Same folder and same numbering but another extension: it must not appear in a list made with
    // the .CIT pattern.
    WriteFileBytes(data + "12/1-12T1234.MIT", QByteArray("other kind\r\n"));
    ASSERT_TRUE(Synthetic::WriteFile(data + "12/1-12T1234.DAT", 10));
    QStringList listed;
    // The answer has to be set up before the command, because the modal form holds the trigger
    // call until it is closed.
    AnswerModal("SelectPreviousDatForm", [&listed](QWidget* w) {
        auto* form = static_cast<TSelectPreviousDatForm*>(w);
        for (int i = 0; i < form->DatFiles->count(); ++i)
            listed << form->DatFiles->itemText(i);
        // Index 1 is the second entry, so 2-12T1234.CIT is the copy that should open.
        form->DatFiles->setCurrentIndex(1);
        form->OKbtn->click();
    });
    trigger({"View1", "MeasurementData1", "CIT1"}, "PreviousInfoCIT");
    EXPECT_EQ(listed, (QStringList{"1-12T1234.CIT", "2-12T1234.CIT"}));
    EXPECT_EQ(ChildTitles(), QStringList{"2-12T1234.CIT"});

    // Data Trend and Table > Data file (DAT) > "Previous": the copy as a chart of its kind.
    AnswerModal("SelectPreviousDatForm",
                [](QWidget* w) { static_cast<TSelectPreviousDatForm*>(w)->OKbtn->click(); });
    // The form was accepted without a choice, so its preselected entry is used, here the one .DAT
    // copy in the folder. It goes to the chart list and opens no text window.
    trigger({"View1", "DataTrend1", "DataTrendDAT"}, "ViewPreviousDAT");
    EXPECT_EQ(charts, QStringList{data + "12/1-12T1234.DAT"});
    // Cancelled: nothing.
    AnswerModal("SelectPreviousDatForm",
                [](QWidget* w) { static_cast<TSelectPreviousDatForm*>(w)->CancelBtn->click(); });
    trigger({"View1", "MeasurementData1", "CIT1"}, "PreviousInfoCIT");
    // Still the one window from the first command: cancelling opened nothing further.
    EXPECT_EQ(ChildTitles().size(), 1);
}

TEST_F(ViewWindowTest, HelpFilesOfTheEditionOpenThroughTheDesktop) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const QString hlp = path("Hlp");
    ASSERT_TRUE(QDir().mkpath(hlp));
    for (const char* name : {"Pantrell.pdf", "Pw_Tsh.pdf", "Pw_Notes.pdf"})
        WriteFileBytes(hlp + "/" + name, QByteArray("%PDF"));
    // The action names do not tell which file opens: HelpContents1 gives the manual, HelpTutorial1
    // the troubleshooting file and HelpOnHelp1 the release notes.
    trigger({"Help1"}, "HelpContents1");
    trigger({"Help1"}, "HelpTutorial1");
    trigger({"Help1"}, "HelpOnHelp1");
    EXPECT_EQ(opened, (QStringList{hlp + "/Pantrell.pdf", hlp + "/Pw_Tsh.pdf", hlp + "/Pw_Notes.pdf"}));
    EXPECT_TRUE(presenter->Calls().empty());

    // A missing help file: the shell's failure box naming the file and the folder it belongs
    // in, then that folder.
    QFile::remove(hlp + "/Pw_Notes.pdf");
    // Cleared so that the check below sees only what the failed attempt opens.
    opened.clear();
    trigger({"Help1"}, "HelpOnHelp1");
    ASSERT_EQ(presenter->CallCount(), 1U);
    EXPECT_EQ(presenter->Calls()[0].Text,
              "The specified file was not found.\r\"Pw_Notes.pdf\" is not in the folder " + hlp);
    // After the box the folder itself goes through the same open function, so the user lands where
    // the file belongs.
    EXPECT_EQ(opened, QStringList{hlp});
    // Without the folder: the folder is named as missing.
    ASSERT_TRUE(QDir(hlp).removeRecursively());
    trigger({"Help1"}, "HelpContents1");
    ASSERT_EQ(presenter->CallCount(), 2U);
    EXPECT_EQ(presenter->Calls()[1].Text,
              "The specified file was not found.\r\"Pantrell.pdf\" was looked for "
              "in the folder " +
                  hlp + ", which does not exist");
}

TEST_F(ViewWindowTest, BatteryTimerWritesPanelFourOnlineOnly) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Form().BatteryRemainingTimer, nullptr);
    EXPECT_TRUE(Form().BatteryRemainingTimer->isActive());
    EXPECT_EQ(Form().BatteryRemainingTimer->interval(), 1000);
    // Kept for comparison, because the handler must leave this panel alone while it writes the one
    // beside it.
    const QString port = Form().StatusText(3);
    // The handler reads the percentage from the shared estimate results, so the test sets it
    // there.
    EstimateResults().NmsCalcResult.BatteryNow = 73;
    CurrentRecorder().RecorderOnline = true;
    // Called directly, so this part does not depend on timing.
    Form().BatteryRemainingTimerTimer();
    EXPECT_EQ(Form().StatusText(4), "Battery Remaining: 73%");
    EXPECT_EQ(Form().StatusText(3), port); // no USB box: the port panel stays
    CurrentRecorder().RecorderOnline = false;
    // The timer itself, within its second.
    QEventLoop loop;
    // Timers fire only while events are processed, hence the local loop. 1300 ms leaves room for
    // one tick of the 1000 ms timer with 300 ms to spare.
    QTimer::singleShot(1300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Form().StatusText(4), "");
}

// The interval question comes first; its answer keeps its meaning.
TEST_F(ViewWindowTest, NewSequenceDefinitionAsksSingleOrMultipleAndRemindsOnlineOnly) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    // Prepares the answer to the interval question. It must be called before define, which does
    // not return until the dialogs are closed.
    const auto answerInterval = [](bool Multiple) {
        AnswerModalWhen(
            "SingleOrMultipleInterval", nullptr,
            [Multiple](QWidget* w) {
                auto* d = static_cast<TSingleOrMultipleInterval*>(w);
                EXPECT_TRUE(d->SingleRbtn->isChecked()); // "Single recording interval (default)"
                (Multiple ? d->MultipleRbtn : d->SingleRbtn)->setChecked(true);
                d->accept();
            },
            20000, true);
    };
    // Runs the whole command, from the interval question through the definition dialog to the
    // reminder.
    const auto define = [this] { Form().Action("NewMeasSeqDef1")->trigger(); };

    // Single opens model 2's single-interval dialog; cancelled: no reminder.
    answerInterval(false);
    QString shown;
    // Matches any modal window other than the interval question, so the test learns which dialog
    // the program chose instead of assuming it. The name is noted and the window closed, which
    // counts as cancelling.
    AnswerModalWhen(
        "", [](QWidget* w) { return w->objectName() != "SingleOrMultipleInterval"; },
        [&shown](QWidget* w) {
            shown = w->objectName();
            w->close();
        },
        20000, true);
    define();
    EXPECT_EQ(shown, "DefNMSTDPSForm");
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);

    // Multiple opens the multiple-interval dialog.
    answerInterval(true);
    // Emptied so that the name from the first round cannot satisfy the check if no dialog opens.
    shown.clear();
    AnswerModalWhen(
        "", [](QWidget* w) { return w->objectName() != "SingleOrMultipleInterval"; },
        [&shown](QWidget* w) {
            shown = w->objectName();
            w->close();
        },
        20000, true);
    define();
    EXPECT_EQ(shown, "DefDNMSTdPsForm");

    // Cancelling the question opens nothing.
    AnswerModal("SingleOrMultipleInterval", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    define();
    EXPECT_TRUE(boxes("Remember!").isEmpty());

    // Accepted: the reminder only while a recorder is on-line.
    for (bool online : {false, true}) {
        CurrentRecorder().RecorderOnline = online;
        answerInterval(false);
        AnswerModal("DefNMSTDPSForm", [](QWidget* w) {
            auto* form = static_cast<TDefNMSTDPSForm*>(w);
            form->OKBtn2->click();
            if (form->isVisible()) // a value corrected: the second OK takes it
                form->OKBtn2->click();
        });
        define();
        EXPECT_EQ(boxes("Remember!").size(), online ? 1 : 0) << "online " << online;
    }
    EXPECT_EQ(boxes("Remember!"),
              QStringList{"To start the recorder choose: <Recorder\\Start New Measurement Sequence>"});
    // The online state belongs to the shared recorder object, so it is set back for the code that
    // runs after this test.
    CurrentRecorder().RecorderOnline = false;
}

TEST_F(ViewWindowTest, MultimodeNoticeBeforeTheIntervalMode) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    NmsDefinition().MultiStartMode = true;
    // The settings form is modal and would hold the command, so it is closed as soon as it
    // appears; the notice before it is what counts.
    AnswerModal("MForm", [](QWidget* w) { w->close(); });
    Form().Action("SettingsMeasInterval")->trigger();
    EXPECT_EQ(boxes("Multimode is ON"),
              QStringList{"Changing to a Single Interval may alter your Measurement Sequence Settings"});
    NmsDefinition().MultiStartMode = false;
    AnswerModal("MForm", [](QWidget* w) { w->close(); });
    Form().Action("SettingsMeasInterval")->trigger();
    // The count includes the first run, so 1 means that the second run, with the mode off, added
    // no notice.
    EXPECT_EQ(boxes("Multimode is ON").size(), 1);
}

// A model-13 measurement: the sound summary with entries 2 and 4, entry 2's file missing.
TEST_F(ViewWindowTest, SoundSummaryOfModel13OneBoxThenEntryFourOpens) {
    // Model 13 has the sound items; it has to be in the allowed list before the program can switch
    // to it.
    start(RArrayOfLoggerType{KvoBrivoNr, ToLoggerType(13)});
    ASSERT_FALSE(HasFatalFailure());
    Form().ChangeRecorderType(ToLoggerType(13), true);
    ASSERT_EQ(CurrentLogger->GetLoggerType(), ToLoggerType(13));
    // The sequence number names the folder, so the files must lie under 3/SSD in the data folder.
    CurrentLogger->SetSequenceNumber(3);
    EXPECT_TRUE(Item({"View1"}, "SonicSoundData1Item")->isVisible());
    const QString folder = Form().State.DataPath + "3/SSD";
    ASSERT_TRUE(QDir().mkpath(folder));
    TSscSummary summary;
    summary.SetValid(true);
    // Indices start at 0, so 1 and 3 are entries 2 and 4. The file for index 1 is deliberately not
    // written.
    summary.SetEntryFlag(1, true);
    summary.SetFileName(1, "1_2_3N1234.SFS");
    summary.SetEntryFlag(3, true);
    summary.SetFileName(3, "1_4_3N1234.SFS");
    ASSERT_TRUE(WriteSscSummary(folder + "/3N1234.SSC", summary));
    // Entry 4 as the conversion writes it: sample count, divisor, an empty line, the samples.
    WriteFileBytes(folder + "/1_4_3N1234.SFS",
                   QByteArray("4\r\n 8.00000000000000E+0001\r\n\r\n512\r\n513\r\n514\r\n515\r\n"));
    dialogs->answers << folder + "/3N1234.SSC";
    trigger({"View1", "SonicSoundData1"}, "BrowseSSD");
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0], "Select a Sonic Sound Data file|" + folder +
                                     "|Sonic sound data file(*.ssc) (*.ssc *.SSC)|*.SSC");
    EXPECT_EQ(boxes("File not found").join('|').toStdString(), (folder + "/1_2_3N1234.SFS").toStdString());
    // Entry 4 opens as a chart of its samples, numbered from 1; no other box, no text window.
    const QString entry4 = folder + "/1_4_3N1234.SFS";
    EXPECT_EQ(charts, QStringList{entry4});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0]->ChannelCount(), 1);
    EXPECT_EQ(tables[0]->GetChannelValues(0), (std::vector<double>{512, 513, 514, 515}));
    EXPECT_EQ(tables[0]->GetMeasNr(0), 1u);
    // Measurement numbers are one above the row index: row 0 is number 1 and row 3 is number 4.
    EXPECT_EQ(tables[0]->GetMeasNr(3), 4u);
    // One box in all: the missing entry 2 and nothing about entry 4.
    EXPECT_EQ(presenter->CallCount(), 1u);
    EXPECT_FALSE(ChildTitles().contains("1_4_3N1234.SFS")) << ChildTitles().join(',').toStdString();
    // The summary is the first recent sound file; its item opens it again.
    QAction* recent = Item({"View1", "SonicSoundData1"}, "LS1");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    EXPECT_EQ(recent->data().toString(), folder + "/3N1234.SSC");
    recent->trigger();
    // Boxes and charts both add up: reopening reports entry 2 once more and opens entry 4 once
    // more.
    EXPECT_EQ(boxes("File not found").size(), 2);
    EXPECT_EQ(charts, (QStringList{entry4, entry4}));
    EXPECT_EQ(presenter->CallCount(), 2u);

    // Entry 4 cut short after the conversion wrote it: the count is mended to the samples
    // there are before it opens (three rows), a garbled sample is refused with its line.
    WriteFileBytes(entry4, QByteArray("4\r\n 8.00000000000000E+0001\r\n\r\n512\r\n513\r\n514\r\n"));
    recent->trigger();
    ASSERT_EQ(tables.size(), 3u);
    // Index 2 is the third opening. The header still said 4 with three samples left, and the table
    // has three rows.
    EXPECT_EQ(tables[2]->RowCount(), 3);
    WriteFileBytes(entry4, QByteArray("2\r\n 8.00000000000000E+0001\r\n\r\n512\r\n5#3\r\n"));
    recent->trigger();
    // Still three tables: a file with an unreadable sample is refused as a whole and not opened up
    // to the bad line.
    EXPECT_EQ(tables.size(), 3u);
    EXPECT_EQ(boxes("").value(0).toStdString(),
              ("Error in reading " + entry4 + "\nline 5: \"5#3\" is no sample").toStdString());
    EXPECT_TRUE(boxes("Data-file/PC settings mismatch").isEmpty());
}

} // namespace
