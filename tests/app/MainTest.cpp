/*
 * Runs the program start and the main form against a temporary folder. The fixture sends data and
 * registry values there, resets the globals and performs the start for edition 2, so its tests
 * only build a TMainForm and look at its title, menus and log. Paths, registry, logger and globals
 * outlive a single test, so they are put back afterwards. Two tests call the form from a second
 * thread, where the main thread's event handling decides what is done when.
 */
#include "app/ui/Main.h"
#include "app/StartUp.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/GlobalVariablesReset.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    // Root and registry file come before RunStartUp, so that what the start stores lands in the
    // temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        ResetGlobalVariables();
        RunStartUp({KvoBrivoNr}, 2);
    }
    void TearDown() override {
        ResetCurrentLogger();
        ResetLoggerTypeTables();
        ResetGlobalVariables();
        Registry::reset();
        AppPaths::reset();
    }
    QByteArray logText() const { return ReadFileBytes(EventLog::LogFileName()); }
    // Keeps the menu's order, so comparing with a list also catches extra or moved entries.
    static QStringList actionTexts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << a->text();
        return texts;
    }
    // As a member it is destroyed after TearDown, so the folder is still there during the resets.
    QTemporaryDir dir;
};

// The start decides where data goes before anything is written: beside the program only where a
// recorder's data already lies there (edition 2 names the model folder "Kvo Brivo PU").
TEST(StartUpDataFolder, BesideTheProgramOnlyWhereRecorderDataAlreadyIs) {
    QTemporaryDir dir;
    Registry::setStorageFile(dir.filePath("registry.ini"));
    QStandardPaths::setTestModeEnabled(true); // the user's folder out of the real profile
    // Asked only once test mode is on, because that changes the answer.
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString program = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    // The pass without data must come first: the model folder made in the second pass stays on
    // disk.
    for (const bool withData : {false, true}) {
        if (withData)
            ASSERT_TRUE(QDir().mkpath(program + "/Kvo Brivo PU/M1234"));
        AppPaths::setProgramFolder(program);
        RunStartUp({KvoBrivoNr}, 2);
        EXPECT_EQ(AppPaths::root(), withData ? program : userDir);
        AppPaths::reset();
        ResetCurrentLogger();
        ResetLoggerTypeTables();
    }
    QStandardPaths::setTestModeEnabled(false);
    Registry::reset();
    ResetGlobalVariables();
}

TEST_F(MainFormTest, StartsAsThisEditionWithTheRecorderModel) {
    TMainForm form({"pantrell"});
    EXPECT_EQ(ApplicationTitle(), "Pantrell " + VersionText());
    EXPECT_TRUE(form.windowTitle().startsWith(ApplicationTitle() + " - Kvo Brivo PU - "));
    EXPECT_TRUE(logText().endsWith("]Started Pantrell\r\n"));
    EXPECT_FALSE(ProductionMode);
    EXPECT_EQ(actionTexts(form.LogFiles1), (QStringList{"Application Log", "SNMS Log File (LOG)"}));
    // Images sized for model 2, with register 1 of the measurement image set.
    EXPECT_EQ(CurrentRecorder().RidImage.size(), LoggerImageSize(KvoBrivoNr));
    // Asserted, not expected, because index 1 below would be out of range in a shorter set.
    ASSERT_GT(CurrentRecorder().MidImage.size(), 1u);
    EXPECT_EQ(CurrentRecorder().MidImage[1], 1);
    EXPECT_EQ(Registry("Pantrell").ReadString("Directory").isEmpty(), false);
}

// Either source is enough: the word right after the program name in any case of letters, or
// registry mode 38. "KIRVON" in second place does not count, nor do modes 37 and 99.
TEST_F(MainFormTest, ProductionModeFromArgumentOrRegistry) {
    const struct {
        QStringList args;
        int registryMode;
        bool production;
    } cases[] = {
        {{"pantrell", "kirvon"}, 99, true},
        {{"pantrell", "other", "KIRVON"}, 99, false},
        {{"pantrell"}, 38, true},
        {{"pantrell"}, 37, false},
    };
    // The expected results alternate, so a mode left on by the form before would show up.
    for (const auto& c : cases) {
        Registry("Pantrell").WriteInteger("Mode", "M", c.registryMode);
        TMainForm form(c.args);
        EXPECT_EQ(ProductionMode, c.production) << c.args.join(' ').toStdString();
        EXPECT_EQ(actionTexts(form.LogFiles1).contains("F9 Log File (LF9)"), c.production);
    }
}

TEST_F(MainFormTest, ApplicationLogOpensAsReadOnlyChild) {
    TMainForm form({"pantrell"});
    form.LogFiles1->actions().first()->trigger();
    QMdiSubWindow* child = form.FindTextChild(EventLog::LogFileName());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowTitle(), "Pantrell.log");
}

TEST_F(MainFormTest, SetOfflineFromWorkerReachesTheMenus) {
    TMainForm form({"pantrell"});
    CurrentRecorder().RecorderOnline = true;
    QThread* worker = QThread::create([&form] {
        form.SetOffline();
        form.SetStatusText(2, "PowOn");
    });
    worker->start();
    // The main thread handles no events while it waits here, so neither call in the worker may
    // depend on it to return.
    worker->wait();
    delete worker;
    // Checked before any event is handled: the flag changes within the call itself, while the
    // menus and status text are checked only after processEvents.
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Connect1->isEnabled());
    EXPECT_TRUE(form.NewType1->isEnabled());
    EXPECT_TRUE(form.RID1->isEnabled());
    EXPECT_EQ(form.StatusText(2), "PowOn");
}

TEST_F(MainFormTest, ChangeRecorderTypeFromWorkerIsDoneWhenItReturns) {
    TMainForm form({"pantrell"});
    // The edition allows model 2 only; allow a second one to see the change.
    CreateCurrentLogger({KvoBrivoNr, static_cast<TLoggerType>(0)});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    bool changed = false;
    QThread* worker = QThread::create([&] {
        form.ChangeRecorderType(static_cast<TLoggerType>(0), true);
        changed = CurrentLogger->GetLoggerType() == 0;
    });
    worker->start();
    // Waits one millisecond at a time and handles events in between, so a call that needs the main
    // thread can finish. A plain wait could block both threads for good.
    while (!worker->wait(1))
        QCoreApplication::processEvents();
    delete worker;
    EXPECT_TRUE(changed);
    EXPECT_EQ(CurrentRecorder().RidImage.size(), LoggerImageSize(static_cast<TLoggerType>(0)));
}

// The whole word must match, whatever its case, and a list holding just the program name gives
// false.
TEST(StartUp, ProductionSwitchIsTheFirstArgumentOnly) {
    EXPECT_TRUE(ProductionSwitchInArguments({"p", "Kirvon"}));
    EXPECT_FALSE(ProductionSwitchInArguments({"p"}));
    EXPECT_FALSE(ProductionSwitchInArguments({"p", "KIRVONX"}));
}

} // namespace
