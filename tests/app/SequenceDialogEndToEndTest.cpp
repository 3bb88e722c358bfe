// Defining a sequence as the user does, offscreen through the program's window: model 2 without a
// recorder, Edit > "&New Measurement Seq. Def." opens the primary/secondary dialog; a refused OK,
// the accepted one, the settings file, the template save and "Use Template"; then the multiple
// form after the interval question.
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/SingleOrMultipleInterval.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "recsim/Presets.h"
#include "sequence/NmsDefinition.h"
#include "sequence/TemplateList.h"
#include "sequence/ui/DefDNMSTdPs.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/MForm.h"
#include "sequence/ui/NmsControls.h"
#include "sequence/ui/Template.h"
#include "sequence/ui/Tpla.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A dialog the handler leaves open fails the test.
void AnswerDialog(const QString& Name, std::function<void(QWidget*)> Handle) {
    AnswerModalWhen(Name, nullptr, std::move(Handle), 20000, true);
}

// "&New Measurement Seq. Def." asks single or multiple first.
void AnswerIntervalQuestion(bool Multiple) {
    // Must be registered before the menu item is triggered, since the question blocks the trigger
    // until it is answered. The tests pass the current NmsMultiInterval, which keeps the mode they
    // are already in.
    AnswerDialog("SingleOrMultipleInterval", [Multiple](QWidget* w) {
        auto* d = static_cast<TSingleOrMultipleInterval*>(w);
        (Multiple ? d->MultipleRbtn : d->SingleRbtn)->setChecked(true);
        d->accept();
    });
}


class SequenceDialogEndToEndTest : public WindowTest {
protected:
    // The template list is reset before the program starts and again after the window is gone, so
    // entries saved by one test do not show up in another.
    void SetUp() override {
        WindowTest::SetUp();
        ResetTemplateList();
        StartProgram();
    }
    void TearDown() override {
        WindowTest::TearDown();
        ResetTemplateList();
    }
    // Filters the message boxes recorded by the presenter, keeping their order. Comparing the
    // whole list with an expected one also proves that no further box with that caption appeared.
    QStringList boxesWithCaption(const QString& Caption) {
        QStringList out;
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                out << c.Text;
        return out;
    }
    // The application settings file of model 2.
    QString appIni() const { return dir.filePath(LoggerShortNames[KvoBrivoNr] + QStringLiteral(".ini")); }

};

TEST_F(SequenceDialogEndToEndTest, DefineSaveAsTemplateAndUseItAgain) {
    ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    ASSERT_TRUE(Action("NewMeasSeqDef1")->isEnabled());
    bool refusedOnce = false;
    AnswerDialog("DefNMSTDPSForm", [&](QWidget* w) {
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        form->Psdef->Button(1)->click(); // "Temperature as primary"
        // 4 is not among the allowed secondary counts 0, 3, 5, 7, 9 and up to 255, so the first OK
        // is refused and the value is changed to 5.
        form->TdSpin->setValue(4);
        form->OKBtn2->click();
        // Read between the two clicks: the dialog must still be open and already hold the
        // corrected value, which lets the second OK go through without further input.
        refusedOnce = form->isVisible() && form->TdSpin->value() == 5;
        form->SaveAsTemplateChk->setChecked(true);
        // Registered from inside the outer handler because the next OK opens this dialog and does
        // not return until it is closed.
        AnswerDialog("TplaForm", [](QWidget* t) {
            auto* tpla = static_cast<TTplaForm*>(t);
            EXPECT_EQ(tpla->windowTitle(), QStringLiteral("Save NMS as Template"));
            tpla->PL->clear(); // no description: "0 - No description"
            tpla->OkBtn->click();
        });
        form->OKBtn2->click();
    });
    // The question opens before the definition dialog although its answer is registered later;
    // answers are matched by window name, so the order of registration does not matter.
    AnswerIntervalQuestion(NmsDefinition().NmsMultiInterval);
    Action("NewMeasSeqDef1")->trigger();
    EXPECT_TRUE(refusedOnce);
    EXPECT_EQ(boxesWithCaption("Secondary counter error"),
              QStringList{"Only values 0,3,5,7,9 -> 255 are allowed \rSecondary counter was changed"});

    // The application settings file holds the definition.
    const IniFile app(appIni());
    EXPECT_EQ(app.ReadInteger("SI", "Primary", -1), 1);
    // The corrected count is stored, 5 and not the 4 typed first.
    EXPECT_EQ(app.ReadInteger("SI", "g", -1), 5);
    EXPECT_EQ(app.ReadInteger("SI", "N", -1), 65535);

    // The template file and its list entry.
    const QStringList templates = QDir(NmsDir()).entryList({"MST*SI.INI"}, QDir::Files);
    ASSERT_EQ(templates.size(), 1) << templates.join(',').toStdString();
    const IniFile list(TemplateListFile());
    // The list keeps the template's name without its extension, so ".INI" is added before
    // comparing it with the file found in the folder. Keys begin with the entry's number, 0 for
    // the first, while Count holds how many there are, 1.
    EXPECT_EQ(list.ReadString("Templates", "0 Name", "") + ".INI", templates[0]);
    EXPECT_EQ(list.ReadString("Templates", "0 PRT", ""), QStringLiteral("Kvo Brivo PU"));
    EXPECT_EQ(list.ReadString("Templates", "0 IT", ""), QStringLiteral("Single Interval"));
    EXPECT_EQ(list.ReadString("Templates", "0 Desc", ""), QStringLiteral("0 - No description"));
    EXPECT_EQ(list.ReadInteger("Count", "Number", 0), 1);

    // "Use Template" loads it back into a dialog that holds other values.
    NmsDefinition().NmsSingleInterval.Primary = 0;
    // With both values at 0, the 1 and the 5 seen after "Use Template" can only have come from the
    // template.
    NmsDefinition().NmsSingleInterval.Secondary = 0;
    AnswerDialog("DefNMSTDPSForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        EXPECT_EQ(form->Psdef->ItemIndex(), 0);
        AnswerDialog("TemplateForm", [](QWidget* t) { static_cast<TTemplateForm*>(t)->OkBtn->click(); });
        form->TemplateBtn->click();
        EXPECT_EQ(form->Psdef->ItemIndex(), 1);
        EXPECT_EQ(form->TdSpin->value(), 5);
        form->CancelBtn2->click();
    });
    AnswerIntervalQuestion(NmsDefinition().NmsMultiInterval);
    Action("NewMeasSeqDef1")->trigger();
    // The dialog showed 1 when it was cancelled, so a 0 here means that loading a template changes
    // the form's fields but not the stored definition.
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Primary, 0); // cancelled: nothing stored
}

TEST_F(SequenceDialogEndToEndTest, MultipleFormAfterTheIntervalQuestion) {
    AnswerDialog("MForm", [](QWidget* w) {
        auto* form = static_cast<TMForm*>(w);
        form->MRbtn->setChecked(true);
        form->OkBtn->click();
    });
    Action("SettingsMeasInterval")->trigger();
    // Fatal on failure, because the answer to the interval question below is taken from this flag;
    // with it false the single dialog would open and the handler for DefDNMSTdPsForm would never
    // be used.
    ASSERT_TRUE(NmsDefinition().NmsMultiInterval);
    AnswerDialog("DefDNMSTdPsForm", [](QWidget* w) {
        auto* form = static_cast<TDefDNMSTdPsForm*>(w);
        // Fills the 14 sequence boxes with 1, 2, 1, 2 and so on, so the box at index 1 holds 2,
        // which is checked after the dialog closes.
        for (int k = 0; k < 14; ++k)
            form->IntervalSpn[static_cast<std::size_t>(k)]->setValue(k % 2 + 1);
        // Interval 1 measures every 10 minutes, 144 times, and interval 2 every hour, 24 times:
        // each covers 1440 minutes, one day. Only the second gets a primary and a secondary
        // setting, so a mix-up of the two would show.
        form->H[0]->setValue(0);
        form->M[0]->setValue(10);
        form->S[0]->setValue(0);
        form->N[0]->setValue(144);
        form->H[1]->setValue(1);
        form->M[1]->setValue(0);
        form->S[1]->setValue(0);
        form->N[1]->setValue(24);
        form->PS[1]->setCurrentIndex(1);
        form->SC[1]->setValue(3);
        form->OKBtn2->click();
    });
    AnswerIntervalQuestion(NmsDefinition().NmsMultiInterval);
    Action("NewMeasSeqDef1")->trigger();
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Minutes, 10);
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, 144);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Hours, 1);
    EXPECT_EQ(NmsDefinition().NmsIntervals[1].Secondary, 3);
    EXPECT_EQ(NmsDefinition().NmsIntervalPrimary[1], 1);
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence[1], 2);
    const IniFile app(appIni());
    // The settings file numbers the intervals from 1 while the arrays start at 0: Dm1 holds the
    // minutes of NmsIntervals[0], and Dg2 the secondary count of NmsIntervals[1].
    EXPECT_EQ(app.ReadInteger("MI", "Dm1", -1), 10);
    EXPECT_EQ(app.ReadInteger("MI", "Dg2", -1), 3);
}

// Connected to a measuring recorder (the simulator in process): the connect leaves the recorder's
// sequence as "MS-ONL"; "Use On-Line" loads it and an unattended run stores it.
TEST_F(SequenceDialogEndToEndTest, OnlineRecordersSequence) {
    // Set up before the simulated recorder and kept to the end of the test, so the connect and the
    // start time below use the same clock.
    VirtualClockScope clock;
    recsim::PresetOptions options = RecorderOptions(2, true); // a measurement sequence in the ID memory
    options.firmware = 14;
    options.memoryBytes = 3000;
    UseSimulatedRecorder(recsim::Preset::Measuring, options);
    TypePort(QStringLiteral("/dev/simulated"));
    EXPECT_TRUE(Connect(false));
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    const QString onl = NmsDir() + "/MS-ONL.INI";
    ASSERT_TRUE(QFileInfo::exists(onl));
    const IniFile ini(onl);
    const int h = ini.ReadInteger("I", "h", -1), m = ini.ReadInteger("I", "m", -1),
              s = ini.ReadInteger("I", "s", -1);
    // Also catches missing keys: with all three at their default of -1 the sum would be -3661.
    ASSERT_GT(h * 3600 + m * 60 + s, 0) << "the simulator's sequence";

    NmsDefinition().NmsSingleInterval.Hours = 7; // something else than the recorder's
    AnswerDialog("DefNMSTDPSForm", [&](QWidget* w) {
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        EXPECT_EQ(form->DefaultBtn->text(), QStringLiteral("Use On-Line"));
        // Loads the recorder's sequence into the fields only. The dialog is then cancelled, so the
        // stored hours must still be 7, and the values found after the unattended run must have
        // been stored by that run.
        form->DefaultBtn->click();
        EXPECT_EQ(form->HSpin->value(), h);
        EXPECT_EQ(form->MSpin->value(), m);
        EXPECT_EQ(form->SSpin->value(), s);
        form->CancelBtn2->click();
    });
    AnswerIntervalQuestion(NmsDefinition().NmsMultiInterval);
    Action("NewMeasSeqDef1")->trigger();
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Hours, 7);

    // Date values count days, so adding 1 gives the same time tomorrow.
    const TDateTime start = Now() + 1;
    // Boxes shown from here on belong to the unattended run; they are listed if it fails, since no
    // handler is registered to look at its dialog.
    const auto seen = presenter->CallCount();
    const bool stored = TDefNMSTDPSForm::Execute(0, true, start);
    QStringList boxes;
    for (std::size_t i = seen; i < presenter->CallCount(); ++i)
        boxes << presenter->Calls()[i].Caption + " | " + presenter->Calls()[i].Text;
    ASSERT_TRUE(stored) << boxes.join("\n").toStdString() << "\n" << ini.Text().toStdString();
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Hours, h);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Minutes, m);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, s);
    // The start date is kept as a whole day without its time: a start of 45367.42 gives 45367.
    EXPECT_EQ(NmsDefinition().NmsStartDate, std::floor(start));
    CloseProgram();
}

} // namespace
