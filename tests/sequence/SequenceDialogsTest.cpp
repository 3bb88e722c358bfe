// The sequence dialogs' widgets offscreen: each opens through its Execute (or the services'
// dialog kinds), a refused OK keeps it open, Cancel and "Previous" put values back.
#include "sequence/ui/SequenceDialogs.h"
#include "sequence/NmsDefinition.h"
#include "sequence/ui/DefDMN.h"
#include "sequence/ui/DefDNMSL.h"
#include "sequence/ui/DefDNMSTdPs.h"
#include "sequence/ui/DefGPS.h"
#include "sequence/ui/DefMGPS.h"
#include "sequence/ui/DefNMS.h"
#include "sequence/ui/DefNMS2.h"
#include "sequence/ui/DefNMSFumaro.h"
#include "sequence/ui/DefNMSL.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "sequence/ui/DefNMSVrisk.h"
#include "sequence/ui/LatLongFrame.h"
#include "sequence/ui/MForm.h"
#include "sequence/ui/NmsControls.h"
#include "sequence/ui/Template.h"
#include "sequence/ui/Tpla.h"
#include "sequence/ui/VriskTxPulseConfigFrame.h"

#include "SequenceDialogFixture.h"
#include "app/SequenceCommands.h"
#include "platform/IniFile.h"
#include "sequence/ui/DateTimeConfigFrame.h"
#include "support/ModalAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// A dialog the handler leaves open fails the test.
void AnswerDialog(const QString& Name, std::function<void(QWidget*)> Handle) {
    // Must be called before the code that opens the dialog: Execute does not return until the
    // dialog has closed, so the handler is the place where a test can look at the widgets and
    // press buttons.
    AnswerModalWhen(Name, nullptr, std::move(Handle), 10000, true);
}


// Looks a widget up by object name and type among all descendants of w. A missing widget is
// recorded as a non-fatal failure and null is returned, so a caller has to test the pointer before
// using it.
template <class T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// When the button is missing, child has already recorded the failure and nothing is pressed. A
// click runs its slots before it returns, so the effects can be checked on the next line.
void click(QWidget* w, const char* name) {
    if (auto* b = child<QPushButton>(w, name))
        b->click();
}

// Adds the real dialogs to the shared fixture. Setup and teardown mirror each other: the base
// installs the services before the dialogs are hooked in, and the dialogs are taken out before the
// base resets the services.
class SequenceDialogsTest : public SequenceDialogFixture {
protected:
    void SetUp() override {
        SequenceDialogFixture::SetUp();
        InstallSequenceDialogs();
    }
    void TearDown() override {
        ResetSequenceDialogs();
        SequenceDialogFixture::TearDown();
    }
};

// Walks through pairs of kind and interval mode and checks by object name which dialog opens. Each
// dialog is cancelled, so ExecuteNmsForm returns false for a pair with a dialog as well as for one
// without.
TEST_F(SequenceDialogsTest, EveryKindAndModeOpensItsClass) {
    // Model 2 without a recorder: kind 1; the class by kind is what the services open.
    const struct {
        int kind;
        bool multi;
        // The object name of the form, which is the class name without its leading T, as the
        // comparison with NmsFormClassName at the end of the test shows.
        const char* form; // nullptr: no dialog for the pair (or not built yet)
    } rows[]{
        {1, false, "DefNMSTDPSForm"},
        {1, true, "DefDNMSTdPsForm"},
        {3, false, "DefNMSForm"},
        {3, true, "DefDMNForm"},
        {4, true, "DefNMS2Form"},
        {4, false, nullptr},
        {5, false, "DefNMSFumaroForm"},
        {6, false, "DefNMSVriskForm"},
        {5, true, nullptr},
        {6, true, nullptr},
        {0, false, "DefGPSForm"},
        {0, true, "DefMGPSForm"},
        {2, false, "DefNMSLForm"},
        {2, true, "DefDNMSLForm"},
    };
    for (const auto& r : rows) {
        // Puts the kind and the mode into the failure text, since all rows share the same
        // expectations.
        SCOPED_TRACE(testing::Message() << r.kind << (r.multi ? " multi" : " single"));
        // Filled in by the handler. The return value cannot tell a cancelled dialog from none at
        // all, so this name is the proof that the right one opened.
        QString opened;
        if (r.form)
            AnswerDialog(QString::fromLatin1(r.form), [&opened](QWidget* w) {
                opened = w->objectName();
                click(w, "CancelBtn2");
            });
        // For a row without a form no handler is registered, and the call has to come back with
        // false by itself.
        EXPECT_FALSE(SequenceServices().ExecuteNmsForm(r.kind, r.multi, true));
        if (r.form) {
            EXPECT_EQ(opened, QString::fromLatin1(r.form));
        }
        // Lets events still waiting from this row's dialog run before the next row opens another
        // one.
        QApplication::processEvents();
    }
    // A pair without a dialog gives an empty string and not a null pointer; EXPECT_STREQ would
    // fail on null.
    EXPECT_STREQ(NmsFormClassName(4, false), "");
    EXPECT_STREQ(NmsFormClassName(1, true), "TDefDNMSTdPsForm");
}

TEST_F(SequenceDialogsTest, PrimarySecondarySingleRefusesOnceThenStores) {
    // "Temperature as primary" with counter 4: refused, counter 5; the next OK passes.
    int refusals = 0;
    AnswerDialog("DefNMSTDPSForm", [&](QWidget* w) {
        // The cast is unchecked. It relies on the object name given to AnswerDialog belonging to
        // this class, so the two must be changed together.
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        EXPECT_EQ(form->Psdef->Items(),
                  (QStringList{"TD normal", "Temperature as primary", "Pressure/Depth as primary"}));
        // The counter is locked while "TD normal" is selected; choosing a primary in the next line
        // unlocks it.
        EXPECT_FALSE(form->TdSpin->isEnabled());
        form->Psdef->Button(1)->click();
        EXPECT_TRUE(form->TdSpin->isEnabled());
        // 4 lies between the allowed values 3 and 5. The first OK raises it to 5, shows the box
        // and keeps the dialog open; the second OK finds 5 and closes it.
        form->TdSpin->setValue(4);
        form->MSpin->setValue(1);
        form->SSpin->setValue(0);
        form->OKBtn2->click();
        // Read between the two OKs: a dialog still visible here means that the first one was
        // refused.
        refusals = form->isVisible() ? 1 : 0;
        EXPECT_EQ(form->TdSpin->value(), 5);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMSTDPSForm::Execute(1, false, Now()));
    EXPECT_EQ(refusals, 1);
    // Comparing the whole list also proves that the second OK showed no further box.
    EXPECT_EQ(takeBoxes(), QStringList{"Secondary counter error | Only values 0,3,5,7,9 -> 255 are allowed \r"
                                       "Secondary counter was changed"});
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Primary, 1);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Secondary, 5);
    // The stored count is a whole multiple of the secondary counter: 5 x 13107 = 65535.
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Count, 65535); // 5 divides 65535
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Minutes, 1);
}

// Checks that neither a refused OK nor "Previous" nor Cancel leaves a trace in the stored
// interval, which stays at 10 seconds.
TEST_F(SequenceDialogsTest, SingleDialogCancelAndPrevious) {
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 0;
    NmsDefinition().NmsSingleInterval.Seconds = 10;
    AnswerDialog("DefNMSForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSForm*>(w);
        EXPECT_EQ(form->SSpin->value(), 10);
        // 8 is the hour of the last start 8:15 set by the fixture. That start lies after the fixed
        // clock, so the dialog takes it over unchanged.
        EXPECT_EQ(form->StartTimeConfigFrame->StartTimeHourSpn->value(), 8);
        form->SSpin->setValue(30);
        form->HSpin->setValue(2);
        form->StartTimeConfigFrame->StartTimeHourSpn->setValue(14);
        form->OKBtn2->click(); // mixed units: refused, seconds cleared
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->SSpin->value(), 0);
        click(form, "PreviousBtn"); // the values at opening
        EXPECT_EQ(form->SSpin->value(), 10);
        EXPECT_EQ(form->HSpin->value(), 0);
        // "Previous" covers the start time as well as the interval: the 14 entered above is gone.
        EXPECT_EQ(form->StartTimeConfigFrame->StartTimeHourSpn->value(), 8);
        click(form, "CancelBtn2");
    });
    EXPECT_FALSE(TDefNMSForm::Execute(1, false, Now()));
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 10);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Hours, 0);
}

// A refused OK in this dialog has already written to the global definition, so Cancel must
// actively restore it; closing the window alone would leave the correction behind.
TEST_F(SequenceDialogsTest, MultipleDialogCancelAfterARefusalRestoresTheDefinition) {
    // State before the dialog opens, kept for the comparison at the end because the definition
    // changes in between.
    const auto intervals = NmsDefinition().NmsIntervals;
    const auto order = NmsDefinition().NmsIntervalSequence;
    AnswerDialog("DefDMNForm", [](QWidget* w) {
        auto* form = static_cast<TDefDMNForm*>(w);
        // The order counts intervals from 1 while the arrays count from 0, so 3 refers to the row
        // with index 2, which is set to zero next. That makes the zero row part of the sequence
        // and OK refuses it.
        form->IntervalSpn[0]->setValue(3);
        form->H[2]->setValue(0);
        form->M[2]->setValue(0);
        form->S[2]->setValue(0);
        form->OKBtn2->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(NmsDefinition().NmsIntervals[2].Seconds, 10); // the refused OK wrote its correction
        click(form, "PreviousBtn");             // the rows and the order as they were at opening
        EXPECT_EQ(form->IntervalSpn[0]->value(), 1);
        // The refused OK had put 10 seconds in this row; 1 is the value from opening.
        EXPECT_EQ(form->S[2]->value(), 1);
        click(form, "CancelBtn2");
    });
    EXPECT_FALSE(TDefDMNForm::Execute(1, false, Now()));
    // Row index 2 is the one that would show a missing restore, with 10 seconds in place of 1. The
    // other rows guard against side effects.
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(NmsDefinition().NmsIntervals[k].Seconds, intervals[k].Seconds);
        EXPECT_EQ(NmsDefinition().NmsIntervals[k].Count, intervals[k].Count);
    }
    EXPECT_EQ(NmsDefinition().NmsIntervalSequence, order);
}

TEST_F(SequenceDialogsTest, Model31MultipleDialogListsTheBurstsItProgrammes) {
    // Each burst combo lists what the flags programme; a 15-fold burst shows as "15x", and
    // choosing "10x" programmes a 10-fold burst.
    useModel(MoorlinTDNr, 1);
    // Set before Execute, because the combo's first selection is read from the definition when the
    // dialog opens.
    NmsDefinition().NmsIntervals[2].Burst15 = true;
    AnswerDialog("DefDMNForm", [](QWidget* w) {
        auto* form = static_cast<TDefDMNForm*>(w);
        QStringList items;
        for (int i = 0; i < form->Burst[0]->count(); ++i)
            items << form->Burst[0]->itemText(i);
        EXPECT_EQ(items, (QStringList{"No", "5x", "10x", "15x"}));
        // isVisibleTo asks whether the widget would show together with the form, so the answer
        // depends on the hiding done by the dialog and not on the state of the window on screen.
        EXPECT_TRUE(form->Burst[0]->isVisibleTo(form));
        EXPECT_EQ(form->Burst[2]->currentText(), QStringLiteral("15x"));
        form->Burst[0]->setCurrentText(QStringLiteral("10x"));
        form->OKBtn2->click();
    });
    // The streamed text is evaluated only when the assertion fails. It then lists the boxes that
    // were shown, which tell why OK was refused.
    ASSERT_TRUE(TDefDMNForm::Execute(1, false, Now())) << takeBoxes().join("\n").toStdString();
    // Choosing "10x" sets its own flag and leaves the 5-fold flag clear. The 15-fold burst of the
    // untouched row has to survive the round trip through the combo.
    EXPECT_TRUE(NmsDefinition().NmsIntervals[0].Burst10);
    EXPECT_FALSE(NmsDefinition().NmsIntervals[0].Burst5);
    EXPECT_TRUE(NmsDefinition().NmsIntervals[2].Burst15);
}

// An invalid row is corrected in the dialog itself: 61 becomes 62 on the first OK, which keeps the
// dialog open so the user sees the change, and the second OK stores 62.
TEST_F(SequenceDialogsTest, PrimarySecondaryMultipleCorrectsRowsInPlace) {
    // Limits the order to intervals 1 and 2: position 0 uses the first, position 1 the second, and
    // the rest the first again.
    NmsDefinition().NmsIntervalSequence.fill(1);
    NmsDefinition().NmsIntervalSequence[1] = 2;
    AnswerDialog("DefDNMSTdPsForm", [](QWidget* w) {
        auto* form = static_cast<TDefDNMSTdPsForm*>(w);
        EXPECT_EQ(form->PS[0]->count(), 3);
        EXPECT_TRUE(form->Label32->isVisibleTo(form));
        form->H[0]->setValue(0);
        form->M[0]->setValue(1);
        form->S[0]->setValue(0);
        form->N[0]->setValue(61);
        form->PS[0]->setCurrentIndex(1);
        form->SC[0]->setValue(0);
        form->OKBtn2->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->N[0]->value(), 62);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefDNMSTdPsForm::Execute(1, false, Now()));
    EXPECT_EQ(NmsDefinition().NmsIntervals[0].Count, 62);
    EXPECT_EQ(NmsDefinition().NmsIntervalPrimary[0], 1);
    // The primary has to arrive in the report intervals too, not just in the list edited by the
    // dialog.
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[0].Primary, 1);
}

// Both parts must last whole minutes. 20 s x 31 = 620 s leaves 20 s over and is refused, while 20
// s x 33 = 660 s is exactly 11 minutes.
TEST_F(SequenceDialogsTest, TwoIntervalDialogStoresTheValidatedValues) {
    useModel(MoorlinMiniNr, 13);
    AnswerDialog("DefNMS2Form", [](QWidget* w) {
        auto* form = static_cast<TDefNMS2Form*>(w);
        form->HSpin->setValue(0);
        form->MSpin->setValue(0);
        form->SSpin->setValue(20);
        form->Nspin->setValue(31);
        form->OKBtn2->click(); // 620 s: refused
        EXPECT_TRUE(form->isVisible());
        form->Nspin->setValue(33);
        // With the default 10 s, 600 measurements give 6000 s, which is 100 minutes; the default
        // 1000 would give 10000 s and leave 40 s over.
        form->NSpin2->setValue(600); // 10 s x 1000 from the defaults is not whole minutes either
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMS2Form::Execute(1, false, Now()));
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.S1, 20);
    EXPECT_EQ(NmsDefinition().NmsTwoIntervals.N1, 33);
}

// Asks twice, choosing multiple intervals both times. Cancel returns false and keeps the old mode;
// OK returns true and stores the new one.
TEST_F(SequenceDialogsTest, IntervalModeQuestion) {
    NmsDefinition().NmsMultiInterval = false;
    AnswerDialog("MForm", [](QWidget* w) {
        auto* form = static_cast<TMForm*>(w);
        EXPECT_TRUE(form->SRbtn->isChecked());
        form->MRbtn->setChecked(true);
        form->CBtn->click();
    });
    EXPECT_FALSE(SequenceServices().AskIntervalMode());
    EXPECT_FALSE(NmsDefinition().NmsMultiInterval);
    AnswerDialog("MForm", [](QWidget* w) {
        auto* form = static_cast<TMForm*>(w);
        form->MRbtn->setChecked(true);
        form->OkBtn->click();
    });
    EXPECT_TRUE(SequenceServices().AskIntervalMode());
    EXPECT_TRUE(NmsDefinition().NmsMultiInterval);
}

TEST_F(SequenceDialogsTest, SaveAsTemplateAndUseItAgain) {
    // The save box leads to "Save NMS as Template"; the template file and the list entry follow.
    AnswerDialog("DefNMSTDPSForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        form->MSpin->setValue(3);
        form->SSpin->setValue(0);
        form->SaveAsTemplateChk->setChecked(true);
        // Registered from inside the outer handler, before OK is pressed, because that OK opens
        // the second dialog and does not return until it is closed.
        AnswerDialog("TplaForm", [](QWidget* t) {
            auto* tpla = static_cast<TTplaForm*>(t);
            EXPECT_EQ(tpla->windowTitle(), QStringLiteral("Save NMS as Template"));
            EXPECT_TRUE(tpla->LabelFName->text().startsWith("MST"));
            tpla->PL->setText("three minutes");
            tpla->OkBtn->click();
        });
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMSTDPSForm::Execute(1, false, Now()));
    const QString name = NmsDefinition().NmsTemplateName;
    EXPECT_TRUE(name.endsWith("SI"));
    ASSERT_TRUE(QFile::exists(NmsDir() + "/" + name + ".INI"));
    // The fixture starts with an empty template list, so the new template is entry 0 and its keys
    // begin with "0 ".
    const IniFile list(TemplateListFile());
    EXPECT_EQ(list.ReadString("Templates", "0 Name", ""), name);
    EXPECT_EQ(list.ReadString("Templates", "0 Desc", ""), QStringLiteral("three minutes"));
    EXPECT_EQ(list.ReadString("Templates", "0 IT", ""), QStringLiteral("Single Interval"));
    EXPECT_EQ(list.ReadString("Templates", "0 PRT", ""), LoggerTypeTable[KvoBrivoNr].DisplayName);

    // "Use Template" loads it back.
    NmsDefinition().NmsSingleInterval.Minutes = 9;
    AnswerDialog("DefNMSTDPSForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSTDPSForm*>(w);
        // The dialog opens with the 9 minutes just put into the definition. The 3 found after "Use
        // Template" can therefore come only from the saved template.
        EXPECT_EQ(form->MSpin->value(), 9);
        AnswerDialog("TemplateForm", [](QWidget* t) {
            auto* tf = static_cast<TTemplateForm*>(t);
            EXPECT_EQ(tf->TemplateLys->currentText(), QStringLiteral("three minutes"));
            tf->OkBtn->click();
        });
        click(form, "TemplateBtn");
        EXPECT_EQ(form->MSpin->value(), 3);
        click(form, "CancelBtn2");
    });
    EXPECT_FALSE(TDefNMSTDPSForm::Execute(1, false, Now()));
}

// Runs the selection against an empty list, then deletes and cancels, then refuses a name, edits a
// description and finally accepts. The steps share one list file, so their order matters.
TEST_F(SequenceDialogsTest, TemplateSelectionDiscardsOnCancelAndRefusesFolderNames) {
    EXPECT_FALSE(SequenceDialog<TTemplateForm>().SelectTemplate()); // empty list
    // The box has no caption, so the text starts with the separator. Taking the boxes here also
    // keeps this one out of the later comparison.
    EXPECT_EQ(takeBoxes(), QStringList{" | There are no templates listed"});
    {
        IniFile ini(TemplateListFile());
        const char* names[]{"A", "../evil", "C"};
        for (int i = 0; i < 3; ++i) {
            ini.WriteString("Templates", QString("%1 Name").arg(i), names[i]);
            ini.WriteString("Templates", QString("%1 Desc").arg(i), QString("D%1").arg(i));
        }
        // Number is the length of the list, and Index is the entry selected when the dialog opens,
        // here 2 and so "C".
        ini.WriteInteger("Count", "Number", 3);
        ini.WriteInteger("Count", "Index", 2);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The raw bytes are kept, so the check after Cancel also notices a file that was rewritten
    // with the same entries in another layout.
    const QByteArray before = [] {
        QFile f(TemplateListFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Deleting, then Cancel: the file stays as it was.
    AnswerDialog("TemplateForm", [](QWidget* w) {
        auto* tf = static_cast<TTemplateForm*>(w);
        EXPECT_EQ(tf->TemplateName->currentText(), QStringLiteral("C"));
        tf->DeleteBtn->click();
        EXPECT_EQ(tf->TemplateName->count(), 2);
        // Deleting the last entry moves the selection to the new last one, index 1.
        EXPECT_EQ(tf->TemplateName->currentIndex(), 1);
        tf->CancelBtn->click();
    });
    EXPECT_FALSE(SequenceDialog<TTemplateForm>().SelectTemplate());
    QFile f(TemplateListFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // A name with a folder part is refused on OK; the dialog stays.
    AnswerDialog("TemplateForm", [this](QWidget* w) {
        auto* tf = static_cast<TTemplateForm*>(w);
        tf->TemplateName->setCurrentIndex(1);
        EXPECT_EQ(tf->TemplateLys->currentText(), QStringLiteral("D1"));
        tf->OkBtn->click();
        EXPECT_TRUE(tf->isVisible());
        EXPECT_EQ(takeBoxes(), QStringList{"Select Template | Invalid template name: ../evil"});
        // Edit description: an empty text gives the entry's number.
        AnswerDialog("TplaForm", [](QWidget* t) {
            auto* tpla = static_cast<TTplaForm*>(t);
            EXPECT_EQ(tpla->windowTitle(), QStringLiteral("Edit Template Description"));
            EXPECT_EQ(tpla->PL->text(), QStringLiteral("D1"));
            // Editing a description reuses the save dialog, with another title and without the
            // file name.
            EXPECT_FALSE(tpla->LabelFName->isVisibleTo(tpla));
            tpla->PL->clear();
            tpla->OkBtn->click();
        });
        tf->EditDescBtn->click();
        // The cleared text of entry 1 is replaced by its number, so the list shows no blank line.
        EXPECT_EQ(tf->TemplateLys->currentText(), QStringLiteral("1"));
        tf->TemplateName->setCurrentIndex(0);
        tf->OkBtn->click();
    });
    ASSERT_TRUE(SequenceDialog<TTemplateForm>().SelectTemplate());
    EXPECT_EQ(NmsDefinition().NmsTemplateName, QStringLiteral("A"));
    const IniFile ini(TemplateListFile());
    // Entry 0 was accepted, so the stored index moves from 2 to 0. The default -1 would reveal a
    // missing key.
    EXPECT_EQ(ini.ReadInteger("Count", "Index", -1), 0);
    EXPECT_EQ(ini.ReadString("Templates", "1 Desc", ""), QStringLiteral("1"));
}

TEST_F(SequenceDialogsTest, SatelliteAndTransmitterDialogs) {
    useModel(PTFumaroNr, 1);
    AnswerDialog("DefNMSFumaroForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSFumaroForm*>(w);
        EXPECT_EQ(form->SSpin->value(), 20);
        // This model's interval is fixed: the box is locked at 20 seconds, and the same 20 must be
        // stored on OK.
        EXPECT_FALSE(form->IntervalBox->isEnabled());
        EXPECT_FALSE(form->TiltBox->isVisibleTo(form));
        EXPECT_EQ(form->LatLongFrame1->DLonD->maximum(), 180);
        form->LatLongFrame1->DLonD->setValue(120);
        // Degrees and minutes are joined into one decimal value: 120 + 30 / 60 = 120.5.
        form->LatLongFrame1->DLonM->setValue(30);
        form->TimeSlot->Button(3)->click();
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMSFumaroForm::Execute(1, false, Now()));
    EXPECT_FLOAT_EQ(NmsDefinition().FumaroOptions.Longitude, 120.5f);
    // The fourth button stores 8, so the definition holds the slot's value and not the button
    // index 3.
    EXPECT_EQ(NmsDefinition().FumaroOptions.TimeSlot, 8);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 20);

    useModel(VriskTxNr, 1);
    AnswerDialog("DefNMSVriskForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSVriskForm*>(w);
        EXPECT_EQ(form->VriskTxPulseConfigFrame->PulseSpn->value(), 700);
        form->VriskTxPulseConfigFrame->PulseSpn->setValue(900);
        form->TestTPChk->setChecked(true);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMSVriskForm::Execute(1, false, Now()));
    EXPECT_EQ(NmsDefinition().VriskTxSettings.Pulse, 900);
    EXPECT_EQ(NmsDefinition().VriskTxSettings.TestTp, 1);

    // The program-wide frame is another one, kept until reset.
    TVriskTxPulseConfigFrame* frame = GetVriskTxPulseConfigFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, GetVriskTxPulseConfigFrame());
    TVriskTxPulse pulse;
    frame->GetPulseConfig(pulse);
    // Still 700 although the dialog has just stored 900, which shows that this frame does not
    // share its value with the dialog's own.
    EXPECT_EQ(pulse.Pulse, 700);
    ResetVriskTxPulseConfigFrame();
}

// The two halves build on each other: the single dialog switches the level on and stores 30, and
// the multiple dialog starts from that state.
TEST_F(SequenceDialogsTest, LogicLevelDialogs) {
    useModel(KvoLogicNr, 5);
    NmsDefinition().NmsOptionFlags.LogicLevel = 25;
    AnswerDialog("DefNMSLForm", [](QWidget* w) {
        auto* form = static_cast<TDefNMSLForm*>(w);
        // A stored level of 25 alone does not show the level box. Until "change level" is clicked,
        // the factory label stands in its place.
        EXPECT_FALSE(form->Level.LevelBox->isVisibleTo(form));
        EXPECT_TRUE(form->Level.FactoryLabel->isVisibleTo(form));
        form->Level.ChangeLevel->click();
        EXPECT_TRUE(form->Level.LevelBox->isVisibleTo(form));
        EXPECT_FALSE(form->Level.FactoryLabel->isVisibleTo(form));
        EXPECT_EQ(form->Level.LevelSpin->value(), 25);
        form->Level.LevelSpin->setValue(30);
        form->MSpin->setValue(2);
        form->SSpin->setValue(0);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefNMSLForm::Execute(1, false, Now()));
    EXPECT_TRUE(NmsDefinition().NmsOptionFlags.LogicLevelOn);
    EXPECT_EQ(NmsDefinition().NmsOptionFlags.LogicLevel, 30);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Minutes, 2);

    // Every position uses interval 1, so the row edited below is the one the sequence runs.
    NmsDefinition().NmsIntervalSequence.fill(1);
    AnswerDialog("DefDNMSLForm", [](QWidget* w) {
        auto* form = static_cast<TDefDNMSLForm*>(w);
        EXPECT_TRUE(form->Level.ChangeLevel->isChecked());
        EXPECT_FALSE(form->Burst[0]->isVisibleTo(form));
        form->Level.ChangeLevel->click();
        form->M[0]->setValue(5);
        form->S[0]->setValue(0);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefDNMSLForm::Execute(1, false, Now())) << takeBoxes().join("\n").toStdString();
    EXPECT_FALSE(NmsDefinition().NmsOptionFlags.LogicLevelOn);
    // Switching the level off clears the flag but keeps the number, so 30 is still there if it is
    // switched on again.
    EXPECT_EQ(NmsDefinition().NmsOptionFlags.LogicLevel, 30);
}

TEST_F(SequenceDialogsTest, GpsDialogs) {
    useModel(KvoGPSNr, 5);
    AnswerDialog("DefGPSForm", [](QWidget* w) {
        auto* form = static_cast<TDefGPSForm*>(w);
        form->HSpin->setValue(0);
        form->MSpin->setValue(0);
        form->SSpin->setValue(30);
        form->CbGPSPry->setChecked(true);
        form->OKBtn2->click(); // GPS primary with seconds: unticked
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->CbGPSPry->isChecked());
        form->GSpin->setValue(0);
        form->Gps.SIMSpin->setValue(1);
        form->Gps.SISSpin->setValue(0);
        form->OKBtn2->click();
    });
    ASSERT_TRUE(TDefGPSForm::Execute(1, false, Now())) << takeBoxes().join("\n").toStdString();
    // The refused OK unticked the box, and the accepted one stores it that way.
    EXPECT_FALSE(NmsDefinition().NmsGpsOptions.GpsPrimary);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Seconds, 30);

    AnswerDialog("DefMGPSForm", [](QWidget* w) {
        auto* form = static_cast<TDefMGPSForm*>(w);
        EXPECT_EQ(form->CombAG[6]->count(), 5);
        form->Gps.SIHSpin->setValue(0);
        form->Gps.SIMSpin->setValue(0);
        form->Gps.SISSpin->setValue(0);
        // All three fields are zero, so the dialog refuses and proposes 6 repeats; 6 x 10 s makes
        // one full minute.
        form->OKBtn2->click(); // no STDI: 10 s x 6
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Gps.SINSpin->value(), 6);
        form->CancelBtn2->click();
    });
    EXPECT_FALSE(TDefMGPSForm::Execute(1, false, Now()));
}

// The form is built directly and never executed, since the grid positions can be read from the
// layout without showing it.
TEST_F(SequenceDialogsTest, GpsMultipleDialogLabelsEveryColumn) {
    useModel(KvoGPSNr, 5);
    TDefMGPSForm form;
    auto* grid = qobject_cast<QGridLayout*>(form.IBox->layout());
    ASSERT_NE(grid, nullptr);
    auto cell = [grid](QWidget* w) {
        int row = 0, column = 0, rows = 0, columns = 0;
        // A widget that is not in the grid leaves the zeros untouched. Its column span of 0 then
        // covers no column, so the check below fails instead of passing by chance.
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
        return std::array<int, 4>{row, column, rows, columns};
    };
    // Each heading stands above the first row's control of its column (or spans it).
    const struct {
        const char* text;
        QWidget* control;
    } heads[]{{"Primary Interval", form.HS[0]},
              {"Primary Interval", form.NS[0]},
              {"Hours", form.HS[0]},
              {"Number of meas.", form.NS[0]},
              {"Secondary\n  Counter", form.GS[0]},
              {"GPS as\nPrimary", form.CbGP[0]},
              {"Execute STDI", form.CombSI[0]},
              {"After a GOOD GPS code performe", form.CombSI[0]},
              {"After a GOOD GPS code performe", form.CombAG[0]},
              {"Change interval settings", form.CombAG[0]}};
    for (const auto& h : heads) {
        QLabel* label = nullptr;
        for (QLabel* l : form.IBox->findChildren<QLabel*>())
            if (l->text() == QString::fromLatin1(h.text))
                label = l;
        // Stops the test here, because the position of a missing label cannot be read.
        ASSERT_NE(label, nullptr) << h.text;
        const auto l = cell(label);
        const auto c = cell(h.control);
        EXPECT_LT(l[0], c[0]) << h.text;
        // The heading's columns run from its own up to, but not including, column plus span:
        // starting at 2 with a span of 3 it covers 2, 3 and 4.
        EXPECT_TRUE(l[1] <= c[1] && c[1] < l[1] + l[3]) << h.text;
    }
}

} // namespace
