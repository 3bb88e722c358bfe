/*
 * Drives modal dialogs (data-file format, conversion limit, frame display, folders, a question
 * with memory) through their own widgets. AnswerModal takes a form's name and a handler before the
 * call that opens the form. The handler checks and clicks while the form is open, and the test
 * then checks the return value and what was stored. Much of that state is global, so several tests
 * reset it around their run, and SetDirTest builds a new folder, logger and path record for each
 * case.
 */
#include "app/DatDef.h"
#include "app/RecorderFiles.h"
#include "app/UserPaths.h"
#include "app/ui/AskUserRemember.h"
#include "app/ui/DATDef.h"
#include "core/ui/DisplayFrameForm.h"
#include "app/ui/PathDesc.h"
#include "app/ui/SetConV.h"
#include "app/ui/SetDir.h"
#include "conversion/Conv.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "platform/AppPaths.h"
#include "support/ModalAnswers.h"
#include "support/TestFiles.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QString>

#include <stdexcept>

namespace {

template <typename T> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }

TEST(DatDefTest, ChoicesMapBothWays) {
    // Every setting with a TAB between fields reads back as itself.
    for (int df = 0; df <= 1; ++df)
        for (int ds = 0; ds <= 2; ++ds)
            for (int ts = 0; ts <= 1; ++ts)
                for (int dtt = 0; dtt <= 1; ++dtt)
                    for (int dp = 0; dp <= 1; ++dp) {
                        // FS stays 0 in all 2 * 3 * 2 * 2 * 2 = 48 combinations: with a blank
                        // between fields, DTT 0 would come back as 1.
                        const TDataFileFormatSettings s{dp, df, ds, ts, 0, dtt};
                        const TDataFileFormatSettings back = DatDefSettingsFromChoice(DatDefChoiceFromSettings(s));
                        // Ties the six fields into tuples, so that one comparison covers the whole
                        // setting.
                        EXPECT_EQ(std::tie(back.DP, back.DF, back.DS, back.TS, back.FS, back.DTT),
                                  std::tie(s.DP, s.DF, s.DS, s.TS, s.FS, s.DTT));
                    }
    // A blank between fields forces separate columns.
    TDatDefChoice space;
    space.FieldSpace = true;
    const TDataFileFormatSettings s = DatDefSettingsFromChoice(space);
    EXPECT_EQ(s.FS, 1);
    EXPECT_EQ(s.DTT, 1);
}

TEST(DatDefTest, SpaceChosenInTheDialogStoresSeparateColumns) {
    ResetDataFileFormat();
    AnswerModal("DatDefForm", [](QWidget* w) {
        auto* form = static_cast<TDatDefForm*>(w);
        EXPECT_TRUE(form->FtabRbtn->isChecked());
        EXPECT_TRUE(form->DTB1->isChecked());
        form->FSpaceRbtn->click();
        EXPECT_TRUE(form->TDB2->isChecked()); // the blank took separate columns along
        // A choice the blank has no part in; it must arrive as DF 1 beside FS and DTT.
        form->mdyRbtn->click();
        child<QPushButton>(w, "OKBtn")->click();
    });
    ASSERT_TRUE(DatDefForm().Execute());
    EXPECT_EQ(DataFileFormatSettings().FS, 1);
    EXPECT_EQ(DataFileFormatSettings().DTT, 1);
    EXPECT_EQ(DataFileFormatSettings().DF, 1);
    // The format is global: put back so that later tests start from the defaults.
    ResetDataFileFormat();
}

TEST(SetConVTest, LimitAndReferenceTextOnOkOnly) {
    ConversionSettings().PuLimit = 60;
    // Starts at the old limit, so the "72" expected below can only have been written by OK.
    ConversionResults().Pasteurisation.PuReferenceText = "60";
    AnswerModal("SetCovForm", [](QWidget* w) {
        EXPECT_EQ(static_cast<TSetCovForm*>(w)->PUST->value(), 60);
        static_cast<TSetCovForm*>(w)->PUST->setValue(72);
        child<QPushButton>(w, "OKBtn")->click();
    });
    ASSERT_TRUE(EditPasteurisationLimit());
    EXPECT_EQ(ConversionSettings().PuLimit, 72);
    EXPECT_EQ(ConversionResults().Pasteurisation.PuReferenceText, "72");
    // The second round enters 10 and cancels; the 72 stored by the first round must remain.
    AnswerModal("SetCovForm", [](QWidget* w) {
        static_cast<TSetCovForm*>(w)->PUST->setValue(10);
        child<QPushButton>(w, "CancelBtn")->click();
    });
    EXPECT_FALSE(EditPasteurisationLimit());
    EXPECT_EQ(ConversionSettings().PuLimit, 72);
    ConversionSettings().PuLimit = 60;
    ResetConversionResults();
}

TEST(DisplayFrameFormTest, SizedAroundTheFrameWhichSurvives) {
    QWidget owner;
    auto* frame = new QWidget(&owner);
    frame->resize(100, 40);
    // Turns null if the frame is deleted. Qt deletes a dialog's children with it, so the frame
    // must be handed back to its owner before the dialog goes.
    QPointer<QWidget> alive = frame;
    QSize size;
    // 100 + 6 = 106 is below the floor of 230; 40 + 63 = 103 high.
    EXPECT_TRUE(ShowFrameDialog(frame, "Frame", [&](QDialog& d) {
        size = d.size();
        EXPECT_EQ(d.windowTitle(), "Frame");
        EXPECT_EQ(frame->parentWidget(), &d);
        // The callback runs in place of the dialog's own loop, and its result decides the return
        // value: Accepted gives true, Rejected false.
        return static_cast<int>(QDialog::Accepted);
    }));
    EXPECT_EQ(size, QSize(230, 103));
    ASSERT_TRUE(alive);
    EXPECT_EQ(frame->parentWidget(), &owner);

    // A wide frame: 400 + 6.
    frame->resize(400, 10);
    EXPECT_FALSE(ShowFrameDialog(frame, "Wide", [&](QDialog& d) {
        size = d.size();
        return static_cast<int>(QDialog::Rejected);
    }));
    // 406 is above the floor of 230 and is used as it is; the height is 10 + 63 = 73.
    EXPECT_EQ(size, QSize(406, 73));
    ASSERT_TRUE(alive);

    // An exception must pass through to the caller and still leave the frame alive under its old
    // owner.
    EXPECT_THROW(ShowFrameDialog(frame, "Throws", [](QDialog&) -> int { throw std::runtime_error("in the frame"); }),
                 std::runtime_error);
    ASSERT_TRUE(alive);
    EXPECT_EQ(frame->parentWidget(), &owner);
}

TEST(DisplayFrameFormTest, OkAndCancelThroughTheButtons) {
    // This frame has no parent and lives on the stack, so a dialog destroyed while still holding
    // it would delete memory that was never allocated with new.
    QWidget frame;
    frame.resize(50, 50);
    AnswerModal("DisplayFrameForm", [](QWidget* w) { child<QPushButton>(w, "OKBtn")->click(); });
    EXPECT_TRUE(ShowFrameDialog(&frame, "Ok"));
    AnswerModal("DisplayFrameForm", [](QWidget* w) { child<QPushButton>(w, "CancelBtn")->click(); });
    EXPECT_FALSE(ShowFrameDialog(&frame, "Cancel"));
}

// Gives each case its own application root, a logger for one model and a path record whose four
// folders all differ, so that a check can tell which folder a choice was copied from.
class SetDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        AppPaths::setRoot(dir.path());
        ResetGlobalVariables();
        CreateCurrentLogger({KvoBrivoNr});
        paths.TypeDir = dir.filePath("Kvo");
        paths.TypeDataDir = dir.filePath("elsewhere");
        paths.DataPath = dir.filePath("old");
        paths.UserDataDir = dir.filePath("mine");
        paths.UserPathIdentity = "Mine";
        paths.RecorderPrefix = "M";
        // One stored path, /a with description A. Number is the count of entries and grows to 2
        // once the folder in use is saved with it.
        WriteFileBytes(file(), QByteArray("[Count]\r\nNumber=1\r\n[UserPaths]\r\n1 Path=/a\r\n1 DeSc=A\r\n"));
    }
    void TearDown() override {
        ResetCurrentLogger();
        ResetGlobalVariables();
        // The root is reset while the temporary folder still exists; the folder is removed with
        // the fixture, after TearDown.
        AppPaths::reset();
    }
    QString file() const { return dir.filePath("UserPath.INI"); }
    QByteArray log() const { return ReadFileBytes(EventLog::LogFileName()); }
    QTemporaryDir dir;
    // Goes into Execute as the present state and comes back changed by OK.
    TPathDefinition paths;
    TSetDirDlg dlg;
};

TEST_F(SetDirTest, UserDefinedPathIsChosenAndStored) {
    AnswerModal("SetDirDlg", [this](QWidget*) {
        EXPECT_TRUE(dlg.DRbtn->isChecked());
        EXPECT_FALSE(dlg.Pedit->isEnabled());
        // The default name is built from TypeDataDir and RecorderPrefix "M", followed by nnnn.
        EXPECT_EQ(dlg.lblDPName->text(), dir.filePath("elsewhere") + "/Mnnnn");
        // "/a" from the file, then the folder in use appended and selected.
        EXPECT_EQ(dlg.Pedit->count(), 2);
        EXPECT_EQ(dlg.PathLys->currentText(), "Mine");
        dlg.URbtn->click();
        EXPECT_TRUE(dlg.Pedit->isEnabled());
        EXPECT_FALSE(dlg.lblDPName->isEnabled());
        dlg.PathLys->setCurrentIndex(0); // the lists move together
        EXPECT_EQ(dlg.Pedit->currentText(), "/a");
        dlg.CBUserDir->setChecked(false);
        dlg.OKbtn->click();
    });
    ASSERT_TRUE(dlg.Execute(paths, file()));
    EXPECT_TRUE(paths.UserDirectory);
    EXPECT_EQ(paths.UserDataDir, "/a");
    EXPECT_EQ(paths.UserPathIdentity, "A");
    EXPECT_EQ(paths.UserPathIndex, 0);
    // Entry 0 was chosen, yet the appended folder in use is counted and stored as well.
    EXPECT_EQ(paths.UserPathCount, 2);
    EXPECT_EQ(paths.DataPath, "/a");
    // TypeDataDir goes back to TypeDir here as well as under the default structure in the next
    // test.
    EXPECT_EQ(paths.TypeDataDir, dir.filePath("Kvo"));
    EXPECT_FALSE(paths.UserSubDir);
    EXPECT_TRUE(log().contains("Enabled user directory definition"));
    const QByteArray ini = ReadFileBytes(file());
    EXPECT_TRUE(ini.contains("Number=2\r\n"));
    EXPECT_TRUE(ini.contains("LastPath=/a\r\nLastIdent=A\r\n"));
}

TEST_F(SetDirTest, DefaultStructureResetsTheDataPathWithoutRecorder) {
    // The flag is held by the logger and by the path record; both are set so that they agree when
    // the dialog opens.
    CurrentLogger->SetUserDirectory(true);
    paths.UserDirectory = true;
    const QByteArray before = ReadFileBytes(file());
    AnswerModal("SetDirDlg", [this](QWidget*) {
        EXPECT_TRUE(dlg.URbtn->isChecked());
        dlg.DRbtn->click();
        dlg.OKbtn->click();
    });
    ASSERT_TRUE(dlg.Execute(paths, file()));
    EXPECT_FALSE(paths.UserDirectory);
    EXPECT_EQ(paths.TypeDataDir, dir.filePath("Kvo"));
    EXPECT_EQ(paths.DataPath, dir.filePath("Kvo"));
    EXPECT_TRUE(log().contains("Disabled user directory definition"));
    EXPECT_EQ(ReadFileBytes(file()), before); // the default structure writes no user paths

    // With a recorder loaded the data path stays.
    paths.RecorderLoaded = true;
    paths.DataPath = "/recorder/";
    // The first round left the default structure chosen, so OK alone is enough here.
    AnswerModal("SetDirDlg", [this](QWidget*) { dlg.OKbtn->click(); });
    ASSERT_TRUE(dlg.Execute(paths, file()));
    EXPECT_EQ(paths.DataPath, "/recorder/");
}

TEST_F(SetDirTest, AddDeleteAndDescribePaths) {
    // Answers the folder chooser with /new and notes title and start folder as one text, so that
    // the test can check what was asked.
    class Folder : public IFileDialogs {
    public:
        QString OpenOne(const QString&, const QString&, const QString&, const QString&) override { return {}; }
        QStringList OpenMany(const QString&, const QString&, const QString&) override { return {}; }
        QString ChooseFolder(const QString& Title, const QString& Start) override {
            asked << Title + "|" + Start;
            return "/new";
        }
        QStringList asked;
    };
    auto folder = std::make_shared<Folder>();
    SetFileDialogs(folder);
    AnswerModal("SetDirDlg", [this](QWidget*) {
        dlg.URbtn->click();
        // Set up inside the outer handler because the browse click opens this second form while
        // the first is still running. The click returns once the description is confirmed, so the
        // new entry can be checked right after it.
        AnswerModal("PLys", [](QWidget* w) {
            EXPECT_EQ(static_cast<TPLys*>(w)->PL->text(), "");
            static_cast<TPLys*>(w)->PL->setText("New one");
            child<QPushButton>(w, "OKBtn")->click();
        });
        dlg.BrowseDbtn->click();
        EXPECT_EQ(dlg.Pedit->currentText(), "/new");
        EXPECT_EQ(dlg.PathLys->currentText(), "New one");
        // The entries are /a, the folder in use and /new. Three deletions take the count from 3 to
        // 2, then 1, and the last one changes nothing.
        dlg.DeletePathbtn->click(); // back to the previous entry
        EXPECT_EQ(dlg.Pedit->count(), 2);
        EXPECT_EQ(dlg.Pedit->currentIndex(), 1);
        dlg.DeletePathbtn->click();
        dlg.DeletePathbtn->click(); // the last entry stays
        EXPECT_EQ(dlg.Pedit->count(), 1);
        dlg.OKbtn->click();
    });
    ASSERT_TRUE(dlg.Execute(paths, file()));
    // The dialogs let go of the fake here; the test's own shared pointer keeps its notes readable
    // for the checks below.
    SetFileDialogs(nullptr);
    // The folder in use does not exist on disk: the chooser starts at home.
    ASSERT_EQ(folder->asked.size(), 1);
    EXPECT_TRUE(folder->asked[0].startsWith("Select|"));
    EXPECT_EQ(paths.UserPathCount, 1);
}

} // namespace

// Enter answers the question with "Yes", also after an earlier "No" was clicked on the kept form.
TEST(AskUserRememberTest, EnterAnswersYesWhateverWasClickedBefore) {
    // Starts true, so the false checked after the first round must have been written by the form.
    bool remember = true;
    AnswerModal(QStringLiteral("AskUserRememberSetting"), [](QWidget* form) {
        auto* no = form->findChild<QPushButton*>(QStringLiteral("NoBtn"));
        ASSERT_NE(no, nullptr);
        // Puts the focus on "No" before closing, the state that the kept form must not carry into
        // the next question.
        no->setFocus();
        no->click();
    });
    EXPECT_FALSE(AskUserRememberSetting().Execute(QStringLiteral("Retrieve recorder data?"), remember));
    EXPECT_FALSE(remember);

    AnswerModal(QStringLiteral("AskUserRememberSetting"), [](QWidget* form) {
        auto* yes = form->findChild<QPushButton*>(QStringLiteral("YesBtn"));
        ASSERT_NE(yes, nullptr);
        EXPECT_TRUE(yes->hasFocus());
        EXPECT_TRUE(yes->isDefault());
        // Without an active window there may be no focus widget. The key then goes to the form,
        // where Return presses the default button, hence the isDefault check above.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the event may live on the stack.
        QApplication::sendEvent(target, &press);
    });
    EXPECT_TRUE(AskUserRememberSetting().Execute(QStringLiteral("Retrieve recorder data?"), remember));
    EXPECT_FALSE(remember);
}
