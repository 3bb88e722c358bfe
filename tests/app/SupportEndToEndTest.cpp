// Updates and tickets as a user meets them, through the program's window: Help > "Check for
// Updates" against a local update server, Help > "Submit Ticket" (and F1) against a local ticket
// server. Nothing is contacted before a server is named. Under a display with PANTRELL_ARTIFACTS
// set, the selection window is saved as a picture.
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "core/EditionNames.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "services/MultiDownloader.h"
#include "services/UpdateLists.h"
#include "services/ui/ComposeTicket.h"
#include "services/ui/UpdateGUI.h"
#include "support/LocalHttpServer.h"
#include "support/LocalTicketServer.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkProxy>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class SupportEndToEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Connect and read time-outs a loaded machine does not reach: the server is on a thread
        // of this process (a test of the time-out itself sets short ones).
        tMultiDownloader::SetTimeouts(60000, 60000);
        StartProgram();
    }
    void TearDown() override {
        session.reset();
        tMultiDownloader::ResetTimeouts();
        WindowTest::TearDown();
    }
    QAction* help(const char* Name) {
        OpenMenu("Help1");
        return Action(QString::fromLatin1(Name));
    }
    QString boxText(const QString& Caption) const {
        for (const auto& c : presenter->Calls())
            if (c.Caption == Caption)
                return c.Text;
        return "(no box " + Caption + ")";
    }
    bool waitForBox(const QString& Caption, int Ms = 60000) {
        return SpinUntil([&] { return !boxText(Caption).startsWith("(no box"); }, Ms);
    }
};

TEST_F(SupportEndToEndTest, CheckForUpdatesKeepsTheNewVersionAndInstallsHelp) {
    LocalHttpServer server;
    const QString edition = EditionName(EditionIndex);
    const QByteArray package = "PK\x03\x04 an archive holding " + edition.toLatin1() + " itself";
    server.Set("/updates/Unzip/OK.txt", LocalHttpServer::Ok("OK"));
    server.Set("/updates/" + edition.toLatin1() + "/" + edition.toLatin1() + "_Log.txt",
               LocalHttpServer::Ok(QByteArray::number(package.size()) + "\r\n99.00\r\nAll new\r\n"));
    server.Set("/updates/" + edition.toLatin1() + "/" + edition.toLatin1() + ".99.00.zip", LocalHttpServer::Ok(package));
    server.Set("/updates/" + edition.toLatin1() + "/" + edition.toLatin1() + "_hlp.txt",
               LocalHttpServer::Ok("Guide.pdf\t45000.5\t4\r\n"));
    server.Set("/updates/" + edition.toLatin1() + "/Guide.pdf", LocalHttpServer::Ok("%PDF"));

    // A fresh install contacts nobody, at start-up or from the menu.
    QCoreApplication::processEvents();
    ASSERT_TRUE(help("CheckForUpdates1")->isEnabled());
    help("CheckForUpdates1")->trigger();
    ASSERT_TRUE(waitForBox(""));
    EXPECT_EQ(boxText(""), "No update server is configured");
    EXPECT_EQ(server.Connections(), 0);

    Form().Reg().WriteString("Update", "Server", server.Address());
    bool shown = false;
    AnswerModal("UpdateGUI", [&shown](QWidget* w) {
        auto* g = static_cast<TUpdateGUI*>(w);
        shown = true;
        ASSERT_NE(g->GroupBox(1), nullptr);
        ASSERT_NE(g->GroupBox(2), nullptr);
        g->GroupBox(1)->click();
        g->GroupBox(2)->click();
        EXPECT_EQ(g->FilesLbl->text(), "Files Selected: 2");
        // On a real display (scripts/test.sh under Xvfb) the window is kept as a picture.
        const QString artifacts = qEnvironmentVariable("PANTRELL_ARTIFACTS");
        if (!artifacts.isEmpty() && QGuiApplication::platformName() != u"offscreen") {
            QDir().mkpath(artifacts);
            QCoreApplication::processEvents();
            EXPECT_TRUE(g->grab().save(artifacts + "/update-selection.png"));
        }
        g->OKBtn->click();
    });
    const QByteArray program = ReadFileBytes(QCoreApplication::applicationFilePath());
    help("CheckForUpdates1")->trigger();
    ASSERT_TRUE(waitForBox("Update complete")) << presenter->CallCount();
    EXPECT_TRUE(shown);
    EXPECT_EQ(ReadFileBytes(HelpFolder() + "/Guide.pdf"), "%PDF");
    const QString kept = UpdatesFolder() + "/" + edition + ".99.00.zip";
    EXPECT_EQ(ReadFileBytes(kept), package);
    EXPECT_TRUE(boxText("Update complete").contains("The new version was saved as " + QDir::toNativeSeparators(kept)));
    EXPECT_EQ(ReadFileBytes(QCoreApplication::applicationFilePath()), program);
}

TEST_F(SupportEndToEndTest, SubmitTicketSendsTheScreenAndTheSystem) {
    LocalTicketServer server;
    Form().Reg().WriteString("Support", "Host", "127.0.0.1");
    Form().Reg().WriteInteger("Support", "Port", server.Port());
    AnswerModal("ComposeTicketForm", [](QWidget* w) {
        auto* c = static_cast<TComposeTicketForm*>(w);
        c->NameTxt->setText("Ann");
        c->EmailTxt->setText("ann@example.org");
        c->MessageSubjectTxt->setText("Hello");
        c->OkBtn->click();
    });
    ASSERT_TRUE(help("SubmitTicket1")->isEnabled());
    help("SubmitTicket1")->trigger();
    EXPECT_EQ(boxText(""), "We have received your ticket request.\rA notification has been sent to your email");
    ASSERT_EQ(server.Tickets().size(), 1);
    const auto ticket = server.Tickets()[0];
    EXPECT_TRUE(ticket.Entries.contains("SystemInfo.txt")) << ticket.Entries.join(",").toStdString();
    EXPECT_TRUE(ticket.Entries.contains("ScreenShot.jpg")) << ticket.Entries.join(",").toStdString();
    EXPECT_TRUE(ticket.Contents.value("ScreenShot.jpg").startsWith("\xFF\xD8"));

    // F1 released opens the same window; Cancel sends nothing.
    AnswerModal("ComposeTicketForm", [](QWidget* w) { static_cast<TComposeTicketForm*>(w)->CancelBtn->click(); });
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    ASSERT_NE(Form().windowHandle(), nullptr);
    QCoreApplication::sendEvent(Form().windowHandle(), &release);
    EXPECT_EQ(server.Tickets().size(), 1);
}

} // namespace
