// The communication dialogs on screen (offscreen): each is driven while modal by a timer that
// finds it, works its controls and presses a button.
#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "link/ui/ComDef.h"
#include "link/ui/ComPar.h"
#include "link/ui/ConDef.h"
#include "link/ui/MrlComPar.h"
#include "link/ui/NewRec.h"
#include "support/LinkStateTest.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

// Runs drive on the modal dialog once it is up; a dialog still open afterwards is closed, and
// one that never shows fails the test instead of hanging it.
void WhenModal(std::function<void(QWidget&)> drive, int attempt = 0) {
    // The timer fires only once an event loop runs, so WhenModal must be called before the
    // blocking call that opens the dialog; drive then runs inside that call, while the test's
    // locals captured by reference are still alive. The lambda is mutable so that drive can really
    // be moved on to the next attempt.
    QTimer::singleShot(attempt ? 10 : 0, [drive = std::move(drive), attempt]() mutable {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            // The first look has no delay and each retry waits 10 ms, so 200 retries give a dialog
            // about two seconds to appear.
            if (attempt < 200)
                WhenModal(std::move(drive), attempt + 1);
            else
                ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        // drive usually presses a button that ends the dialog and may destroy it; QPointer turns
        // null in that case, so the check below never touches a dead widget.
        QPointer<QWidget> guard(dialog);
        drive(*dialog);
        // A driver that returns early, for instance on a missing control, leaves the dialog open,
        // and the modal call under test would then never return.
        if (guard && guard->isVisible())
            guard->close();
    });
}

// Searches all descendants by object name and type. A miss is recorded as a non-fatal failure and
// null is returned, so callers must test the pointer before using it.
template <typename T> T* Child(QWidget& dialog, const char* name) {
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Compares the whole text, so spelling, brackets and spacing in the expected strings must match
// the dialog's labels exactly.
bool HasLabel(QWidget& dialog, const QString& text) {
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// click() acts as a user would: it toggles a check box and does nothing on a disabled button.
void Click(QWidget& dialog, const char* name) {
    if (auto* b = Child<QAbstractButton>(dialog, name))
        b->click();
}

class ComDialogsTest : public LinkStateTest {};

TEST_F(ComDialogsTest, CommunicationParametersShowClampedValuesAndStoreOnOk) {
    // Deliberately above the 4 second limit the dialog's label gives, to exercise the clamping.
    Form2.Timings.ReadTimeoutMs = 5000;
    Form2.Timings.ConnectPrompts = 5;
    Form2.Timings.PowerOnDelayMs = 1250;
    bool driven = false;
    WhenModal([&](QWidget& d) {
        driven = true;
        EXPECT_EQ(d.windowTitle(), "Communication parameters");
        for (const char* label :
             {"Number of connection prompts [1 - 5]", "Delay between connection promts [0 - 4] (sec)",
              "Command replay timeout [1 - 4] (sec)", "Delay between commands [0 -1] (sec)",
              "Power on delay [10 -2000] (ms]"})
            EXPECT_TRUE(HasLabel(d, label)) << label;
        auto* tout = Child<QSlider>(d, "CPTout");
        auto* ncp = Child<QSlider>(d, "NCP");
        auto* cpd = Child<QSlider>(d, "CPD");
        auto* pod = Child<QSpinBox>(d, "POD");
        if (!tout || !ncp || !cpd || !pod)
            return;
        // The slider counts in steps of 100 ms: 5000 ms would be 50 but is held at 40, and the 20
        // seen after DBut is stored as 2000 ms.
        EXPECT_EQ(tout->value(), 40);
        EXPECT_EQ(cpd->minimum(), 100);
        EXPECT_EQ(pod->singleStep(), 50);
        // Uses findChild directly because the control must be absent here; Child would report that
        // as a failure.
        EXPECT_EQ(d.findChild<QSpinBox*>("IPL"), nullptr);
        Click(d, "DBut");
        EXPECT_EQ(ncp->value(), 3);
        EXPECT_EQ(tout->value(), 20);
        // Still the value set before opening: DBut changes the prompt count and the timeout but
        // not this one.
        EXPECT_EQ(pod->value(), 1250);
        // Unlike the timeout slider, this one holds milliseconds, so 2500 is stored unchanged.
        cpd->setValue(2500);
        Click(d, "OKBtn");
    });
    EXPECT_TRUE(EditCommunicationParameters());
    // Proves the expectations inside the lambda were reached, not just that the call returned
    // true.
    EXPECT_TRUE(driven);
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 3);
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 2500);
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 2000);
    EXPECT_EQ(Form2.Timings.CommandDelayMs, 100);
    EXPECT_EQ(Form2.Timings.PowerOnDelayMs, 1250);

    // Cancel leaves the variables alone.
    WhenModal([](QWidget& d) {
        if (auto* ncp = Child<QSlider>(d, "NCP"))
            ncp->setValue(1);
        Click(d, "CancelBtn");
    });
    EXPECT_FALSE(EditCommunicationParameters());
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 3);
}

TEST_F(ComDialogsTest, PowerCycleParametersStoreAZeroPromptDelayAs50) {
    WhenModal([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Communication parameters");
        EXPECT_TRUE(HasLabel(d, "Interrupt pulse length [10 - 2000] (ms)"));
        EXPECT_TRUE(HasLabel(d, "Interupt wakeup time delay [10 - 2000] (ms)"));
        auto* cpd = Child<QSlider>(d, "CPD");
        auto* iwt = Child<QSpinBox>(d, "IWT");
        if (!cpd || !iwt)
            return;
        cpd->setValue(0);
        iwt->setValue(700);
        Click(d, "OKBtn");
    });
    EXPECT_TRUE(EditMrlCommunicationParameters());
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 50);
    EXPECT_EQ(Form2.Timings.InterruptWakeupMs, 700);
}

TEST_F(ComDialogsTest, ConnectionOptionsCancelChangesNothing) {
    CreateCurrentLogger({KvoPelorNr});
    CurrentLogger->SetLoggerType(KvoPelorNr);
    WhenModal([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Connection Options");
        auto* cable = Child<QCheckBox>(d, "TestBoard");
        auto* echo = Child<QCheckBox>(d, "DataEchoCheck");
        if (!cable || !echo)
            return;
        // isHidden reports the widget's own hidden state and, unlike isVisible, does not depend on
        // its parents being shown.
        EXPECT_FALSE(cable->isHidden()); // model 5 has it
        EXPECT_TRUE(echo->isChecked());
        cable->setChecked(true);
        echo->setChecked(false);
        Click(d, "CRCBox");
        Click(d, "RetrieveItem0");
        Click(d, "CancelBtn");
    });
    // Every control changed above must leave its variable as it was, so the dialog may write them
    // back only on OK.
    EXPECT_FALSE(ShowConnectionOptions());
    EXPECT_TRUE(RidCrcTest);
    EXPECT_TRUE(DataEchoCheck);
    EXPECT_TRUE(DataEchoReadBack);
    EXPECT_FALSE(VornComCable);
    EXPECT_EQ(AutoDataRetrieve, 2);

    WhenModal([](QWidget& d) {
        // A click toggles, so this ends up checked only because the cancelled run left
        // VornComCable false.
        Click(d, "TestBoard");
        Click(d, "RetrieveItem1");
        Click(d, "OKBtn");
    });
    EXPECT_TRUE(ShowConnectionOptions());
    EXPECT_TRUE(VornComCable);
    // The number in the item's name is not the stored value: RetrieveItem1 stores 0.
    EXPECT_EQ(AutoDataRetrieve, 0);
}

TEST_F(ComDialogsTest, RecorderTypeChoice) {
    EditionIndex = 1;
    const std::vector<TLoggerType> types{KvoBrivoNr, KvoCTDNr};
    WhenModal([](QWidget& d) {
        EXPECT_TRUE(d.windowTitle().endsWith(" - Select Recorder Type"));
        auto* combo = Child<QComboBox>(d, "RecorderCombo");
        if (!combo)
            return;
        EXPECT_EQ(combo->count(), 2);
        // The combo opens on the model passed in, KvoCTDNr, which is the second entry of types;
        // choosing index 0 then returns KvoBrivoNr.
        EXPECT_EQ(combo->currentText(), "Kvo CTD & Kvo CT");
        combo->setCurrentIndex(0);
        Click(d, "OKBtn");
    });
    TLoggerType model = KvoCTDNr;
    EXPECT_TRUE(NewRecForm().Execute(types, model));
    EXPECT_EQ(model, KvoBrivoNr);

    // No driver is armed here, so a dialog opening by mistake would block the test.
    EXPECT_FALSE(NewRecForm().Execute({}, model)); // nothing to offer: no dialog
}

TEST_F(ComDialogsTest, PortDefinitionTakesATypedPath) {
    TComDefState initial;
    initial.Ports = {{"ttyS0", "ttyS0"}, {"/dev/pts/4", "/dev/pts/4"}};
    // Zero-based index into Ports, so the radio button named Port1 starts checked.
    initial.Selected = 1;
    initial.PowerOn = true;
    WhenModal([](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Communication Definition");
        auto* current = Child<QRadioButton>(d, "Port1");
        auto* path = Child<QLineEdit>(d, "TypedPath");
        if (!current || !path)
            return;
        EXPECT_TRUE(current->isChecked());
        Click(d, "RbPOFF");
        // This path is not among the listed ports, and it must win although Port1 stays checked.
        path->setText("/dev/pts/7");
        Click(d, "OKBtn");
    });
    // Both start out different from the expected results, so the checks below show that Execute
    // wrote them.
    bool powerOn = true;
    QString port = "/dev/pts/4";
    EXPECT_TRUE(ComForm().Execute(initial, powerOn, port));
    EXPECT_FALSE(powerOn);
    EXPECT_EQ(port, "/dev/pts/7");
}

} // namespace
