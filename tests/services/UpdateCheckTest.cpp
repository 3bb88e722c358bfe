// The update check against a local server: schedule, lists, selection, downloads, installation,
// and what the user is told at each end.
#include "services/UpdateCheck.h"

#include "core/VornMessage.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "services/MultiDownloader.h"
#include "services/UpdateLists.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Check 2 is due even on the day of the last check, and 0 is not due at all. With 1 the days since
// Last decide: 46000 - 45970 = 30 reaches Days and is due, 46000 - 45971 = 29 is not. A Last of 0
// counts as long ago.
TEST(UpdateCheckSchedule, DueTable) {
    const int today = 46000;
    struct Case {
        int Check, Last, Days;
        bool Due;
    };
    for (const Case& c : {Case{2, today, 30, true}, Case{0, 0, 30, false}, Case{1, today - 30, 30, true},
                          Case{1, today - 29, 30, false}, Case{1, 0, 30, true}, Case{1, today - 1, 1, true}}) {
        EXPECT_EQ(UpdateCheckDue(c.Check, c.Last, c.Days, today), c.Due) << c.Check << " " << c.Last << " " << c.Days;
    }
}

// Each test gets a fresh fixture whose server offers a complete, newer update. A test changes
// single answers with server.Set before it starts the check, and calls configure() unless it wants
// no server address.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        // A proxy set for the application would stand between the downloader and the server on
        // this machine.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Connect and read time-outs a loaded machine does not reach: the server is on a thread
        // of this process (a test of the time-out itself sets short ones).
        tMultiDownloader::SetTimeouts(60000, 60000);
        presenter = RecordingPresenter::Install();
        // Takes the place of the selection dialog: it records what was offered, ticks it all and
        // answers with acceptSelection. The lambda holds this, so TearDown has to take it out
        // before the fixture goes.
        SetUpdateSelectionView([this](TUpdateSelection& s) {
            ++selectionsShown;
            changeLog = s.ChangeLog;
            for (int g = 0; g < s.Tree.GroupCount(); ++g)
                for (int f = 0; f < static_cast<int>(s.Tree.Group(g).Files.size()); ++f) {
                    offered << s.Tree.Group(g).Files[static_cast<std::size_t>(f)].Name;
                    // A click toggles, so a file that is already checked must not be clicked or it
                    // would be unchecked.
                    if (!s.Tree.Group(g).Files[static_cast<std::size_t>(f)].Checked)
                        s.Tree.ClickFile(g, f);
                }
            return acceptSelection;
        });
        server.Set("/updates/Unzip/OK.txt", LocalHttpServer::Ok("OK"));
        // The first line is the package size, the second its version, and the rest is the change
        // log. The 24 must equal the length of the zip body below: 4 bytes of "PK\x03\x04" and 20
        // of text.
        server.Set("/updates/Pantrell/Pantrell_Log.txt", LocalHttpServer::Ok("24\r\n99.01\r\nNew things\r\n"));
        server.Set("/updates/Pantrell/Pantrell.99.01.zip", LocalHttpServer::Ok("PK\x03\x04 the new version...."));
        // Name, date and size, separated by tabs. The 5 is the length of "%PDF1"; a change to the
        // body needs a change here too.
        server.Set("/updates/Pantrell/Pantrell_hlp.txt", LocalHttpServer::Ok("Guide.pdf\t45000.5\t5\r\n"));
        server.Set("/updates/Pantrell/Guide.pdf", LocalHttpServer::Ok("%PDF1"));
    }
    void TearDown() override {
        // The check is ended first, while the view, the presenter, the registry file and the paths
        // it may still use are in place.
        EndUpdateCheck();
        SetUpdateSelectionView({});
        tMultiDownloader::ResetTimeouts();
        ResetMessagePresenter();
        Registry::reset();
        AppPaths::reset();
    }
    void configure() { reg.WriteString("Update", "Server", server.Address()); }
    // Runs the event loop until a box with this caption was shown.
    bool waitForBox(const QString& Caption, int Ms = 60000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Ms) {
            // Looks through all calls so far, so a box shown before the wait began also counts. A
            // second wait for the same caption returns at once.
            for (const auto& c : presenter->Calls())
                if (c.Caption == Caption)
                    return true;
            // The check advances only while events are handled here. The 20 ms bound brings the
            // loop back to the deadline even when events keep coming.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
    // Gives the first box with this caption, not the latest. When there is none, the returned text
    // names the caption, so a failed comparison shows what was missing.
    QString boxText(const QString& Caption) const {
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                return c.Text;
        return "(no box " + Caption + ")";
    }
    // For tests that expect something not to happen: the whole time is spent handling events, so
    // that a late request or box would still turn up before the expectations.
    void settle(int Ms = 300) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static QByteArray readAll(const QString& Path) {
        QFile f(Path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir dir;
    LocalHttpServer server;
    Registry reg{"Pantrell"};
    std::shared_ptr<RecordingPresenter> presenter;
    bool acceptSelection = true;
    int selectionsShown = 0;
    QStringList changeLog, offered;
};

// Both ways in are tried, the scheduled start and the user's command, and neither may open a
// connection.
TEST_F(UpdateCheckTest, NothingIsContactedWithoutAServer) {
    StartUpdateCheck(reg);
    CheckForUpdatesCommand(reg);
    settle();
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(boxText(""), "No update server is configured");
}

TEST_F(UpdateCheckTest, NewerFilesAreChosenDownloadedAndKept) {
    configure();
    const QString program = QCoreApplication::applicationFilePath();
    // Taken before the check, to be compared with the program file once the update is complete.
    const QByteArray programBytes = readAll(program);
    CheckForUpdatesCommand(reg);
    ASSERT_TRUE(waitForBox("Update complete")) << presenter->CallCount();
    EXPECT_EQ(selectionsShown, 1);
    // The order is that of the groups in the tree, the program package before the help files.
    EXPECT_EQ(offered, (QStringList{"Pantrell.99.01.zip", "Guide.pdf"}));
    // The size line of the log is not part of the change log; it starts at the version.
    EXPECT_EQ(changeLog, (QStringList{"99.01", "New things"}));
    EXPECT_EQ(readAll(HelpFolder() + "/Guide.pdf"), "%PDF1");
    const QString package = UpdatesFolder() + "/Pantrell.99.01.zip";
    EXPECT_EQ(readAll(package), "PK\x03\x04 the new version....");
    EXPECT_EQ(boxText("Update complete"), "Selected files have been updated \rThe new version was saved as " +
                                              QDir::toNativeSeparators(package) + ", to be installed by hand");
    EXPECT_EQ(readAll(program), programBytes); // the program is never replaced
    EXPECT_EQ(reg.ReadInteger("Update", "Last", 0), TodayDayNumber());
    EXPECT_FALSE(tUpdate::Instance()->Running());
    EXPECT_FALSE(tUpdate::Instance()->RestartNeeded());
    // The requests: the three lists, then the two files; the unzip tool never.
    QStringList paths;
    for (const auto& r : server.Requests())
        paths << QString::fromLatin1(r.Path);
    EXPECT_EQ(paths, (QStringList{"/updates/Unzip/OK.txt", "/updates/Pantrell/Pantrell_Log.txt",
                                  "/updates/Pantrell/Pantrell_hlp.txt", "/updates/Pantrell/Pantrell.99.01.zip",
                                  "/updates/Pantrell/Guide.pdf"}));
}

// Tries both sides of the limit with Days at 30: 29 days after the last check nothing is sent and
// Last stays as it was, at 30 days the check runs.
TEST_F(UpdateCheckTest, StartUpCheckFollowsTheSchedule) {
    configure();
    const int today = TodayDayNumber();
    reg.WriteInteger("Update", "Check", 1);
    reg.WriteInteger("Update", "Days", 30);
    reg.WriteInteger("Update", "Last", today - 29);
    StartUpdateCheck(reg);
    settle();
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(reg.ReadInteger("Update", "Last", 0), today - 29);

    EndUpdateCheck();
    reg.WriteInteger("Update", "Last", today - 30);
    acceptSelection = false;
    StartUpdateCheck(reg);
    // Read before any event is handled, so the date cannot depend on how the check ends.
    EXPECT_EQ(reg.ReadInteger("Update", "Last", 0), today); // written first
    QElapsedTimer t;
    t.start();
    // Waits for the view itself, then settle() lets the check deal with the refusal before
    // Running() is read.
    while (selectionsShown == 0 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(selectionsShown, 1);
    settle(100);
    // A cancelled selection ends the check: the next one may start.
    EXPECT_FALSE(tUpdate::Instance()->Running());
}

// Version 0.50 is older than the program and the help list is empty, so nothing is left to offer.
// Check 2 makes the start-up check run whatever Last holds.
TEST_F(UpdateCheckTest, NothingNewerSaysSoAlsoWhenSilent) {
    configure();
    server.Set("/updates/Pantrell/Pantrell_Log.txt", LocalHttpServer::Ok("26\r\n0.50\r\n"));
    server.Set("/updates/Pantrell/Pantrell_hlp.txt", LocalHttpServer::Ok(""));
    reg.WriteInteger("Update", "Check", 2);
    StartUpdateCheck(reg);
    ASSERT_TRUE(waitForBox(""));
    EXPECT_EQ(boxText(""), "No updates available");
    EXPECT_EQ(selectionsShown, 0);
    // A second check while one runs is ignored.
    CheckForUpdatesCommand(reg);
    // No events are handled between the two commands, so the first is still running when the
    // second comes. The count of 2 is one request from the start-up check and one from the first
    // command.
    CheckForUpdatesCommand(reg);
    // waitForBox("") would return at once here, because the box of the first check is still
    // recorded.
    settle(1500);
    EXPECT_EQ(server.RequestCount("/updates/Unzip/OK.txt"), 2);
}

TEST_F(UpdateCheckTest, RightsRefusedAsksNothingOfTheServer) {
    configure();
    QFile blocker(dir.filePath("root-is-a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With a regular file as the root, no folder can be made below it. The registry file lies
    // beside it in the temporary directory and can still be written, which the check of Last
    // needs.
    AppPaths::setRoot(blocker.fileName());
    reg.WriteString("Update", "Web", "http://example.invalid/help");
    CheckForUpdatesCommand(reg);
    settle();
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(boxText(""), "Administrator rights are needed to update\rPlease follow update instructions at "
                           "http://example.invalid/help");
    EXPECT_EQ(reg.ReadInteger("Update", "Last", 0), TodayDayNumber()); // written even so
}

// The 404 brings up a box, and the scripted IDIGNORE skips that file. The check carries on to its
// end but must report the update as incomplete.
TEST_F(UpdateCheckTest, ASkippedFileIsNotASuccess) {
    configure();
    server.Set("/updates/Pantrell/Guide.pdf", LocalHttpServer::Status(404));
    presenter->Script({IDIGNORE});
    CheckForUpdatesCommand(reg);
    ASSERT_TRUE(waitForBox("Update incomplete"));
    EXPECT_TRUE(boxText("Update incomplete").startsWith("Not all files were updated "));
    EXPECT_EQ(boxText("Invalid URL"), "The URL provided is incorrect, or the file has been moved");
    EXPECT_FALSE(QFile::exists(HelpFolder() + "/Guide.pdf"));
}

TEST_F(UpdateCheckTest, UnreadableListsAreAnErrorNotNothingNew) {
    configure();
    for (const char* p : {"/updates/Unzip/OK.txt", "/updates/Pantrell/Pantrell_Log.txt", "/updates/Pantrell/Pantrell_hlp.txt"})
        server.Set(p, LocalHttpServer::Status(500));
    // One answer for each of the three lists, as each failed download asks on its own.
    presenter->Script({IDIGNORE, IDIGNORE, IDIGNORE});
    CheckForUpdatesCommand(reg);
    ASSERT_TRUE(waitForBox("Update error"));
    EXPECT_EQ(boxText("Update error"), "An error occured\rNo update list could be read");
    EXPECT_EQ(boxText("Unknown error occured"), "Unable to complete requested operation");
}

TEST_F(UpdateCheckTest, ABodyOfTheWrongSizeIsNeverInstalled) {
    configure();
    // The list announces 9999 bytes while the server still sends 24. The download itself succeeds,
    // so only the comparison of sizes can keep the package from being saved.
    server.Set("/updates/Pantrell/Pantrell_Log.txt", LocalHttpServer::Ok("9999\r\n99.01\r\n"));
    CheckForUpdatesCommand(reg);
    ASSERT_TRUE(waitForBox("Update error"));
    EXPECT_TRUE(boxText("Update error").contains("Pantrell.99.01.zip")) << boxText("Update error").toStdString();
    EXPECT_FALSE(QFile::exists(UpdatesFolder() + "/Pantrell.99.01.zip"));
}

} // namespace
