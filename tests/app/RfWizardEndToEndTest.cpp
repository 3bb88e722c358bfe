// The RF wizard through the real window against a radio recorder (model 24) served by
// recorder-sim on a pseudo-terminal: type, a new group, the sequence, then insert, connect and
// start; the step comes round again for the next recorder and a Cancel ends it.
#include "app/WizardHandler.h"
#include "app/ui/Main.h"
#include "app/ui/WizardHandlerForm.h"
#include "app/ui/Wizards.h"
#include "core/CurrentLogger.h"
#include "core/LoggerGroup.h"
#include "core/ui/MasterForm.h"
#include "core/ui/NewGroupInput.h"
#include "sequence/ui/DefNMSTDPS.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/WindowTest.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <gtest/gtest.h>

namespace {

constexpr TLoggerType Radio = KvoTarvoRFNr; // 24

class RfWizardEndToEndTest : public WindowTest {};

TEST_F(RfWizardEndToEndTest, StartsARadioRecorderInANewGroupAndComesRoundForTheNext) {
    SimProcess sim({"--model", "24", "--serial", "1234"});
    const QString port = QString::fromStdString(sim.Path());
    ASSERT_FALSE(port.isEmpty());

    // The radio model's port is its own: chosen first, as the user would.
    OpenProgram(port, Radio, RArrayOfLoggerType{KvoBrivoNr, Radio});
    ASSERT_FALSE(HasFatalFailure());

    OpenMenu("Wizards1");
    QAction* rf = Action("WizardTelemetry");
    ASSERT_TRUE(rf->isVisible());
    ASSERT_TRUE(rf->isEnabled());

    QStringList steps; // the highlighted step at each window the wizard opens
    const auto current = [] {
        const auto& labels = WizardPanel()->StepLabels();
        for (const QLabel* l : labels)
            if (l->font().bold())
                return l->text();
        return QString();
    };
    // The group's and the member's names share one form, which has no name of its own.
    const auto isNameForm = [](QWidget* w) { return qobject_cast<TNewGroupInputForm*>(w) != nullptr; };
    AnswerModal("NewRecForm", [&](QWidget* w) {
        steps << current();
        auto* combo = w->findChild<QComboBox*>("RecorderCombo");
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 1); // the radio models only
        EXPECT_EQ(combo->currentData().toInt(), static_cast<int>(Radio));
        // "Create Group": the group's name.
        AnswerModalWhen("", isNameForm, [&](QWidget* g) {
            steps << current();
            auto* form = qobject_cast<TNewGroupInputForm*>(g);
            ASSERT_NE(form, nullptr);
            auto* name = form->findChild<QLineEdit*>("GroupNameTxt");
            ASSERT_NE(name, nullptr);
            name->setText("Reef");
            form->findChild<QPushButton*>("OkBtn")->click();
            // "Define Measurement Sequence": no interval question for this model; the dialog's
            // defaults (OK until it takes them).
            AnswerModal("DefNMSTDPSForm", [&](QWidget* d) {
                steps << current();
                auto* dialog = static_cast<TDefNMSTDPSForm*>(d);
                for (int i = 0; i < 3 && dialog->isVisible(); ++i)
                    dialog->OKBtn2->click();
                // The start adds the recorder to the group: its alias.
                AnswerModalWhen("", isNameForm, [&](QWidget* a) {
                    steps << current();
                    auto* alias = qobject_cast<TNewGroupInputForm*>(a);
                    ASSERT_NE(alias, nullptr);
                    alias->findChild<QLineEdit*>("GroupNameTxt")->setText("Buoy");
                    alias->findChild<QPushButton*>("OkBtn")->click();
                });
            });
        });
        static_cast<TMasterForm*>(w)->done(mrOk);
    });
    // "Start Recorder": insert the first recorder (OK), then the second time round Cancel.
    int inserts = 0;
    presenter->OnShow = [&](const RecordingPresenter::Call& c) {
        if (c.Caption != "Wizard: Insert recorder")
            return;
        steps << current();
        if (++inserts == 2)
            presenter->Script({IDCANCEL});
    };
    rf->trigger();
    presenter->OnShow = nullptr;

    QStringList boxes;
    for (const auto& c : presenter->Calls())
        boxes << c.Caption + ": " + c.Text;
    EXPECT_EQ(steps, (QStringList{"Recorder Type", "Create Group", "Define Measurement Sequence",
                                  "Start Recorder", "Start Recorder", "Start Recorder"}))
        << boxes.join("\n").toStdString();
    EXPECT_EQ(inserts, 2);
    EXPECT_TRUE(WizardPanel()->isHidden());
    // The recorder was started as the group's member and is off-line again.
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    ASSERT_NE(CurrentGroup, nullptr);
    EXPECT_EQ(CurrentGroup->GetName(), "Reef");
    ASSERT_EQ(CurrentGroup->Count(), 1);
    EXPECT_EQ(CurrentGroup->GetMember(0)->Serial, 1234);
}

} // namespace
