// The list readers and installers: versions, help dates, and files that are never half-written,
// never outside their folder and never the program.
#include "services/UpdateLists.h"

#include "core/ExternalMessages.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The permission bits of the file at Path (a link followed), -1 when there is none.
int modeOf(const QString& Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void writeFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

class UpdateListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        tExternalMessages::RegisterMessage(UpdateGuiListMessage, [this](const QVariant& v) { changeLog = v.toStringList(); });
    }
    void TearDown() override {
        tExternalMessages::UnregisterMessage(UpdateGuiListMessage);
        AppPaths::reset();
    }
    QTemporaryDir dir;
    QStringList changeLog;
};

TEST_F(UpdateListsTest, VersionsCompareAsExactDecimals) {
    struct Case {
        const char *A, *B;
        int Order;
    };
    for (const Case& c : {Case{"5.10", "5.09", 1}, Case{"5.1", "5.10", 0}, Case{"5.09", "5.1", -1}, Case{"10.0", "9.99", 1},
                          Case{"05.03", "5.03", 0}, Case{"5", "5.00", 0}, Case{"5.001", "5.0009", 1}}) {
        bool ok = false;
        EXPECT_EQ(CompareVersionTexts(c.A, c.B, &ok), c.Order) << c.A << " " << c.B;
        EXPECT_TRUE(ok);
    }
    for (const char* bad : {"", "5,10", "v5", "5.", ".5", "5.1.2", "-1"}) {
        bool ok = true;
        CompareVersionTexts(bad, "1.00", &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(UpdateListsTest, ProgramListOffersOnlyANewerVersionUnderARebuiltName) {
    RArrayOfFile files;
    EXPECT_FALSE(ParseProgramList({"1000"}, files, "Pantrell", "1.00"));
    EXPECT_FALSE(ParseProgramList({"1000", "1.0", "log"}, files, "Pantrell", "1.00"));
    EXPECT_TRUE(changeLog.isEmpty()); // equal: no change log sent
    EXPECT_TRUE(ParseProgramList({" 1234 ", " 1.10 ", "Better charts"}, files, "Pantrell", "1.09"));
    EXPECT_EQ(changeLog, (QStringList{" 1234 ", " 1.10 ", "Better charts"}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name, "Pantrell.1.10.zip");
    EXPECT_EQ(files[0].Size, 1234);
    EXPECT_FALSE(files[0].Depends.has_value()); // no unzip tool is ever fetched
    EXPECT_TRUE(ParseProgramList({"big", "2.00"}, files, "Pantrell", "1.09"));
    EXPECT_EQ(files[0].Size, 0);
    EXPECT_THROW(ParseProgramList({"1", "../../evil"}, files, "Pantrell", "1.09"), AppError);
    RArrayOfFile none;
    EXPECT_FALSE(ParseUnzipList({"anything"}, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(UpdateListsTest, HelpListOffersMissingAndOlderFilesOnly) {
    // Local files dated 2024-03-01 12:00:00 (a packed date: even seconds).
    const TDateTime local = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    for (const char* n : {"same.pdf", "older.pdf", "newer.pdf"}) {
        writeFile(HelpFolder() + "/" + n, "old");
        QFile f(HelpFolder() + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(ToQDateTime(local), QFileDevice::FileModificationTime));
    }
    const double second = 1.0 / 86400;
    auto line = [](const char* Name, double Date) { return QString("%1\t%2\t10").arg(Name).arg(Date, 0, 'f', 8); };
    RArrayOfFile files;
    ASSERT_TRUE(ParseHelpList({line("same.pdf", local + 1.5 * second), // within the packed date's two seconds
                               line("older.pdf", local + 60 * second),  // the server's is newer
                               line("newer.pdf", local - 60 * second),  // ours is newer
                               line("missing.pdf", local), line("../x.pdf", local), line(".hidden.pdf", local),
                               line("Same.pdf", local)},                // case counts: another file
                              files));
    QStringList offered;
    for (const TFile& f : files)
        offered << f.Name;
    EXPECT_EQ(offered, (QStringList{"older.pdf", "missing.pdf", "Same.pdf"}));
    RArrayOfFile none;
    EXPECT_FALSE(ParseHelpList({}, none));
}

TEST_F(UpdateListsTest, InstalledFileReplacesTheOldOneWholeWithItsDate) {
    const QString target = HelpFolder() + "/guide.pdf";
    writeFile(target, "old contents");
    const int32_t date = 1482538877; // 2024-02-29 23:59:58
    InstallHelpFile("new contents", "guide.pdf", date);
    EXPECT_EQ(readAll(target), "new contents");
    EXPECT_EQ(QFileInfo(target).lastModified(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    // Nothing else is left in the folder: no temporary.
    EXPECT_EQ(QDir(HelpFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"guide.pdf"});

    InstallHelpFile("undated", "other.pdf", 0);
    EXPECT_LT(QFileInfo(HelpFolder() + "/other.pdf").lastModified().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(UpdateListsTest, FailedInstallsLeaveTheOldFile) {
    const QString target = HelpFolder() + "/guide.pdf";
    writeFile(target, "old contents");
    EXPECT_THROW(InstallHelpFile("x", "../guide.pdf", 0), AppError);
    EXPECT_THROW(InstallHelpFile("x", "", 0), AppError);
    // A full disk half-way: the old file byte-identical, no temporary.
    {
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Active());
        try {
            InstallHelpFile(QByteArray(4000, 'n'), "guide.pdf", 0);
            ADD_FAILURE() << "installed beyond a full disk";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains("guide.pdf")) << e.text().toStdString();
        }
    }
    // A folder that cannot be made.
    writeFile(dir.path() + "/blocked", "a file where the folder should be");
    EXPECT_THROW(InstallDownloadedFile(dir.path() + "/blocked", "x", "a.pdf", 0), AppError);
    EXPECT_EQ(readAll(target), "old contents");
    EXPECT_EQ(QDir(HelpFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"guide.pdf"});
}

// The installed file is rw-r--r--, whatever the temporary it was written to (0600) or the file
// it replaces: the mode is the new file's, and the old one, still there under another name (a
// hard link), keeps its contents and its own mode.
TEST_F(UpdateListsTest, InstalledFileIsWritableByItsOwnerAndReadableByAll) {
    const QString target = HelpFolder() + "/guide.pdf";
    const QString otherName = dir.path() + "/guide-kept.pdf";
    writeFile(target, "old contents");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()), 0);
    InstallHelpFile("new contents", "guide.pdf", 0);
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readAll(target), "new contents");
    EXPECT_EQ(modeOf(target), 0644);
    EXPECT_EQ(modeOf(otherName), 0600);
    EXPECT_EQ(readAll(otherName), "old contents");
}

// A downloaded file takes its name only from nothing or a regular file: a link to a file
// elsewhere, a FIFO or a folder there is named in the error and stays as it is, nothing is
// written where the link leads (nor its mode changed), and no temporary is left.
TEST_F(UpdateListsTest, AnInstallReplacesNothingButARegularFile) {
    const QString target = HelpFolder() + "/guide.pdf";
    const QString outside = dir.path() + "/outside.pdf";
    const QByteArray at = QFile::encodeName(target);
    const struct {
        const char* what;
        std::function<bool()> plant;
        const char* why;
    } cases[] = {
        {"a link to a file elsewhere",
         [&] { return ::symlink(QFile::encodeName(outside).constData(), at.constData()) == 0; },
         "it is a symbolic link"},
        {"a FIFO", [&] { return ::mkfifo(at.constData(), 0600) == 0; }, "it is a FIFO (named pipe)"},
        {"a folder", [&] { return QDir().mkpath(target); }, "it is a folder"},
    };
    ASSERT_TRUE(QDir().mkpath(HelpFolder()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(outside, "the user's own file");
        ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
        ASSERT_TRUE(c.plant());
        const QFileInfo before(target);
        try {
            InstallHelpFile("new contents", "guide.pdf", 0);
            ADD_FAILURE() << "installed";
        } catch (const AppError& e) {
            EXPECT_EQ(e.text(), "Cannot write " + target + ": " + c.why);
        }
        EXPECT_EQ(readAll(outside), "the user's own file");
        EXPECT_EQ(modeOf(outside), 0600);
        EXPECT_EQ(QFileInfo(target).isSymLink(), before.isSymLink());
        EXPECT_EQ(QFileInfo(target).isDir(), before.isDir());
        EXPECT_EQ(QDir(HelpFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"guide.pdf"});
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            ASSERT_TRUE(QDir(target).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(target));
    }
}

TEST_F(UpdateListsTest, ProgramPackageIsOnlyKept) {
    // A package holding an entry named like the program: saved as it came, nothing unpacked.
    const QByteArray zip = "PK\x03\x04 pretend archive with pantrell inside";
    const QString path = InstallProgramPackage(zip, "Pantrell.1.10.zip", 0);
    EXPECT_EQ(path, UpdatesFolder() + "/Pantrell.1.10.zip");
    EXPECT_EQ(readAll(path), zip);
    EXPECT_EQ(QDir(UpdatesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Pantrell.1.10.zip"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{}); // the root holds nothing new
}

} // namespace
