// Working from files through the real window: a recorder connected and retrieved against
// recorder-sim on a pseudo-terminal, the program closed and started again without it, the
// recorder reopened from the recent list, its latest measurement shown and printed; and the
// File, View and Settings items this work enables.
#include "app/DataViewOpener.h"
#include "app/RecorderFiles.h"
#include "app/ViewCommands.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "app/ui/TableChild1.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "sequence/NmsDefinition.h"
#include "services/ui/ScreenCapture.h"
#include "support/ImageBuilder.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "views/ui/DataChart.h"
#include "views/ui/ReportProject.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ScriptedDialogs : public IFileDialogs {
public:
    QString OpenOne(const QString& Title, const QString&, const QString& Filter, const QString&) override {
        asked << Title + "|" + Filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QStringList answers, asked;
};

// Desktop opens are recorded: no viewer starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& Url) { opened << Url.toLocalFile(); }
};

class FilesEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetAll();
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = IDOK;
        dialogs = std::make_shared<ScriptedDialogs>();
    }
    void TearDown() override {
        session.reset();
        ResetCom4ForTests();
        ResetDataViewOpener();
        ResetMessagePresenter();
        TReportProject::SetOutputChooser({});
        ResetViewHooks();
        resetAll();
        Registry::reset();
        AppPaths::reset();
    }
    static void resetAll() {
        ResetConnectState();
        ResetData2PC();
        ResetUplDef();
        ResetNmsDefinition();
        ResetDataFileFormat();
    }
    void start() {
        TApplicationOptions options;
        options.InstallMessagePresenter = false;
        options.StartupQuestion = false;
        options.FileDialogs = dialogs;
        QString error;
        session = StartApplication({"pantrell"}, options, &error);
        ASSERT_NE(session, nullptr) << error.toStdString();
    }
    TMainForm& form() { return session->MainForm(); }
    QAction* action(const char* name) { return form().Action(QString::fromLatin1(name)); }
    QStringList childTitles() {
        QStringList titles;
        for (QMdiSubWindow* w : form().Workspace->subWindowList(QMdiArea::CreationOrder))
            titles << w->windowTitle();
        return titles;
    }
    int charts() {
        int n = 0;
        for (QMdiSubWindow* w : form().Workspace->subWindowList())
            n += qobject_cast<TDataChart*>(w->widget()) != nullptr;
        return n;
    }
    QMdiSubWindow* child(const QString& title) {
        for (QMdiSubWindow* w : form().Workspace->subWindowList())
            if (w->windowTitle() == title)
                return w;
        return nullptr;
    }
    // Connect (F10) and the automatic retrieval against the recorder on PortPath.
    void connectAndRetrieve(const QString& PortPath) {
        AnswerModal(QStringLiteral("NewRecForm"), [](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(combo->findData(static_cast<int>(KvoBrivoNr)));
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        action("NewType1")->trigger();
        emit form().Menu(QStringLiteral("Settings1"))->aboutToShow();
        AnswerModal(QStringLiteral("ComForm"), [PortPath](QWidget* modal) {
            modal->findChild<QLineEdit*>(QStringLiteral("TypedPath"))->setText(PortPath);
            modal->findChild<QRadioButton*>(QStringLiteral("RbPON"))->setChecked(true);
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        action("SettingsCommPortDefinition")->trigger();
        AnswerModal(QStringLiteral("AskUserRememberSetting"), [](QWidget* modal) {
            modal->findChild<QPushButton*>(QStringLiteral("YesBtn"))->click();
        });
        action("Connect1")->trigger();
        ASSERT_TRUE(RecorderOnline);
    }
    // A valid ID file of model 2, serial 123.
    QString writeRid(const QString& name) {
        auto b = ImageBuilder::ForModel(KvoBrivoNr);
        b.Byte(2, LoggerEpIdCodesA[KvoBrivoNr]).Word(4, 123).Byte(9, 14);
        const std::vector<uint8_t> image = b.Take();
        const QString path = dir.filePath(name);
        WriteFileBytes(path, std::vector<uint8_t>(image.begin() + 1, image.end()));
        return path;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TApplicationSession> session;
};

TEST_F(FilesEndToEndTest, RetrievedRecorderReopensFromFilesAfterARestart) {
    QString rid, mid;
    {
        SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
        ASSERT_FALSE(sim.Path().empty());
        start();
        ASSERT_NO_FATAL_FAILURE(connectAndRetrieve(QString::fromStdString(sim.Path())));
        rid = form().State.Files.RidFileName;
        mid = form().MidFileName();
        ASSERT_TRUE(QFileInfo::exists(mid));
        session.reset();
        CloseComPort();
    }
    // The program's state as a new process finds it, in the same folders.
    resetAll();
    AppPaths::setRoot(dir.path());
    RecorderOnline = false;

    // Started again, no recorder anywhere: the recent recorder is on the Select Recorder menu.
    start();
    ASSERT_EQ(charts(), 0);
    QAction* lf1 = action("LF1");
    ASSERT_TRUE(lf1->isVisible());
    ASSERT_TRUE(lf1->isEnabled());
    EXPECT_EQ(lf1->text(), "&1 " + rid);
    lf1->trigger();

    const QString recorder = QFileInfo(rid).completeBaseName();
    const QString measurement = QFileInfo(mid).completeBaseName();
    const QStringList titles = childTitles();
    EXPECT_TRUE(titles.contains(recorder + ".RIT")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains(recorder + ".RCI")) << titles.join(", ").toStdString();
    // The latest measurement from the recorder's settings file: its report and its chart.
    EXPECT_TRUE(titles.contains(measurement + ".MIT")) << titles.join(", ").toStdString();
    EXPECT_EQ(charts(), 1);
    EXPECT_EQ(form().MidFileName(), mid);
    EXPECT_EQ(CurrentLogger->RecorderName, recorder);
    EXPECT_TRUE(form().windowTitle().contains(" - " + recorder + " - "));
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "nothing to browse for";

    // File > Print of the .MIT window: the report as a PDF.
    QMdiSubWindow* report = child(measurement + ".MIT");
    ASSERT_NE(report, nullptr);
    form().Workspace->setActiveSubWindow(report);
    const QString pdf = dir.filePath("mit.pdf");
    TReportProject::SetOutputChooser([pdf](QWidget*) -> std::optional<TReportOutput> {
        TReportOutput out;
        out.Destination = TReportOutput::File;
        out.FileName = pdf;
        return out;
    });
    emit form().Menu(QStringLiteral("File1"))->aboutToShow();
    ASSERT_TRUE(action("Print1")->isEnabled());
    action("Print1")->trigger();
    const QByteArray bytes = ReadFileBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    // View > Recorder Information and Measurement Information open the same reports again.
    emit form().Menu(QStringLiteral("View1"))->aboutToShow();
    ASSERT_TRUE(action("ViewRIT")->isEnabled());
    const int before = static_cast<int>(childTitles().size());
    action("ViewRIT")->trigger();
    action("ViewMIT")->trigger();
    action("ViewCIT")->trigger();
    const QStringList after = childTitles().mid(before);
    EXPECT_EQ(after, (QStringList{recorder + ".RIT", measurement + ".MIT", measurement + ".CIT"}));
}

TEST_F(FilesEndToEndTest, RecentItemsOpenTheirOwnEntry) {
    start();
    const QString rid = writeRid("a&b.RID");
    form().UpdateRecentMenu("LF", rid);
    QAction* lf1 = action("LF1");
    EXPECT_EQ(lf1->text(), "&1 " + QString(rid).replace("&", "&&"));
    lf1->trigger();
    EXPECT_EQ(form().State.Files.RidFileName, rid);
    EXPECT_EQ(CurrentLogger->RecorderName, "A&B");
    // The measurement list was empty: the user was asked to browse (and cancelled).
    EXPECT_EQ(dialogs->asked, (QStringList{"Select a measurement file (*.MID)|Measurement information data file (*.mid)"}));

    // A name with a leading blank is not cut at its first blank.
    const QString missing = dir.filePath(" x.MID");
    form().UpdateRecentMenu("LM", missing);
    presenter->Script({IDOK});
    action("LM1")->trigger();
    ASSERT_FALSE(presenter->Calls().empty());
    EXPECT_EQ(presenter->Calls().back().Text, missing + "\rPlease use the browser");
    EXPECT_EQ(presenter->Calls().back().Caption, "MID File Not Found");
}

TEST_F(FilesEndToEndTest, PrintGoesOnlyToTextAndChartWindows) {
    start();
    int asked = 0;
    TReportProject::SetOutputChooser([&asked](QWidget*) -> std::optional<TReportOutput> {
        ++asked;
        return std::nullopt;
    });
    // No child, and a child that is neither text nor chart: nothing.
    action("Print1")->trigger();
    QMdiSubWindow* other = form().Workspace->addSubWindow(new QWidget);
    other->show();
    form().Workspace->setActiveSubWindow(other);
    emit form().Menu(QStringLiteral("File1"))->aboutToShow();
    EXPECT_FALSE(action("Print1")->isEnabled());
    action("Print1")->trigger();
    EXPECT_EQ(asked, 0);

    // A text window prints through the report.
    WriteFileBytes(dir.filePath("t.TXT"), QByteArray("hello\r\n"));
    form().ViewTextFile(dir.filePath("t.TXT"), false);
    QCoreApplication::processEvents();
    form().Workspace->setActiveSubWindow(child("t.TXT"));
    emit form().Menu(QStringLiteral("File1"))->aboutToShow();
    EXPECT_TRUE(action("Print1")->isEnabled());
    EXPECT_FALSE(action("FilePrintPreview")->isEnabled()) << "preview is for charts only";
    action("Print1")->trigger();
    EXPECT_EQ(asked, 1);
}

TEST_F(FilesEndToEndTest, MessagebarAndHookedItems) {
    start();
    QAction* bar = action("SettingsMessageBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isChecked());
    EXPECT_FALSE(form().statusBar()->isHidden());
    bar->trigger();
    EXPECT_TRUE(form().statusBar()->isHidden());
    bar->trigger();
    EXPECT_FALSE(form().statusBar()->isHidden());

    // The update and ticket items come with their hooks; an item without one is shown disabled.
    emit form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_TRUE(action("Options1")->isEnabled());
    emit form().Help1->aboutToShow();
    EXPECT_TRUE(action("CheckForUpdates1")->isEnabled());
    EXPECT_TRUE(action("SubmitTicket1")->isEnabled());
    SetViewHook(TViewHook::Update1Click, {});
    emit form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_FALSE(action("Options1")->isEnabled());
    EXPECT_TRUE(action("Options1")->isVisible());
    int runs = 0;
    SetViewHook(TViewHook::Update1Click, [&runs] { ++runs; });
    emit form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_TRUE(action("Options1")->isEnabled());
    action("Options1")->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(FilesEndToEndTest, PrintScreenShotIsOfferedAndHandedToTheDesktop) {
    start();
    SetScreenshotNameAsker([] { return QStringLiteral("shot"); });
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Print, Qt::NoModifier);
    ASSERT_NE(form().windowHandle(), nullptr);
    QCoreApplication::sendEvent(form().windowHandle(), &release);
    SetScreenshotNameAsker({});
    const QString shot = dir.filePath("Screenshots/shot.JPG");
    const QByteArray bytes = ReadFileBytes(shot);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);

    UrlRecorder urls;
    QDesktopServices::setUrlHandler("file", &urls, "open");
    dialogs->answers = {shot};
    action("Screenshots1")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(dialogs->asked, (QStringList{"Select screenshots to view|Screenshots (*.JPG)"}));
    EXPECT_EQ(urls.opened, (QStringList{shot}));

    // Under a real display the picture is kept as an artefact.
    const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
    if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
        QFile::copy(shot, artifacts + "/printscreen-shot.JPG");
}

} // namespace

#include "FilesEndToEndTest.moc"
