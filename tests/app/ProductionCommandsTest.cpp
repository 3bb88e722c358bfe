// The production menu's conductivity commands through the real window, started in production
// mode, on a hand-made run folder (list file, .SCD, .SCS, .S11, a backup image).
#include "app/ProductionCommands.h"
#include "app/DataViewOpener.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "platform/AppPaths.h"
#include "platform/Extended.h"
#include "platform/Registry.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "core/LoggerType.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProductionCommandsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        QDir(dir.path()).mkpath("run/RBD");
    }
    void TearDown() override {
        session.reset();
        ResetArcFileSelector();
        WindowTest::TearDown();
    }
    QString run(const QString& name) const { return dir.filePath("run/" + name); }

    // Two items; with both temperatures at 15 degC the reference conductivity is
    // 42.914 * reading / 2: 42.914 at code 4000, 34.3312 at code 1000.
    void writeRun() {
        QByteArray list;
        for (int i = 0; i < 12; ++i)
            list += "head\r\n";
        list += "   C1  CT000001 1 2 3 1.0 2.0 3.0 4.0\r\n   C2  CT000002 1 2 3 1.0 2.0 3.0 4.0\r\n";
        WriteFileBytes(run("RUN.ARC"), list);
        const QByteArray label = QByteArray("Value").leftJustified(28, ' ');
        for (const char* item : {"CT000001", "CT000002"}) {
            const QString n = QString::fromLatin1(item);
            WriteFileBytes(run(n + ".SCD"),
                           "2 2\r\n1 1 2.00000 4000\r\n1 2 2.00000 4000\r\n2 1 1.60000 1000\r\n");
            WriteFileBytes(run(n + ".SCS"), QByteArray(79, '-') + "\r\nskipped\r\n" + label + "15\r\n" +
                                                label + "0\r\n" + label + "15\r\n");
        }
        // In use: zeros (error 42.914) and c0 = 40 (error 5.6688).
        WriteFileBytes(run("CT000001.S11"), QByteArray(120, 0));
        const auto forty = EncodeExtended10(40);
        WriteFileBytes(run("CT000002.S11"), QByteArray(reinterpret_cast<const char*>(forty.data()), 10));
        QByteArray image(700, 7);
        WriteFileBytes(run("RBD/" + TCurrentLogger::MakeRecorderName(KvoBrivoNr, 1) + ".RBD"), image);
        WriteFileBytes(run("RBD/" + TCurrentLogger::MakeRecorderName(KvoBrivoNr, 2) + ".RBD"), image);
    }

};

TEST_F(ProductionCommandsTest, OptimisationAndNewBackupImagesFromTheMenu) {
    StartProgram({}, {"pantrell", "KIRVON"});
    ASSERT_FALSE(HasFatalFailure());
    TMainForm& form = Form();
    writeRun();
    SetArcFileSelector([this] { return QStringList{run("RUN.ARC")}; });

    QAction* optimise = form.Action("ConductivityOptimization2");
    ASSERT_NE(optimise, nullptr);
    EXPECT_TRUE(optimise->isEnabled());
    optimise->trigger();
    EXPECT_EQ(presenter->CallCount(), 0u);
    // The check's summary, sorted by the largest error, in a text window; the fitted constants.
    EXPECT_NE(form.FindTextChild(run("RUN._KO")), nullptr);
    EXPECT_NE(form.FindTextChild(run("RUN._KT")), nullptr);
    EXPECT_EQ(ReadFileBytes(run("RUN._KO")), run("RUN._KO").toLatin1() +
                                                 "\r\n\r\nItem nr.\tMax Cond (abs)\t@Cond\r\n"
                                                 "CT000002\t   5.7\t  34.3\r\n"
                                                 "CT000001\t  42.9\t  42.9\r\n");
    EXPECT_EQ(ReadFileBytes(run("CT000001.SCK")).size(), 120);
    // Two items, fitted and checked: four charts beside the two text windows.
    EXPECT_GE(form.Workspace->subWindowList().size(), 6);

    form.Action("ARCNewRBD1")->trigger();
    ASSERT_EQ(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "OK");
    const QString name = TCurrentLogger::MakeRecorderName(KvoBrivoNr, 1) + ".RBD";
    const QByteArray image = ReadFileBytes(run("RBD_New/" + name));
    ASSERT_EQ(image.size(), 700);
    EXPECT_EQ(image.mid(529, 120), ReadFileBytes(run("CT000001.SCK")));
    EXPECT_EQ(image.left(529), QByteArray(529, 7));
    EXPECT_NE(form.FindTextChild(run("RUN.ARC.txt")), nullptr);

    // A broken .SCS ends the command with a box naming the file.
    WriteFileBytes(run("CT000002.SCS"), "no dashes\r\n");
    form.Action("ConductivityOptimization1")->trigger();
    ASSERT_EQ(presenter->CallCount(), 2u);
    EXPECT_TRUE(presenter->Calls()[1].Text.contains("CT000002.SCS"))
        << presenter->Calls()[1].Text.toStdString();
    EXPECT_EQ(presenter->Calls()[1].Caption, "Conductivity Optimization");
}

} // namespace
