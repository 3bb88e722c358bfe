// Reconversion through the real window after a retrieval from recorder-sim on a pseudo-terminal
// (measuring preset): File > Reconvert Data > "Current" twice makes the numbered copies 1 and 2
// of the converted set, shows each copy's conversion report and opens its data.
#include "app/DataViewOpener.h"
#include "app/Import.h"
#include "app/Reconversion.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Data2PC.h"
#include "operations/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "sequence/NmsDefinition.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "views/ui/DataChart.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t Serial = 1234;

class ReconversionEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetAll();
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = IDOK;
    }
    void TearDown() override {
        session.reset();
        CloseComPort();
        ResetCom4ForTests();
        ResetDataViewOpener();
        ResetMessagePresenter();
        ResetAll();
        Registry::reset();
        AppPaths::reset();
    }
    static void ResetAll() {
        ResetConnectState();
        ResetData2PC();
        ResetUplDef();
        ResetNmsDefinition();
        ResetDataFileFormat();
        ResetReconversionSettings();
    }
    TMainForm& Form() { return session->MainForm(); }
    QAction* Action(const char* Name) { return Form().Action(QString::fromLatin1(Name)); }
    QStringList ChildTitles() {
        QStringList titles;
        for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
            titles << w->windowTitle();
        return titles;
    }
    int ChartCount() {
        int n = 0;
        for (QMdiSubWindow* w : Form().Workspace->subWindowList())
            n += qobject_cast<TDataChart*>(w->widget()) != nullptr;
        return n;
    }

    // Start, model 2, the port typed, Connect with its automatic retrieval.
    void ConnectAndRetrieve(const QString& PortPath) {
        TApplicationOptions options;
        options.InstallMessagePresenter = false;
        options.StartupQuestion = false;
        QString error;
        session = StartApplication({"pantrell"}, options, &error);
        ASSERT_NE(session, nullptr) << error.toStdString();
        AnswerModal(QStringLiteral("NewRecForm"), [](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(combo->findData(static_cast<int>(KvoBrivoNr)));
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        Action("NewType1")->trigger();
        emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
        AnswerModal(QStringLiteral("ComForm"), [PortPath](QWidget* modal) {
            auto* path = modal->findChild<QLineEdit*>(QStringLiteral("TypedPath"));
            auto* on = modal->findChild<QRadioButton*>(QStringLiteral("RbPON"));
            ASSERT_TRUE(path && on);
            path->setText(PortPath);
            on->setChecked(true);
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        Action("SettingsCommPortDefinition")->trigger();
        AnswerModal(QStringLiteral("AskUserRememberSetting"), [](QWidget* modal) {
            auto* yes = modal->findChild<QPushButton*>(QStringLiteral("YesBtn"));
            ASSERT_NE(yes, nullptr);
            yes->click();
        });
        Action("Connect1")->trigger();
        ASSERT_TRUE(RecorderOnline);
        ASSERT_EQ(ChartCount(), 1);
    }
    void ReconvertCurrent() {
        emit Form().Menu(QStringLiteral("File1"))->aboutToShow();
        ASSERT_TRUE(Action("ReconvertData2")->isEnabled());
        QAction* current = Action("ReconvertCurrent");
        ASSERT_TRUE(current->isEnabled());
        current->trigger();
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TApplicationSession> session;
};

TEST_F(ReconversionEndToEndTest, CurrentTwiceMakesCopiesOneAndTwoAndShowsTheirReports) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    ConnectAndRetrieve(QString::fromStdString(path));
    ASSERT_FALSE(HasFatalFailure());

    const QString mid = Form().MidFileName();
    const QString folder = QFileInfo(mid).absolutePath();
    const QString name = QFileInfo(mid).completeBaseName();
    const QString base = folder + "/" + name;
    const QString archive = folder + "/" + QString::number(CurrentLogger->SequenceNumber) + "/";

    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    const QString copy1 = archive + "1-" + name;
    for (const char* ext : {".DAT", ".CIT", ".DAB"})
        EXPECT_TRUE(QFileInfo(copy1 + ext).isFile()) << ext;
    // The copy is the conversion just made, byte for byte.
    EXPECT_EQ(ReadFileBytes(copy1 + ".DAT"), ReadFileBytes(base + ".DAT"));
    EXPECT_EQ(ReadFileBytes(copy1 + ".CIT"), ReadFileBytes(base + ".CIT"));
    EXPECT_NE(Form().FindTextChild(copy1 + ".CIT"), nullptr) << ChildTitles().join(", ").toStdString();
    EXPECT_EQ(ChartCount(), 2);
    EXPECT_TRUE(Form().NumberedCopyState().NumberedCopy);
    EXPECT_EQ(Form().NumberedCopyState().FileName, copy1 + ".DAT");

    // View > Data Trend and Table > "Data file (DAT)" > "Current" opens the copy.
    emit Form().Menu(QStringLiteral("DataTrend1"))->aboutToShow();
    QAction* viewCurrent = Action("ViewCurrentDAT");
    ASSERT_NE(viewCurrent, nullptr);
    ASSERT_TRUE(viewCurrent->isEnabled());
    viewCurrent->trigger();
    ASSERT_EQ(ChartCount(), 3);
    const QString lastChart = ChildTitles().last();
    EXPECT_TRUE(lastChart.contains("1-" + name + ".DAT")) << lastChart.toStdString();

    ReconvertCurrent();
    ASSERT_FALSE(HasFatalFailure());
    const QString copy2 = archive + "2-" + name;
    EXPECT_TRUE(QFileInfo(copy2 + ".DAT").isFile());
    EXPECT_NE(Form().FindTextChild(copy2 + ".CIT"), nullptr) << ChildTitles().join(", ").toStdString();
    EXPECT_EQ(ChartCount(), 4);
    const IniFile ini(CurrentLogger->GetIniFileName());
    EXPECT_EQ(ini.ReadInteger("SeqReconNr", QString::number(MidSequenceNumber), -1), 2);
    // File > Import Data File > Browse: the second copy's data, its report first; then its
    // recent item opens it again.
    QStringList asked;
    SetImportFileChooser([&asked, copy2](const QString& Title, const QString& Filter, const QString& Folder) {
        asked << Title << Filter << Folder;
        return QStringList{copy2 + ".DAT"};
    });
    const int childrenBefore = ChildTitles().size();
    Action("BrowseforImport")->trigger();
    SetImportFileChooser({});
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Select a Data file");
    EXPECT_EQ(asked[2], Form().GetDataPath()); // the first import starts in the data path
    const QStringList afterImport = ChildTitles().mid(childrenBefore);
    ASSERT_EQ(afterImport.size(), 2) << afterImport.join(", ").toStdString();
    EXPECT_EQ(afterImport[0], "2-" + name + ".CIT");
    EXPECT_TRUE(afterImport[1].contains("2-" + name + ".DAT")) << afterImport[1].toStdString();
    EXPECT_EQ(Form().LastImportFolder, QFileInfo(copy2).absolutePath());
    QAction* li1 = Action("LI1");
    ASSERT_TRUE(li1->isVisible());
    li1->trigger();
    EXPECT_EQ(ChartCount(), 6);
    EXPECT_TRUE(ChildTitles().last().contains("2-" + name + ".DAT"));

    // The boxes of the run: none beyond what the retrieval asked.
    for (const auto& c : presenter->Calls())
        EXPECT_FALSE(c.Text.startsWith("Cannot")) << c.Text.toStdString();
}

} // namespace
