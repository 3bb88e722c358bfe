// The new-group dialog and the analysis program's "Buy Vestrel" form, offscreen.
#include "core/FileGroupListener.h"
#include "core/GroupUtils.h"
#include "core/LoggerGroup.h"
#include "core/OpenVt.h"
#include "core/ui/NewGroupInput.h"
#include "core/ui/OpenVtForm.h"
#include "platform/AppPaths.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs drive on the modal dialog once it is up; a dialog still open afterwards is closed.
void WhenModal(std::function<void(QWidget&)> drive, int attempt = 0) {
    // The callers block in the dialog's own event loop, so this must be queued before they open
    // it; the timer then fires inside that loop.
    QTimer::singleShot(attempt ? 10 : 0, [drive = std::move(drive), attempt]() mutable {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            // Attempts 1 to 200 wait 10 ms each, so the failure comes after about two seconds.
            if (attempt < 200)
                WhenModal(std::move(drive), attempt + 1);
            else
                ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        // Becomes null if drive gets the dialog deleted. Closing a leftover dialog ends its loop,
        // so a drive that did not finish cannot hang the test.
        QPointer<QWidget> guard(dialog);
        drive(*dialog);
        if (guard && guard->isVisible())
            guard->close();
    });
}

// gtest's ASSERT macros need a void function, so a missing child is only recorded here and null is
// still returned.
template <typename T> T* Child(QWidget& dialog, const char* name) {
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The forbidden characters of a group name.
const QString forbidden = QStringLiteral("\\|/:*?\"<>");

class GroupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        shell.Register();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        // The current group and the seams reset below are program-wide and would otherwise carry
        // over into the next test of the process.
        TLoggerGroup::SetCurrent(nullptr);
        ResetGroupNameInput();
        ResetVestrelLocator();
        ResetMessagePresenter();
        ResetShellSeams();
        AppPaths::reset();
    }

    // Declared first and so destroyed last: the folder outlives the other members and TearDown.
    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
};

} // namespace

TEST_F(GroupDialogsTest, DialogRules) {
    // The characters come out sorted by code, each followed by a space, not in the order of the
    // constant above.
    EXPECT_EQ(InvalidNameCharsText("Name", forbidden),
              "The Name field cannot contain the following characters: \" * / : < > ? \\ | ");
    EXPECT_TRUE(HasForbiddenChar("a:b", forbidden));
    EXPECT_FALSE(HasForbiddenChar("a b", forbidden));
    // The \r\n\r\n after "one" yields a single mark, so the blank line is lost, while the closing
    // \r still leaves a mark.
    EXPECT_EQ(JoinDescriptionLines("one\r\n\r\ntwo\nthree\r"), QString("one\u00ACtwo\u00ACthree\u00AC"));
    EXPECT_FALSE(RejectExistingGroup("Nope"));
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(GroupDialogsTest, NewGroupDialogKeepsItselfOpenUntilTheNameIsAcceptable) {
    // Not made current, and the returned pointer is dropped: what the dialog later finds is the
    // file the listener wrote.
    TLoggerGroup::CreateNew("Taken", 2, false, {FileGroupListener}, "");
    TNewGroupInputForm& form = NewGroupInputForm();
    // Used up in order: the forbidden-character message, then the overwrite question twice.
    presenter->Script({IDOK, IDNO, IDYES});
    int step = 0;
    WhenModal([&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "New Group");
        auto* ok = Child<QPushButton>(d, "OkBtn");
        auto* name = Child<QLineEdit>(d, "GroupNameTxt");
        auto* desc = Child<QPlainTextEdit>(d, "GroupDescriptionTxt");
        EXPECT_EQ(Child<QLabel>(d, "NameLbl")->text(), "Name");
        EXPECT_FALSE(ok->isEnabled()); // empty name
        name->setText("a<b");
        // The button only follows whether the name is empty; its characters are checked on the
        // click.
        EXPECT_TRUE(ok->isEnabled());
        ok->click(); // forbidden character: told, stays open
        ++step;
        EXPECT_TRUE(d.isVisible());
        name->setText("Taken");
        ok->click(); // exists, "No": stays open
        ++step;
        EXPECT_TRUE(d.isVisible());
        desc->setPlainText("line 1\nline 2");
        ok->click(); // "Yes": accepted
        ++step;
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(form.Execute("New Group", "Name", "", forbidden));
    // Shows that the drive ran through all three clicks before Execute returned.
    EXPECT_EQ(step, 3);
    EXPECT_EQ(form.GetName(), "Taken");
    EXPECT_EQ(form.GetDescription(), QString("line 1\u00ACline 2"));
    const auto calls = presenter->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Text, "The Name field cannot contain the following characters: \" * / : < > ? \\ | ");
    EXPECT_EQ(calls[1].Caption, "Group exists");
    EXPECT_EQ(calls[1].Text, "Overwrite existing group?");
    // The masks leave out other flag bits, such as a default button.
    EXPECT_EQ(calls[1].Flags & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONWARNING);

    // Cancel gives false; the description is cleared at each showing.
    WhenModal([&](QWidget& d) {
        // The same form object is shown again, so the two lines typed above would still be here if
        // it kept them.
        EXPECT_TRUE(Child<QPlainTextEdit>(d, "GroupDescriptionTxt")->toPlainText().isEmpty());
        Child<QPushButton>(d, "CancelBtn")->click();
    });
    EXPECT_FALSE(form.Execute("New Group", "Name", "x", forbidden));
}

TEST_F(GroupDialogsTest, AddingASequenceAsksForTheAliasInTheDialog) {
    RegisterNewGroupInput();
    auto g = TLoggerGroup::CreateNew("Members", 2, true, {FileGroupListener}, "");
    WhenModal([&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Add Sequence To Group");
        EXPECT_EQ(Child<QLabel>(d, "NameLbl")->text(), "Alias");
        // The proposed alias is built from sequence 3 and serial 42, the same values passed to the
        // call below in another order.
        EXPECT_EQ(Child<QLineEdit>(d, "GroupNameTxt")->text(), MakeSequenceFileName(3, KvoBrivoNr, 42));
        Child<QLineEdit>(d, "GroupNameTxt")->setText("Buoy");
        Child<QPlainTextEdit>(d, "GroupDescriptionTxt")->setPlainText("at the pier");
        Child<QPushButton>(d, "OkBtn")->click();
    });
    PGroupMember m = AddSequenceToCurrentGroup(0, 3, 42, KvoBrivoNr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Alias, "Buoy");
    EXPECT_EQ(m->Description, "at the pier");
    // Reopened from disk without listeners, which proves the alias was saved and not just set in
    // memory.
    EXPECT_EQ(TLoggerGroup::Open(g->GetFileName(), {}, false)->GetMember(0)->Alias, "Buoy");
}

TEST_F(GroupDialogsTest, BuyVestrelFormAcceptsOnlyTheProgram) {
    // The name is accepted in capitals too, and one byte of content is enough.
    const QString program = dir.path() + "/vt/VESTREL";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/vt"));
    WriteFileBytes(program, QByteArray("x"));
    RegisterOpenVtForm();
    TOpenVtForm& form = OpenVtForm();
    // One entry goes per Browse click, so the list must hold as many as the drive clicks; the
    // first names a file that does not exist.
    QStringList offers{dir.path() + "/vt/other", program};
    form.SetFileChooser([&] { return offers.takeFirst(); });
    WhenModal([&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Buy Vestrel");
        auto* browse = Child<QPushButton>(d, "Browse");
        EXPECT_EQ(browse->toolTip(), "Click to browse for Vestrel executable");
        browse->click(); // not the program: stays open
        EXPECT_TRUE(d.isVisible());
        // A valid choice closes the form by itself, with no further button.
        browse->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(form.Locate(), program);

    // Closing without a choice gives an empty path, even though the previous showing found the
    // program.
    WhenModal([](QWidget& d) { d.close(); });
    EXPECT_EQ(form.Locate(), QString());
}
