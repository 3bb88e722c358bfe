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
#include "core/LoggerType.h"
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
#include "support/WindowTest.h"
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
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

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

class FilesEndToEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dialogs = std::make_shared<ScriptedDialogs>();
    }
    void TearDown() override {
        WindowTest::TearDown();
        TReportProject::SetOutputChooser({});
        ResetViewHooks();
    }
    void start() {
        TApplicationOptions options;
        options.FileDialogs = dialogs;
        StartProgram(options);
    }
    int charts() { return static_cast<int>(Charts().size()); }
    QMdiSubWindow* child(const QString& title) {
        for (QMdiSubWindow* w : Form().Workspace->subWindowList())
            if (w->windowTitle() == title)
                return w;
        return nullptr;
    }
    // Connect (F10) and the automatic retrieval against the recorder on PortPath.
    void connectAndRetrieve(const QString& PortPath) {
        ChooseModel(KvoBrivoNr);
        ASSERT_FALSE(HasFatalFailure());
        TypePort(PortPath);
        EXPECT_TRUE(Connect());
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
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

    std::shared_ptr<ScriptedDialogs> dialogs;
};

TEST_F(FilesEndToEndTest, RetrievedRecorderReopensFromFilesAfterARestart) {
    QString rid, mid;
    {
        SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "600"});
        ASSERT_FALSE(sim.Path().empty());
        start();
        ASSERT_NO_FATAL_FAILURE(connectAndRetrieve(QString::fromStdString(sim.Path())));
        rid = Form().State.Files.RidFileName;
        mid = Form().State.Files.MidFileName;
        ASSERT_TRUE(QFileInfo::exists(mid));
        CloseProgram();
    }
    // The program's state as a new process finds it, in the same folders.
    ResetProgramState();
    AppPaths::setRoot(dir.path());
    CurrentRecorder().RecorderOnline = false;

    // Started again, no recorder anywhere: the recent recorder is on the Select Recorder menu.
    start();
    ASSERT_EQ(charts(), 0);
    QAction* lf1 = Action("LF1");
    ASSERT_TRUE(lf1->isVisible());
    ASSERT_TRUE(lf1->isEnabled());
    EXPECT_EQ(lf1->text(), "&1 " + rid);
    lf1->trigger();

    const QString recorder = QFileInfo(rid).completeBaseName();
    const QString measurement = QFileInfo(mid).completeBaseName();
    const QStringList titles = ChildTitles();
    EXPECT_TRUE(titles.contains(recorder + ".RIT")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains(recorder + ".RCI")) << titles.join(", ").toStdString();
    // The latest measurement from the recorder's settings file: its report and its chart.
    EXPECT_TRUE(titles.contains(measurement + ".MIT")) << titles.join(", ").toStdString();
    EXPECT_EQ(charts(), 1);
    EXPECT_EQ(Form().State.Files.MidFileName, mid);
    EXPECT_EQ(CurrentLogger->RecorderName, recorder);
    EXPECT_TRUE(Form().windowTitle().contains(" - " + recorder + " - "));
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "nothing to browse for";

    // File > Print of the .MIT window: the report as a PDF.
    QMdiSubWindow* report = child(measurement + ".MIT");
    ASSERT_NE(report, nullptr);
    Form().Workspace->setActiveSubWindow(report);
    const QString pdf = dir.filePath("mit.pdf");
    TReportProject::SetOutputChooser([pdf](QWidget*) -> std::optional<TReportOutput> {
        TReportOutput out;
        out.Destination = TReportOutput::File;
        out.FileName = pdf;
        return out;
    });
    emit Form().Menu(QStringLiteral("File1"))->aboutToShow();
    ASSERT_TRUE(Action("Print1")->isEnabled());
    Action("Print1")->trigger();
    const QByteArray bytes = ReadFileBytes(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    // View > Recorder Information and Measurement Information open the same reports again.
    emit Form().Menu(QStringLiteral("View1"))->aboutToShow();
    ASSERT_TRUE(Action("ViewRIT")->isEnabled());
    const int before = static_cast<int>(ChildTitles().size());
    Action("ViewRIT")->trigger();
    Action("ViewMIT")->trigger();
    Action("ViewCIT")->trigger();
    const QStringList after = ChildTitles().mid(before);
    EXPECT_EQ(after, (QStringList{recorder + ".RIT", measurement + ".MIT", measurement + ".CIT"}));
}

TEST_F(FilesEndToEndTest, RecentItemsOpenTheirOwnEntry) {
    start();
    const QString rid = writeRid("a&b.RID");
    Form().UpdateRecentMenu("LF", rid);
    QAction* lf1 = Action("LF1");
    EXPECT_EQ(lf1->text(), "&1 " + QString(rid).replace("&", "&&"));
    lf1->trigger();
    EXPECT_EQ(Form().State.Files.RidFileName, rid);
    EXPECT_EQ(CurrentLogger->RecorderName, "A&B");
    // The measurement list was empty: the user was asked to browse (and cancelled).
    EXPECT_EQ(dialogs->asked, (QStringList{"Select a measurement file (*.MID)|Measurement information data file (*.mid)"}));

    // A name with a leading blank is not cut at its first blank.
    const QString missing = dir.filePath(" x.MID");
    Form().UpdateRecentMenu("LM", missing);
    presenter->Script({IDOK});
    Action("LM1")->trigger();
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
    Action("Print1")->trigger();
    QMdiSubWindow* other = Form().Workspace->addSubWindow(new QWidget);
    other->show();
    Form().Workspace->setActiveSubWindow(other);
    emit Form().Menu(QStringLiteral("File1"))->aboutToShow();
    EXPECT_FALSE(Action("Print1")->isEnabled());
    Action("Print1")->trigger();
    EXPECT_EQ(asked, 0);

    // A text window prints through the report.
    WriteFileBytes(dir.filePath("t.TXT"), QByteArray("hello\r\n"));
    Form().ViewTextFile(dir.filePath("t.TXT"), false);
    QCoreApplication::processEvents();
    Form().Workspace->setActiveSubWindow(child("t.TXT"));
    emit Form().Menu(QStringLiteral("File1"))->aboutToShow();
    EXPECT_TRUE(Action("Print1")->isEnabled());
    EXPECT_FALSE(Action("FilePrintPreview")->isEnabled()) << "preview is for charts only";
    Action("Print1")->trigger();
    EXPECT_EQ(asked, 1);
}

TEST_F(FilesEndToEndTest, MessagebarAndHookedItems) {
    start();
    QAction* bar = Action("SettingsMessageBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isChecked());
    EXPECT_FALSE(Form().statusBar()->isHidden());
    bar->trigger();
    EXPECT_TRUE(Form().statusBar()->isHidden());
    bar->trigger();
    EXPECT_FALSE(Form().statusBar()->isHidden());

    // The update and ticket items come with their hooks; an item without one is shown disabled.
    emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_TRUE(Action("Options1")->isEnabled());
    emit Form().Help1->aboutToShow();
    EXPECT_TRUE(Action("CheckForUpdates1")->isEnabled());
    EXPECT_TRUE(Action("SubmitTicket1")->isEnabled());
    SetViewHook(TViewHook::Update1Click, {});
    emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_FALSE(Action("Options1")->isEnabled());
    EXPECT_TRUE(Action("Options1")->isVisible());
    int runs = 0;
    SetViewHook(TViewHook::Update1Click, [&runs] { ++runs; });
    emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    EXPECT_TRUE(Action("Options1")->isEnabled());
    Action("Options1")->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(FilesEndToEndTest, PrintScreenShotIsOfferedAndHandedToTheDesktop) {
    start();
    SetScreenshotNameAsker([] { return QStringLiteral("shot"); });
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Print, Qt::NoModifier);
    ASSERT_NE(Form().windowHandle(), nullptr);
    QCoreApplication::sendEvent(Form().windowHandle(), &release);
    SetScreenshotNameAsker({});
    const QString shot = dir.filePath("Screenshots/shot.JPG");
    const QByteArray bytes = ReadFileBytes(shot);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);

    UrlRecorder urls;
    QDesktopServices::setUrlHandler("file", &urls, "open");
    dialogs->answers = {shot};
    Action("Screenshots1")->trigger();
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
#include "recorder/Recorder.h"
