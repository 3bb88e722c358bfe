// The small widget-side helpers: opening files through the desktop, the production log
// menu item and the dialog base.
#include "core/ui/MasterForm.h"
#include "core/ui/ShellOpenFile.h"
#include "core/ui/TF9.h"

#include "core/CurrentLogger.h"
#include "core/ProductionMode.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class ShellOpenFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        presenter = RecordingPresenter::Install();
        SetShellOpenFunction([this](const QUrl& url) {
            opened << url.toLocalFile();
            return url.toLocalFile() != failing;
        });
        ASSERT_TRUE(QDir(tmp.path()).mkdir("Docs"));
        QFile f(tmp.path() + "/Docs/manual.pdf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        ResetShellOpenFunction();
        ResetMessagePresenter();
    }

    QTemporaryDir tmp;
    std::shared_ptr<RecordingPresenter> presenter;
    QStringList opened;
    QString failing;  // the desktop has no program for this file
};

}  // namespace

TEST_F(ShellOpenFileTest, OpensTheFileOrExplainsAndOpensItsFolder)
{
    const QString docs = tmp.path() + "/Docs";
    const QString file = docs + "/manual.pdf";
    struct Case {
        QString asked;
        bool noProgram;
        bool result;
        QString text; // the box shown, none when empty
        QStringList opened;
    };
    // A failure names the file and the folder it was looked for in.
    const QString notFound = "The specified file was not found.\r\"missing.pdf\"";
    const Case cases[] = {
        {file, false, true, {}, {file}},
        {tmp.path() + "/DOCS/MANUAL.PDF", false, true, {}, {file}},
        {file,
         true,
         false,
         "There is no application associated with the given file name extension.\r\"manual.pdf\" in " + docs,
         {file, docs}},
        {docs + "/missing.pdf", false, false, notFound + " is not in the folder " + docs, {docs}},
        {tmp.path() + "/nofolder/missing.pdf",
         false,
         false,
         notFound + " was looked for in the folder " + tmp.path() + "/nofolder, which does not exist",
         {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        failing = c.noProgram ? file : QString();
        const size_t boxes = presenter->CallCount();
        EXPECT_EQ(ShellOpenFile(c.asked), c.result) << c.asked.toStdString();
        EXPECT_EQ(opened, c.opened) << c.asked.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_EQ(presenter->CallCount(), boxes);
        } else {
            ASSERT_EQ(presenter->CallCount(), boxes + 1);
            EXPECT_EQ(presenter->Calls().back().Text, c.text);
        }
    }
    EXPECT_EQ(ShellErrorText(2), "The specified file was not found.");
    EXPECT_EQ(ShellErrorText(31), "There is no application associated with the given file name extension.");
    EXPECT_TRUE(ShellErrorText(1).isEmpty());
}

TEST(TF9Test, ItemOnlyInProductionModeOpensTheModelsLogFile)
{
    QTemporaryDir tmp;
    AppPaths::setRoot(tmp.path());
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    FakeShell shell;
    QMenu logFiles;

    ProductionMode = false;
    EXPECT_EQ(TF9::AddMenuItem(&logFiles), nullptr);
    EXPECT_TRUE(logFiles.actions().isEmpty());

    ProductionMode = true;
    QAction* item = TF9::AddMenuItem(&logFiles);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "F9 Log File (LF9)");
    EXPECT_EQ(logFiles.actions().size(), 1);

    // Not there yet: the viewer is asked for it anyway and reports it missing itself.
    const QString expected = tmp.path() + "/" + LoggerShortNames[KvoBrivoNr] + ".LF9";
    item->trigger();
    // Written in another case by the production tools: found as it is on disk.
    const QString onDisk = tmp.path() + "/" + LoggerShortNames[KvoBrivoNr].toLower() + ".lf9";
    {
        QFile f(onDisk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    item->trigger();
    EXPECT_EQ(shell.viewedFiles, QStringList({expected, onDisk}));

    ProductionMode = false;
    ResetCurrentLogger();
    AppPaths::reset();
}

TEST(MasterFormTest, ShowModalScrollsAndCancelGivesMrCancel)
{
    TMasterForm form;
    EXPECT_FALSE(form.AutoScroll());
    EXPECT_TRUE(form.font().families().contains("Tahoma"));

    // Content larger than the screen: the window stays within the screen and scrolls.
    auto* big = new QLabel("content");
    big->setMinimumSize(5000, 4000);
    auto* layout = new QVBoxLayout(form.Body());
    layout->addWidget(big);

    const QSize avail = QGuiApplication::primaryScreen()->availableGeometry().size();
    QSize shown;
    int verticalRange = 0;
    QTimer::singleShot(0, &form, [&] {
        shown = form.size();
        verticalRange = form.findChild<QScrollArea*>()->verticalScrollBar()->maximum();
        form.close();  // the window's close button
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(form.AutoScroll());
    EXPECT_LE(shown.width(), avail.width());
    EXPECT_LE(shown.height(), avail.height());
    EXPECT_GT(verticalRange, 0);

    // A result set by the form comes back as it is.
    QTimer::singleShot(0, &form, [&] { form.done(mrAbort); });
    EXPECT_EQ(form.ShowModal(), mrAbort);
}
