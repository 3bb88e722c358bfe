// The update and ticket windows offscreen: settings pages, the selection window, and a ticket
// composed, sent, refused and cancelled against a local ticket server.
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/VornMessage.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "core/ExternalMessages.h"
#include "services/MultiDownloader.h"
#include "services/UpdateCheck.h"
#include "services/ui/MultiDownloaderGUI.h"
#include "support/ClosedPort.h"
#include "support/LocalHttpServer.h"
#include "services/ui/ComposeTicket.h"
#include "services/ui/SettingsGUI.h"
#include "services/ui/StatusDebug.h"
#include "services/ui/SupportCommands.h"
#include "services/ui/UpdateGUI.h"
#include "support/LocalTicketServer.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QDir>
#include <gtest/gtest.h>
#include <QString>
#include <cstdint>
#include <optional>

namespace {

// Drives the settings, update, ticket and download windows and checks what they leave in the
// registry, on disk and at a local server. Tests of modal windows queue their answer with
// AnswerModal before they call the command that opens the window, since that call returns only
// after the window has closed. The fixture gives each test its own temporary folder, which holds
// the registry file and the ticket.zip of a ticket that could not be sent. Message boxes go to a
// recording presenter, so their texts can be read afterwards. The conversion flag and the current
// logger live outside the fixture, so tests that change them set them back.
class SupportWindowsTest : public ::testing::Test {
protected:
    // Paths and registry file are redirected before the windows are installed, so nothing the
    // tests store lands outside the temporary folder. If that folder cannot be made, the fatal
    // failure ends SetUp and GoogleTest skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        presenter = RecordingPresenter::Install();
        // The callback supplies fixed bytes in place of a real screen capture. The space after
        // \xE0 also ends the hex escape.
        InstallSupportWindows(nullptr, reg, [] { return QByteArray("\xFF\xD8\xFF\xE0 picture"); });
    }
    // Undoes SetUp in reverse: the windows go first, while the registry and the paths still point
    // into the temporary folder. The folder itself is deleted later, with the fixture.
    void TearDown() override {
        RemoveSupportWindows();
        ResetMessagePresenter();
        Registry::reset();
        AppPaths::reset();
    }
    // Gives the recorded box texts in the order they were shown. Nothing clears them during a
    // test, so back() means the latest box, while contains() may also match one from an earlier
    // step.
    QStringList texts() const {
        QStringList out;
        for (const auto& c : presenter->Calls())
            out << c.Text;
        return out;
    }
    // Fills the compose window and presses OK.
    static void compose(QWidget* w) {
        // The cast is unchecked: it relies on the window name given to AnswerModal belonging to
        // this form. The message text stays empty, because only name, email and subject are
        // required.
        auto* form = static_cast<TComposeTicketForm*>(w);
        form->NameTxt->setText("Ann");
        form->EmailTxt->setText("ann@example.org");
        form->MessageSubjectTxt->setText("Charts");
        form->OkBtn->click();
    }

    // Declared first and therefore destroyed last, after reg and presenter.
    QTemporaryDir dir;
    Registry reg{"Pantrell"};
    std::shared_ptr<RecordingPresenter> presenter;
};

// Three rounds over the same registry: OK after a change to the update page, Cancel after a
// change, then OK after changes to the other two pages. Each round starts from the values the
// previous one left.
TEST_F(SupportWindowsTest, SettingsPagesReadAndWriteOnlyWhatChanged) {
    // Check = 1 selects the "every X days" button and Days fills its spin box with 12. The click
    // on "manually" below turns Check into 0 once OK is pressed.
    reg.WriteInteger("Update", "Check", 1);
    reg.WriteInteger("Update", "Days", 12);
    reg.WriteInteger("Connection Wizard", "Startup", 7); // grayed
    // Starts from false so that the single click in the third round gives true.
    ConversionSettings().ZeroNegativePressure = false;
    AnswerModal("SettingsGUI", [](QWidget* w) {
        auto* s = static_cast<TSettingsGUI*>(w);
        EXPECT_EQ(s->PageControl1->count(), 3);
        EXPECT_EQ(s->UpdateLastLbl->text(), "Never checked for update");
        EXPECT_TRUE(s->UpdateEveryXRdo->isChecked());
        EXPECT_EQ(s->UpdateEveryXSpn->value(), 12);
        EXPECT_TRUE(s->UpdateAlwaysRdo->text().startsWith("Every time "));
        s->UpdateManuallyRdo->click();
        // Merely opening the start-up page must not count as a change, or OK would replace the
        // stored 7 with a value of its own.
        s->PageControl1->setCurrentIndex(1);
        EXPECT_EQ(s->Startup_RunSimpleWizard->checkState(), Qt::PartiallyChecked);
        s->OkBtn->click();
    });
    OptionsCommand(nullptr, reg);
    EXPECT_EQ(reg.ReadInteger("Update", "Check", -1), 0);
    EXPECT_EQ(reg.ReadInteger("Connection Wizard", "Startup", -1), 7); // shown, not changed: kept

    // Cancel writes nothing, whatever was changed.
    AnswerModal("SettingsGUI", [](QWidget* w) {
        auto* s = static_cast<TSettingsGUI*>(w);
        s->UpdateAlwaysRdo->click();
        s->CancelBtn->click();
    });
    OptionsCommand(nullptr, reg);
    // Check was already 0 after the first round, so a Cancel that wrote the "always" choice would
    // show up here.
    EXPECT_EQ(reg.ReadInteger("Update", "Check", -1), 0);

    // The start-up page: checked writes 2; the conversion page its flag.
    reg.WriteInteger("Update", "Last", TodayDayNumber() - 3);
    AnswerModal("SettingsGUI", [](QWidget* w) {
        auto* s = static_cast<TSettingsGUI*>(w);
        EXPECT_EQ(s->UpdateLastLbl->text(), "Last check was 3 days ago");
        s->PageControl1->setCurrentIndex(1);
        s->Startup_RunSimpleWizard->click(); // grayed → checked
        s->PageControl1->setCurrentIndex(2);
        s->ZeroPressureChk->click();
        s->OkBtn->click();
    });
    OptionsCommand(nullptr, reg);
    EXPECT_EQ(reg.ReadInteger("Connection Wizard", "Startup", -1), 2);
    EXPECT_TRUE(ConversionSettings().ZeroNegativePressure);
    EXPECT_EQ(reg.ReadInteger("Update", "Check", -1), 0); // the update page was not changed
    // The flag is not part of the fixture, so it is put back by hand for the tests that follow.
    ConversionSettings().ZeroNegativePressure = false;
}

// The conversion page, tab 2, is hidden when the connected logger is a T variant and the
// recorder's VariantIndex is 2. The other two cases each change one of these and find the page
// visible.
TEST_F(SupportWindowsTest, ConversionPageHiddenForThePressureOnlyVariant) {
    // Model 2 has the temperature-only variant.
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    // Kept so that the loop's writes to the recorder can be undone before the logger is reset.
    const uint8_t variant = CurrentRecorder().VariantIndex;
    struct Case {
        bool TVariant;
        uint8_t Variant;
        bool Visible;
    };
    for (const Case& c : {Case{true, 2, false}, Case{true, 1, true}, Case{false, 2, true}}) {
        CurrentLogger->ConnectedTVariant = c.TVariant;
        CurrentRecorder().VariantIndex = c.Variant;
        // Starts as the opposite of the expected value, so the check also fails if the handler
        // never runs.
        bool visible = !c.Visible;
        AnswerModal("SettingsGUI", [&visible](QWidget* w) {
            auto* s = static_cast<TSettingsGUI*>(w);
            visible = s->PageControl1->isTabVisible(2);
            s->CancelBtn->click();
        });
        OptionsCommand(nullptr, reg);
        EXPECT_EQ(visible, c.Visible) << c.TVariant << " " << int(c.Variant);
    }
    CurrentRecorder().VariantIndex = variant;
    ResetCurrentLogger();
}

// Execute writes the user's choice back into the selection it is given and returns true for OK,
// false for Cancel.
TEST_F(SupportWindowsTest, SelectionWindowShowsTheTreeAndTheLog) {
    TUpdateSelection s;
    s.Tree.AddGroup("Application - Recommended update");
    // The last argument is the size in bytes: 2048 is shown as 2.00 KiB, and the 1024 of Guide.pdf
    // as 1.00 KiB.
    s.Tree.AddFile("Pantrell.9.10.zip", 0, std::nullopt, 2048);
    s.Tree.AddGroup("Help - Optional updates");
    s.Tree.AddFile("Guide.pdf", 0, std::nullopt, 1024);
    // A change log makes the window wide and its text visible. The second run clears the list and
    // gets the narrow window without the text.
    s.ChangeLog = {"9.10", "New"};
    AnswerModal("UpdateGUI", [](QWidget* w) {
        auto* g = static_cast<TUpdateGUI*>(w);
        EXPECT_EQ(g->width(), SelectionWideWidth);
        EXPECT_TRUE(g->ChangeLogTxt->isVisible());
        EXPECT_EQ(g->FilesLbl->text(), "Files Selected: 0");
        EXPECT_EQ(g->SizeLbl->text(), "Total Size: 0.00 B");
        EXPECT_FALSE(g->OKBtn->isEnabled());
        EXPECT_EQ(g->FileBox(0, 0)->text(), "Pantrell.9.10.zip (2.00 KiB)");
        // Guide.pdf is the only file of its group, so ticking it makes the group box fully checked
        // as well.
        g->FileBox(1, 0)->click();
        EXPECT_EQ(g->FilesLbl->text(), "Files Selected: 1");
        EXPECT_EQ(g->SizeLbl->text(), "Total Size: 1.00 KiB");
        EXPECT_EQ(g->GroupBox(1)->checkState(), Qt::Checked);
        // click() does nothing on a disabled button, so the window closes here only because the
        // selection has enabled OK.
        g->OKBtn->click();
    });
    TUpdateGUI window;
    EXPECT_TRUE(window.Execute(s));
    EXPECT_TRUE(s.Tree.Group(1).Files[0].Checked);
    EXPECT_FALSE(s.Tree.Group(0).IsChecked());

    s.ChangeLog.clear();
    AnswerModal("UpdateGUI", [](QWidget* w) {
        auto* g = static_cast<TUpdateGUI*>(w);
        EXPECT_EQ(g->width(), SelectionNarrowWidth);
        EXPECT_FALSE(g->ChangeLogTxt->isVisible());
        g->CancelBtn->click();
    });
    EXPECT_FALSE(window.Execute(s));
}

TEST_F(SupportWindowsTest, TicketIsComposedSentAndAcknowledged) {
    LocalTicketServer server;
    reg.WriteString("Support", "Host", "127.0.0.1");
    reg.WriteInteger("Support", "Port", server.Port());
    // Empty fields are refused first, the window stays open.
    AnswerModal("ComposeTicketForm", [this](QWidget* w) {
        auto* form = static_cast<TComposeTicketForm*>(w);
        EXPECT_TRUE(form->RecorderNone->isChecked()); // no recorder: only "None"
        EXPECT_FALSE(form->RecorderCurrent->isEnabled());
        // The refusal box is recorded instead of waiting for a user, so the same handler can go
        // on, fill in the form and press OK again.
        form->OkBtn->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(texts().contains("Fields marked in red cannot be empty!"));
        compose(w);
    });
    EXPECT_TRUE(SubmitTicket(nullptr, reg));
    EXPECT_TRUE(texts().contains("We have received your ticket request.\rA notification has been sent to your email"));
    ASSERT_EQ(server.Tickets().size(), 1);
    const auto t = server.Tickets()[0];
    EXPECT_EQ(t.Texts.value(0), "Ann");
    // The form opens on its first category, and the number sent is the index plus 3: 0 + 3 = 3.
    EXPECT_EQ(t.Texts.value(2), "3"); // "Communication"
    EXPECT_TRUE(t.Entries.contains("ScreenShot.jpg"));
    EXPECT_TRUE(t.Entries.contains("SystemInfo.txt"));
    EXPECT_EQ(reg.ReadString("Support", "Name", ""), "Ann"); // offered again next time
    // The archive is built in memory, and a ticket that was accepted leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("ticket.zip")));
}

// Three submissions to one server: refused without a support address, refused with one, and
// cancelled while waiting. A refusal saves the archive so that the user can mail it; a cancel
// saves nothing.
TEST_F(SupportWindowsTest, RefusedTicketIsKeptAndCancelKeepsNothing) {
    LocalTicketServer server;
    reg.WriteString("Support", "Host", "127.0.0.1");
    reg.WriteInteger("Support", "Port", server.Port());
    server.Reply = 7;
    const QString zip = dir.filePath("ticket.zip");
    // No support address set (none ships with the program): the box names no address.
    AnswerModal("ComposeTicketForm", compose);
    EXPECT_FALSE(SubmitTicket(nullptr, reg));
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts().back(), "Failed to send ticket!\rThe ticket server refused the ticket (status 7)\r"
                              "Please email us and add the following file as attachement\r" +
                                  QDir::toNativeSeparators(zip));
    ASSERT_TRUE(QFile::exists(zip));
    // Removed so that the next existence check can be met only by the file the second submission
    // writes.
    QFile::remove(zip);

    reg.WriteString("Support", "Address", "help@example.org");
    AnswerModal("ComposeTicketForm", compose);
    EXPECT_FALSE(SubmitTicket(nullptr, reg));
    EXPECT_TRUE(texts().contains("Failed to send ticket!\rThe ticket server refused the ticket (status 7)\r"
                                 "Please email us at help@example.org and add the following "
                                 "file as attachement\r" + QDir::toNativeSeparators(zip)));
    ASSERT_TRUE(QFile::exists(zip));
    // Without this the check after the cancel would find the archive of the second refusal.
    QFile::remove(zip);

    // With no reply the status window stays at "Waiting For Reply", which leaves time to cancel
    // there.
    server.NeverReply = true;
    AnswerModal("ComposeTicketForm", compose);
    // SubmitTicket opens the form and then the status window within one call, so both answers are
    // queued beforehand. The condition holds the click back until the ticket is out and only the
    // reply is awaited.
    AnswerModalWhen(
        "StatusDebugForm", [](QWidget* w) { return static_cast<TStatusDebugForm*>(w)->Label1->text() == "Waiting For Reply"; },
        [](QWidget* w) { static_cast<TStatusDebugForm*>(w)->Button1->click(); });
    EXPECT_FALSE(SubmitTicket(nullptr, reg));
    EXPECT_TRUE(texts().contains("Operation canceled"));
    EXPECT_FALSE(QFile::exists(zip));
}

// Without a server, or with one that takes no connection, the box says which.
TEST_F(SupportWindowsTest, UnsentTicketBoxSaysWhy) {
    const ClosedPort closed;
    ASSERT_NE(closed.Port(), 0);
    const quint16 closedPort = closed.Port();
    // The first case fails for want of a host, the second because nothing accepts the connection.
    // The port is written in both, so the missing host is the only difference.
    const struct {
        QString host;
        QString reason;
    } cases[] = {
        {"", "No ticket server is configured"},
        {"127.0.0.1", "Cannot connect to the ticket server: Connection refused"},
    };
    const QString zip = QDir::toNativeSeparators(dir.filePath("ticket.zip"));
    for (const auto& c : cases) {
        reg.WriteString("Support", "Host", c.host);
        reg.WriteInteger("Support", "Port", closedPort);
        AnswerModal("ComposeTicketForm", compose);
        EXPECT_FALSE(SubmitTicket(nullptr, reg));
        ASSERT_FALSE(texts().isEmpty());
        // The reason stands on a line of its own between the failure and the request to email.
        EXPECT_EQ(texts().back(), "Failed to send ticket!\r" + c.reason +
                                      "\rPlease email us and add the following file as attachement\r" + zip);
        EXPECT_TRUE(QFile::exists(zip));
    }
}

// Files are told apart by full path, not by name: a/x.txt given twice is listed once, while
// b/x.txt gets its own entry.
TEST_F(SupportWindowsTest, AFileIsListedOnceAndItsMessageLineFollows) {
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    for (const char* p : {"a/x.txt", "b/x.txt"}) {
        QFile f(dir.filePath(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    AnswerModal("ComposeTicketForm", [this](QWidget* w) {
        auto* form = static_cast<TComposeTicketForm*>(w);
        form->AddFiles({dir.filePath("a/x.txt"), dir.filePath("a/x.txt"), dir.filePath("b/x.txt")});
        EXPECT_EQ(form->OtherFilesLst->count(), 2); // the same file once; the same name from another folder again
        // Index 4 is "Other", which becomes category number 4 + 3 = 7.
        form->CategoryCbo->setCurrentIndex(4);
        compose(w);
    });
    TComposeTicketForm form(reg);
    TTicket t;
    ASSERT_TRUE(form.Execute(t, 1));
    EXPECT_EQ(t.Category, "7");
    EXPECT_EQ(t.OtherFiles, (QStringList{dir.filePath("a/x.txt"), dir.filePath("b/x.txt")}));
    // With no text typed, the two line breaks after the category and the two before the file list
    // meet, hence four \r in a row. Each file follows as its name with the native folder path in
    // brackets.
    EXPECT_EQ(t.Message, "Category: Other\r\r\r\rIncluded Files:\rx.txt (" + QDir::toNativeSeparators(dir.filePath("a")) +
                             ")\rx.txt (" + QDir::toNativeSeparators(dir.filePath("b")) + ")");
}

// This window is not modal: Start returns at once, and the test itself must process events until
// the window appears, the request goes out and the run ends.
TEST_F(SupportWindowsTest, ProgressWindowCancelEndsTheRun) {
    LocalHttpServer server;
    LocalHttpServer::Response silent;
    // A request that is never answered keeps the run going until Cancel is pressed.
    silent.NeverAnswer = true;
    server.Set("/updates/a.txt", silent);
    // A marker no run reports, so the loop below can tell "not finished yet" from any result.
    QString done = "(none)";
    tExternalMessages::RegisterMessage("Test_Done", [&done](const QVariant& v) { done = v.toString(); });
    X g;
    g.Title = "Help - Optional updates";
    g.BaseUrl = server.Address() + "/updates/";
    g.Files = {"a.txt"};
    g.Ids = {0};
    g.Callback = [](const QByteArray*, const QString&, int32_t) {};
    tMultiDownloader* d = tMultiDownloader::Start("Receiving Updates", "Test_Done", false, {g});
    // QPointer turns null when the window is deleted, which the last check depends on.
    QPointer<TMultiDownloaderGUI> window;
    QElapsedTimer t;
    // One timer bounds all three waiting loops, so together they share the 60 seconds.
    t.start();
    while (!window && t.elapsed() < 60000) {
        // The window is recognised by its downloader, so another window of the same class would
        // not be taken for it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TMultiDownloaderGUI*>(w); m && m->Downloader() == d)
                window = m;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Receiving Updates");
    EXPECT_EQ(window->ListBox1->count(), 1);
    // Cancel is pressed only after the request has reached the server, so it stops a transfer
    // under way and not one still to start.
    while (server.RequestCount("/updates/a.txt") == 0 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // No answer yet, so nothing to ask: Cancel ends the run at once and the window goes.
    window->Button1->click();
    while (done == "(none)" && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(done, "Update canceled");
    // processEvents called without a running event loop does not deliver deferred deletions, so
    // they are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    // The handler holds a reference to the local variable done and must be gone before that
    // variable is.
    tExternalMessages::UnregisterMessage("Test_Done");
}

// The registry file is new for each test, so here the host entry is missing altogether, where the
// earlier test stored an empty one.
TEST_F(SupportWindowsTest, WithoutATicketHostTheZipIsKept) {
    AnswerModal("ComposeTicketForm", compose);
    EXPECT_FALSE(SubmitTicket(nullptr, reg));
    EXPECT_TRUE(QFile::exists(dir.filePath("ticket.zip")));
}

} // namespace
