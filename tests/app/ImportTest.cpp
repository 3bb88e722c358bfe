#include "app/Import.h"
#include "app/MainWindowState.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// One log for the window's and the shell's calls, so that their order shows.
struct Log {
    QStringList lines;
};

class LoggingShell : public FakeShell {
public:
    explicit LoggingShell(Log& L) : log(L) {}
    void ViewTextFile(const QString& FileName, bool Skip) override {
        log.lines << QStringLiteral("text ") + FileName + (Skip ? QStringLiteral(" skipped") : QString());
    }
    Log& log;
};

class LoggingView : public IImportView {
public:
    explicit LoggingView(Log& L) : log(L) {}
    QStringList ChooseImportFiles(const QString& Title, const QString& Filter, const QString& StartFolder) override {
        asked << Title << Filter << StartFolder;
        return chosen;
    }
    void RememberImport(const QString& File) override { log.lines << QStringLiteral("remember ") + File; }
    void OpenDataChart(const QString& File, int Kind) override {
        log.lines << QStringLiteral("chart %1 %2").arg(File).arg(Kind);
    }
    Log& log;
    QStringList chosen;
    QStringList asked;
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        presenter = RecordingPresenter::Install();
        shell.Register();
    }
    void TearDown() override {
        ResetShellSeams();
        ResetMessagePresenter();
    }
    QTemporaryDir dir;
    Log log;
    LoggingShell shell{log};
    LoggingView view{log};
    std::shared_ptr<RecordingPresenter> presenter;
};

TEST(ImportFilterText, ByEdition) {
    EXPECT_EQ(ImportFilter(2), "Data files (*.DAT *.DAB *.TSD *.ROC *.BPD *.A90);;"
                               "(*.dat *.dab ) (*.DAT *.DAB *.HAT *.HAS)");
    EXPECT_EQ(ImportFilter(3), "Data files (*.DAT *.DAB *.TSD *.ROC *.A90);;"
                               "(*.dat *.dab *.hat *.has) (*.DAT *.DAB *.HAT *.HAS)");
}

// The dialog opens on its first entry: the very files the menu item names, in every edition.
TEST(ImportFilterText, FirstEntryIsWhatTheMenuItemNames) {
    for (const int edition : {1, 2, 3}) {
        const QString caption = ImportBrowseCaption(edition);
        const qsizetype open = caption.indexOf(u'(');
        ASSERT_GT(open, 0) << caption.toStdString();
        const QStringList menu = caption.mid(open + 1, caption.size() - open - 2).split(u';');
        const QString first = ImportFilter(edition).split(QStringLiteral(";;")).first();
        const qsizetype from = first.lastIndexOf(u'(');
        const QStringList dialog = first.mid(from + 1, first.size() - from - 2).split(u' ');
        EXPECT_EQ(dialog, menu) << edition;
    }
}

// Each file is remembered, then opened; the conversion report comes before its data, a .WAV is
// only remembered, and the folder of the first file is where the next import starts.
TEST_F(ImportTest, FilesAreRememberedAndOpenedInTheDialogsOrder) {
    QTemporaryDir other;
    const QString dab = other.filePath("7M1.DAB");
    const QString dat = dir.filePath("7M2.DAT");
    const QString wav = dir.filePath("s.wav");
    writeFile(dab, "x");
    writeFile(dat, "x");
    writeFile(dir.filePath("7M2.CIT"), "report");
    writeFile(wav, "x");
    view.chosen = {dab, dat, wav};
    QString last = dir.path();
    ImportDATFileExecute(view, last, 2);
    EXPECT_EQ(view.asked, (QStringList{"Select a Data file", ImportFilter(2), dir.path()}));
    EXPECT_EQ(log.lines, (QStringList{"remember " + dab, "chart " + dab + " 4", "remember " + dat,
                                      "text " + dir.filePath("7M2.CIT"), "chart " + dat + " 1", "remember " + wav}));
    EXPECT_EQ(last, other.path());
}

TEST_F(ImportTest, CancelChangesNothing) {
    QString last = dir.path();
    ImportDATFileExecute(view, last, 3);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(last, dir.path());
}

// A sample file whose header cannot be made whole opens nothing.
TEST_F(ImportTest, ABrokenSampleFileOpensNoChart) {
    const QString sfs = dir.filePath("cut.SFS");
    writeFile(sfs, "1\r\n");
    view.chosen = {sfs};
    QString last;
    ImportDATFileExecute(view, last, 2);
    EXPECT_EQ(log.lines, QStringList{"remember " + sfs});
}

// Recent items open the name kept with them, blanks and ampersands included, without the
// report; a missing one says so and opens nothing.
TEST_F(ImportTest, RecentImportsOpenTheirEntry) {
    for (const char* name : {"a&b.DAT", " x.DAT"}) {
        const QString file = dir.filePath(name);
        writeFile(file, "x");
        writeFile(dir.filePath(QString::fromLatin1(name).replace(".DAT", ".CIT")), "report");
        log.lines.clear();
        EXPECT_TRUE(OpenRecentImport(view, file));
        EXPECT_EQ(log.lines, QStringList{"chart " + file + " 1"}) << name;
    }
    log.lines.clear();
    const QString gone = dir.filePath("gone.DAT");
    EXPECT_FALSE(OpenRecentImport(view, gone));
    EXPECT_TRUE(log.lines.isEmpty());
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Caption, "File not found");
    EXPECT_EQ(presenter->Calls()[0].Text, gone + "\rPlease use the browser");
}

} // namespace
