// The Settings and Edit dialog items through the real window's menus: OK writes the file the
// item saves, Cancel writes nothing.
#include "app/StartUp.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/AllModels.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Starts the program for each test and drives its menu actions as a user would. Since a modal
// dialog blocks its caller, run prepares the answer before it triggers the action, and the tests
// then judge the outcome by which ini files exist.
class SettingsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // An ASSERT that fails inside the base SetUp returns from that function only, so the
        // failure has to be checked here to keep the program from starting on a broken setup.
        ASSERT_FALSE(HasFatalFailure());
        StartProgram();
    }
    // Triggers Action; the dialog it opens gets Script, then its Button is clicked.
    void run(QAction* Action, const char* Button, std::function<void(QWidget*)> Script = {}) {
        ASSERT_NE(Action, nullptr);
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        bool answered = false;
        // Queued before the trigger because trigger does not return while the dialog is open; the
        // dialog's own event loop fires this timer. The locals captured by reference are still
        // alive then, as run is waiting inside trigger.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            if (Script)
                Script(modal);
            // Set before the dialog is closed, so it records that a modal dialog was found and the
            // script ran, not that the button exists.
            answered = true;
            if (!Button) { // a dialog without a Cancel button: closed as Escape would
                static_cast<TMasterForm*>(modal)->done(mrCancel);
                return;
            }
            auto* b = modal->findChild<QPushButton*>(QLatin1String(Button));
            // Returns from the lambda only; a wrong button name is reported with the name of the
            // dialog that was really open.
            ASSERT_NE(b, nullptr) << modal->objectName().toStdString();
            b->click();
        });
        Action->trigger();
        // Fails when the action returned without a dialog having been answered, which a check on
        // files alone would miss after a cancel.
        EXPECT_TRUE(answered);
    }
    QString appIni() { return Form().State.AppIniFileName; }
};

TEST_F(SettingsWindowTest, ApplicationSettingsItemsWriteOnOkOnly) {
    ASSERT_FALSE(appIni().isEmpty());
    ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    struct Case {
        QStringList Path;
        const char* Item;
    };
    const Case cases[] = {
        {{"Settings1", "Preferences1"}, "Pasteurisation1"},
        {{"Settings1"}, "SettingsReconvertDefinition"},
        {{"Settings1", "Preferences1"}, "SettingsPreferencesTemperatureFormat"},
        {{"Settings1", "OutOfRange1"}, "SettingsOORCorrection"},
        {{"Settings1", "Preferences1"}, "SettingsPreferencesDataFileFormat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        // Removed so that existence proves a write. Cancel goes first and must leave the file
        // missing, so the file found after OK can only come from the OK run.
        QFile::remove(appIni());
        run(Item(c.Path, c.Item), "CancelBtn");
        EXPECT_FALSE(QFile::exists(appIni()));
        run(Item(c.Path, c.Item), "OKBtn");
        EXPECT_TRUE(QFile::exists(appIni()));
    }
}

TEST_F(SettingsWindowTest, DirectoriesSaveOnOkAndRetitleWithoutRecorder) {
    // With a recorder file present the data path would not be expected to fall back to the type
    // folder, which is what the second half checks.
    CurrentLogger->NoRecorder = true;
    const QString before = Form().windowTitle();
    QFile::remove(appIni());
    // A null button makes run close the dialog with mrCancel. The title is compared as well as the
    // file, because a cancel must leave both alone.
    run(Item({"Settings1"}, "SettingsDirectories1"), nullptr);
    EXPECT_FALSE(QFile::exists(appIni()));
    EXPECT_EQ(Form().windowTitle(), before);

    // The default structure without a recorder file: the data path becomes the type folder.
    run(Item({"Settings1"}, "SettingsDirectories1"), "OKbtn");
    EXPECT_TRUE(QFile::exists(appIni()));
    EXPECT_EQ(Form().State.DataPath, Form().State.TypeDir + "/");
    EXPECT_EQ(Form().windowTitle(),
              ApplicationTitle() + " - " + CurrentLogger->GetDisplayName() + " - " + Form().State.TypeDir + "/");
}

TEST_F(SettingsWindowTest, PasteurisationLimitReachesTheFile) {
    // The limit travels from the spin box through OK into the ini text. QSpinBox clamps setValue
    // to its range, so 72 has to lie inside the dialog's limits for this check to hold.
    QFile::remove(appIni());
    run(Item({"Settings1", "Preferences1"}, "Pasteurisation1"), "OKBtn",
        [](QWidget* w) { w->findChild<QSpinBox*>("PUST")->setValue(72); });
    EXPECT_TRUE(ReadFileBytes(appIni()).contains("Limit=72"));
}

TEST_F(SettingsWindowTest, RecorderDefinitionsWriteTheRecorderFileOnly) {
    // No recorder file: the whole submenu is off.
    CurrentLogger->NoRecorder = true;
    // Emitted by hand because the enabled state is worked out when the menu opens, and no menu is
    // really opened here.
    emit Form().Menu("Edit1")->aboutToShow();
    EXPECT_FALSE(Form().Action("ReconvertData1")->isEnabled());

    CurrentLogger->NoRecorder = false;
    CurrentLogger->SetSerialNumber(1234);
    CurrentLogger->UpdateRecorderName();
    // Read after the serial number and the recorder name are set, so that the path is the one of
    // this recorder.
    const QString recorderIni = CurrentLogger->GetIniFileName();
    QFile::remove(recorderIni);
    QFile::remove(appIni());
    QAction* data = Item({"Edit1", "ReconvertData1"}, "EditReconvertDataDefinition");
    // The same submenu was disabled above, so this shows that its state follows NoRecorder and is
    // not settled once at start.
    EXPECT_TRUE(Form().Action("ReconvertData1")->isEnabled());
    run(data, "CancelBtn");
    EXPECT_FALSE(QFile::exists(recorderIni));
    run(data, "OKBtn");
    EXPECT_TRUE(QFile::exists(recorderIni));
    // The application file was removed too, so its absence shows that this item saves the recorder
    // file alone.
    EXPECT_FALSE(QFile::exists(appIni()));
}

// "3D" and "2D" open the axis dialog of the model: the 3D recorder's and the compass's.
TEST_F(SettingsWindowTest, AxisDefinitionsOpenByModel) {
    // The program started by SetUp is ended first, then started again with all models allowed,
    // because the loop below switches to two other recorder types.
    session.reset();
    TApplicationOptions options;
    options.AllowedModels = AllModels();
    StartProgram(options);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        TLoggerType Model;
        const char* Item;
        const char* Form;
    };
    for (const Case& c : {Case{Moorlin3DNr, "EditRecon3D", "D3DRForm"}, Case{KvoCompassNr, "EditRecon2D", "DCompassForm"}}) {
        // The type is changed before the serial number, name and ini path are set up, so that
        // those belong to the new model's recorder.
        Form().ChangeRecorderType(c.Model, true);
        CurrentLogger->NoRecorder = false;
        CurrentLogger->SetSerialNumber(1234);
        CurrentLogger->UpdateRecorderName();
        const QString recorderIni = CurrentLogger->GetIniFileName();
        QFile::remove(recorderIni);
        QAction* a = Item({"Edit1", "ReconvertData1"}, c.Item);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible()) << c.Item;
        QString shown;
        // The script notes the dialog's name before Cancel is clicked. If no dialog opens, shown
        // stays empty and the comparison below fails.
        run(a, "CancelBtn", [&shown](QWidget* modal) { shown = modal->objectName(); });
        EXPECT_EQ(shown, c.Form);
        EXPECT_FALSE(QFile::exists(recorderIni)); // cancelled: nothing written
    }
}

TEST_F(SettingsWindowTest, OutOfRangeLimitsThenCorrectionSaveBothFiles) {
    CurrentLogger->NoRecorder = false;
    CurrentLogger->SetSerialNumber(1234);
    CurrentLogger->UpdateRecorderName();
    const QString recorderIni = CurrentLogger->GetIniFileName();
    QFile::remove(recorderIni);
    QFile::remove(appIni());
    // Limits accepted, then the correction dialog follows and is cancelled: one save of each.
    bool correctionShown = false;
    // Registered before the run, since both dialogs open within the one trigger and the timer in
    // run answers only the first, the limits dialog.
    AnswerModal("DEfOorCorrForm", [&](QWidget* modal) {
        correctionShown = true;
        modal->findChild<QPushButton*>("CancelBtn")->click();
    });
    run(Item({"Settings1", "OutOfRange1"}, "SettingsOOR"), "OKBtn");
    QCoreApplication::processEvents();
    EXPECT_TRUE(correctionShown);
    // The correction was cancelled and both files were removed beforehand, so they come from the
    // accepted limits dialog.
    EXPECT_TRUE(QFile::exists(appIni()));
    EXPECT_TRUE(QFile::exists(recorderIni));
}

} // namespace
