/*
 * Drives the group viewer inside a main window that is never shown, from the menu actions down to
 * the tree, the group file and the hand-off to other programs. Scripted objects take the place of
 * the name dialog, the file dialog and the message boxes, so a test sets the answer first,
 * triggers the action and then compares what was asked or shown. The viewer publishes the open
 * group in the global CurrentGroup, and changes to a member reach the tree through queued events.
 * A test therefore has to call drain between changing a member and reading its nodes.
 */
#include "app/RecorderFiles.h"
#include "app/ui/GroupViewer.h"
#include "core/GlobalVariables.h"
#include "core/GroupUtils.h"
#include "core/LoggerGroup.h"
#include "core/OpenVt.h"
#include "core/ui/OpenVtForm.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "support/FakeShell.h"
#include "support/ModalAnswers.h"
#include "support/RecordingPresenter.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QMenuBar>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

// An empty name plays the Cancel button: Execute returns false and leaves both outputs untouched.
// A name stays set for later calls, and asked grows with each call, so it is compared before the
// next one.
class ScriptedNameInput : public IGroupNameInput {
public:
    bool Execute(const QString& Caption, const QString& Label, const QString&, const QString& Forbidden,
                 QString& NameOut, QString& DescriptionOut) override {
        asked << Caption << Label << Forbidden;
        if (name.isEmpty())
            return false;
        NameOut = name;
        DescriptionOut = description;
        return true;
    }
    QStringList asked;
    QString name;
    QString description;
};

// Answers the open dialog with a scripted file and records what it was asked.
class ScriptedOpen : public IFileDialogs {
public:
    QString OpenOne(const QString& Title, const QString& Folder, const QString& Filter, const QString&) override {
        asked << Title << Folder << Filter;
        return answer;
    }
    QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    QStringList asked;
    QString answer;
};

class GroupViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        TypeDataDir = dir.path();
        shell.files.MidFileName = dir.filePath("none.MID");
        shell.Register();
        presenter = RecordingPresenter::Install();
        input = std::make_shared<ScriptedNameInput>();
        SetGroupNameInput(input);
        // The viewer puts its Group menu next to File when it is constructed, so both menus have
        // to exist before it. The seams are set earlier still, so that the viewer finds the
        // scripted ones.
        main.menuBar()->addMenu("&File");
        main.menuBar()->addMenu("&Edit");
        viewer = new TGroupViewerForm(&main);
    }
    void TearDown() override {
        // The window would otherwise be deleted by its parent main, which happens after TearDown,
        // when the seams and the application root are already reset. Deleting it here also takes
        // it off the parent's child list, so it is not freed twice.
        delete viewer;
        SetFileDialogs(nullptr);
        ResetGroupNameInput();
        ResetMessagePresenter();
        ResetShellSeams();
        TypeDataDir.clear();
        AppPaths::reset();
    }
    // Runs events that are already posted and does not wait for new ones. Several rounds are made
    // because handling one event may post another.
    static void drain() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Top-level item 3 is "Members", and its children are the members. The index must belong to an
    // existing member, since child() gives null past the end and the loop would dereference it.
    QStringList memberChildren(int member) const {
        QStringList out;
        QTreeWidgetItem* m = viewer->TreeView1->topLevelItem(3)->child(member);
        for (int i = 0; i < m->childCount(); ++i)
            out << m->child(i)->text(0);
        return out;
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<ScriptedNameInput> input;
    QMainWindow main;
    TGroupViewerForm* viewer = nullptr;
};

TEST_F(GroupViewerTest, GroupMenuFollowsFileAndANewGroupIsShown) {
    const QList<QAction*> top = main.menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "&File");
    EXPECT_EQ(top[1]->text(), "Group");
    // The send entry is "Send Group To" with its two targets, offered only with a group open.
    const auto captions = [](const QList<QAction*>& items) {
        QStringList out;
        for (const QAction* a : items)
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    const QList<QAction*> items = viewer->Group1->actions();
    EXPECT_EQ(captions(items),
              (QStringList{"New Group", "Open Group", "Send Group To", "-", "Close Group", "Show Group View"}));
    ASSERT_EQ(items.size(), 6);
    ASSERT_NE(items[2]->menu(), nullptr);
    EXPECT_EQ(captions(items[2]->menu()->actions()), (QStringList{"Send To Vestrel", "Send To Ulq"}));
    // Stands in for opening the menu, which gives the viewer its chance to set the entry's state.
    emit viewer->Group1->aboutToShow();
    EXPECT_FALSE(items[2]->isEnabled());

    EXPECT_FALSE(viewer->NewGroup()); // Cancel
    // The name becomes the file name, as in Groups/Bay.GRP, hence the list of forbidden
    // characters.
    EXPECT_EQ(input->asked, (QStringList{"New Group", "Name", "\"*/:<>?\\|"}));
    EXPECT_EQ(CurrentGroup, nullptr);

    input->name = "Bay";
    input->description = "north";
    ASSERT_TRUE(viewer->NewGroup());
    drain();
    ASSERT_EQ(viewer->TreeView1->topLevelItemCount(), 4);
    EXPECT_EQ(viewer->TreeView1->topLevelItem(0)->text(0), "Name: Bay");
    EXPECT_EQ(viewer->TreeView1->topLevelItem(1)->text(0), "Description: north");
    // isVisible() would be false here because main itself is not shown; isVisibleTo asks whether
    // the viewer would appear along with it.
    EXPECT_TRUE(viewer->isVisibleTo(&main));
    EXPECT_TRUE(viewer->SendGrp->isEnabled());
    emit viewer->Group1->aboutToShow();
    EXPECT_TRUE(items[2]->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Groups/Bay.GRP")));
}

// A member event from a worker reaches the tree through the GUI thread; an edit goes to the
// member and comes back as "Description: " + the text.
TEST_F(GroupViewerTest, WorkerEventsAndEditsRewriteTheirNode) {
    input->name = "Bay";
    ASSERT_TRUE(viewer->NewGroup());
    TGroupMember* m = CurrentGroup->AddMember("pier", "first", KvoBrivoNr, 1234, 7, 0);
    drain();
    ASSERT_EQ(viewer->TreeView1->topLevelItem(3)->childCount(), 1);
    // After join the member already holds the new text, but the tree does not: the worker has
    // merely posted the event, and this thread has not yet run its event loop.
    std::thread([m] { m->SetDescription("from worker"); }).join();
    EXPECT_EQ(memberChildren(0)[2], "Description: first"); // not before the GUI thread runs it
    drain();
    EXPECT_EQ(memberChildren(0)[2], "Description: from worker");

    QTreeWidgetItem* description = viewer->TreeView1->topLevelItem(3)->child(0)->child(2);
    ASSERT_TRUE(TGroupViewerForm::IsEditable(description));
    EXPECT_FALSE(TGroupViewerForm::IsEditable(viewer->TreeView1->topLevelItem(3)->child(0)->child(0)));
    // The edit is passed as the whole node text, prefix included; the member must end up with
    // "typed" alone.
    viewer->ApplyEdit(description, "Description: typed");
    drain();
    EXPECT_EQ(m->Description, "typed");
    EXPECT_EQ(memberChildren(0)[2], "Description: typed");
}

// Editing in place through the tree's editor: the description shows without its prefix, and
// Enter brings the node back with "Description: " + the new text.
TEST_F(GroupViewerTest, TheEditorCutsAndRestoresTheDescriptionPrefix) {
    input->name = "Bay";
    input->description = "north";
    ASSERT_TRUE(viewer->NewGroup());
    drain();
    QTreeWidgetItem* node = viewer->TreeView1->topLevelItem(1);
    viewer->TreeView1->setCurrentItem(node);
    viewer->TreeView1->editItem(node);
    // An item view creates its open editor as a child of the viewport.
    auto* editor = viewer->TreeView1->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "north");
    // Edit1 gives up its F2 shortcut while the editor is open and has it back once the edit is
    // finished, as checked below.
    EXPECT_TRUE(viewer->Edit1->shortcut().isEmpty());
    editor->setText("south");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key is delivered at once, but committing the text and closing the editor may be queued,
    // so drain must come before the checks.
    QCoreApplication::sendEvent(editor, &enter);
    drain();
    EXPECT_EQ(CurrentGroup->Description, "south");
    EXPECT_EQ(viewer->Edit1->shortcut(), QKeySequence(Qt::Key_F2));
    // Read through the pointer taken before the edit, so this relies on the item being rewritten
    // in place and not replaced.
    EXPECT_EQ(node->text(0), "Description: south");
    // Name and date nodes cannot be edited.
    EXPECT_FALSE(TGroupViewerForm::IsEditable(viewer->TreeView1->topLevelItem(0)));
    EXPECT_FALSE(TGroupViewerForm::IsEditable(viewer->TreeView1->topLevelItem(2)));
}

// The group is closed (and freed) right after a worker's member event: the queued event
// carries values only and finds no group.
TEST_F(GroupViewerTest, CloseRightAfterAWorkersEventIsSafe) {
    input->name = "Bay";
    ASSERT_TRUE(viewer->NewGroup());
    TGroupMember* m = CurrentGroup->AddMember("pier", "first", KvoBrivoNr, 1234, 7, 0);
    drain();
    // No drain may come between this and CloseGroup, or the event would be handled while the group
    // still exists. CloseGroup frees the member, so m is dangling afterwards.
    std::thread([m] { m->SetAlias("late"); }).join();
    viewer->CloseGroup();
    EXPECT_EQ(CurrentGroup, nullptr);
    drain();
    EXPECT_EQ(viewer->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(viewer->SendGrp->isEnabled());
}

TEST_F(GroupViewerTest, ACorruptGroupFileLeavesNoGroup) {
    QDir().mkpath(dir.filePath("Groups"));
    QFile f(dir.filePath("Groups/Bad.GRP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xff\xff\x7f");
    // Closing flushes the bytes, so the viewer reads the bad content and not an empty file.
    f.close();
    EXPECT_FALSE(viewer->OpenGroupFile(dir.filePath("Groups/Bad.GRP")));
    EXPECT_EQ(CurrentGroup, nullptr);
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Invalid or corrupt data file!");
}

// "Open Group" asks through the file-dialog seam, starting in the program's "Groups" folder
// (made when missing), and shows the chosen group; Cancel leaves no group and asks nothing more.
TEST_F(GroupViewerTest, OpenGroupAsksThroughTheFileDialog) {
    auto dialogs = std::make_shared<ScriptedOpen>();
    SetFileDialogs(dialogs);
    viewer->OpenGrp->trigger();
    EXPECT_EQ(dialogs->asked, (QStringList{"", dir.filePath("Groups"), "Groups (*.GRP)"}));
    EXPECT_TRUE(QFileInfo(dir.filePath("Groups")).isDir());
    EXPECT_EQ(CurrentGroup, nullptr);
    EXPECT_TRUE(presenter->Calls().empty());

    input->name = "Bay";
    input->description = "north";
    ASSERT_TRUE(viewer->NewGroup());
    CurrentGroup->AddMember("pier", "first", KvoBrivoNr, 1234, 7, 0);
    // No explicit save is made; finding "pier" after reopening shows that the member had reached
    // the file by the time the group was closed.
    viewer->CloseGroup();
    drain();
    ASSERT_EQ(CurrentGroup, nullptr);
    EXPECT_EQ(viewer->TreeView1->topLevelItemCount(), 0);

    dialogs->answer = dir.filePath("Groups/Bay.GRP");
    viewer->OpenGrp->trigger();
    drain();
    ASSERT_NE(CurrentGroup, nullptr);
    EXPECT_EQ(CurrentGroup->GetFileName(), dir.filePath("Groups/Bay.GRP"));
    ASSERT_EQ(viewer->TreeView1->topLevelItemCount(), 4);
    EXPECT_EQ(viewer->TreeView1->topLevelItem(1)->text(0), "Description: north");
    EXPECT_EQ(viewer->TreeView1->topLevelItem(3)->child(0)->text(0), "pier");
    EXPECT_TRUE(viewer->isVisibleTo(&main));
    EXPECT_TRUE(viewer->SendGrp->isEnabled());
}

// "Send To Ulq" hands the group to a sibling listening on "TUlqMainForm-" + the user's id: one
// message, 51 as four little-endian bytes and the group file's path, and the box "Group
// transfer OK".
TEST_F(GroupViewerTest, SendToUlqReachesARunningSibling) {
    input->name = "Bay";
    ASSERT_TRUE(viewer->NewGroup());
    const QString name = "TUlqMainForm-" + QString::number(::getuid());
    // A socket file left by an aborted run would make listen fail.
    QLocalServer::removeServer(name);
    QLocalServer server;
    ASSERT_TRUE(server.listen(name)) << server.errorString().toStdString();
    // The send runs on this thread before the server has accepted the connection; the system holds
    // the connection and its bytes until the loop below collects them. The test writes nothing
    // back, so "Group transfer OK" cannot depend on a reply.
    viewer->Send2Ulq->trigger();
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "Group transfer OK");

    QByteArray received;
    // Collects from each connection until none arrives for 200 ms. A second message would be
    // appended to received and fail the comparison.
    while (server.hasPendingConnections() || server.waitForNewConnection(200)) {
        QLocalSocket* s = server.nextPendingConnection();
        if (!s)
            break;
        // The body is empty on purpose: waiting moves data into the socket's buffer, and readAll
        // takes it once the sender hangs up or falls silent.
        while (s->state() == QLocalSocket::ConnectedState && s->waitForReadyRead(200)) {
        }
        received += s->readAll();
        delete s;
    }
    const QByteArray path = dir.filePath("Groups/Bay.GRP").toLatin1();
    // The length 4 is needed because the text would otherwise end at its first zero byte.
    EXPECT_EQ(received, QByteArray("\x33\0\0\0", 4) + path);
}

// "Send To Vestrel" with no analysis program known asks for it; Escape on that box hands the
// group to nothing, and the box says so instead of "Group transfer OK".
TEST_F(GroupViewerTest, SendToVestrelCancelledIsNoTransfer) {
    Registry::setStorageFile(dir.filePath("registry.ini"));
    RegisterOpenVtForm();
    // A local object resets these on every way out, including the early return of a failed ASSERT.
    struct Reset {
        ~Reset() {
            ResetVestrelLocator();
            Registry::reset();
        }
    } reset;
    input->name = "Bay";
    ASSERT_TRUE(viewer->NewGroup());
    QString asked;
    // Must be set up before the trigger, which does not return until the modal box is closed.
    AnswerModal(QString(), [&asked](QWidget* w) {
        asked = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    viewer->Send2Vt->trigger();

    EXPECT_EQ(asked, "Buy Vestrel");
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "The application path is invalid");
    // Cancelling must not leave a program folder stored for the next attempt.
    EXPECT_TRUE(Registry("Vestrel").ReadString("Directory").isEmpty());
}

TEST_F(GroupViewerTest, SendingWithoutAGroup) {
    // Called directly because the menu entry is disabled while no group is open.
    viewer->SendGroup(4);
    ASSERT_EQ(presenter->Calls().size(), 1u);
    EXPECT_EQ(presenter->Calls()[0].Text, "No active group");
}

} // namespace
