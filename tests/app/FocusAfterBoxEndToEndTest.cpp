// The keyboard after the connect's and the retrieval's failures: the real main window with real
// message boxes (each answered by a click once it is up), against the simulated recorder. When
// the run's box and its progress window have closed, the main window must be the active one, so
// F10, F11 and the menus' Alt keys work without a click. Activation is asked of the window
// system, which settles it on a later turn of the event loop: the checks wait for it.
#include "app/ui/Main.h"
#include "core/ui/MessageBoxPresenter.h"
#include "link/Com4.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "support/ModalAnswers.h"
#include "support/UnwritableFolder.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <functional>
#include <map>

namespace {

// Shows the program's boxes as the program does and answers each with a click on its button:
// the one named for its caption, else OK, else Yes.
class ClickingPresenter : public MessageBoxPresenter {
public:
    using MessageBoxPresenter::MessageBoxPresenter;

    int ShowMessageBox(const QString& Caption, const QString& Text, int Flags) override {
        captions << Caption;
        const auto named = answers.find(Caption);
        const QMessageBox::StandardButton wanted =
            named == answers.end() ? QMessageBox::NoButton : named->second;
        AnswerModalWhen(
            QString(),
            [Caption](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && box->windowTitle() == Caption;
            },
            [wanted](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                QAbstractButton* b = wanted != QMessageBox::NoButton ? box->button(wanted) : nullptr;
                if (!b)
                    b = box->button(QMessageBox::Ok);
                if (!b)
                    b = box->button(QMessageBox::Yes);
                ASSERT_NE(b, nullptr) << box->windowTitle().toStdString();
                b->click();
            },
            60000);
        return MessageBoxPresenter::ShowMessageBox(Caption, Text, Flags);
    }

    QStringList captions;
    std::map<QString, QMessageBox::StandardButton> answers;
};

QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("none");
    return QString::fromLatin1(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"" +
           (w->isVisible() ? "" : " (hidden)");
}

class FocusAfterBoxEndToEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        recsim::PresetOptions options = RecorderOptions();
        options.memoryBytes = 600;
        UseSimulatedRecorder(recsim::Preset::Measuring, options);
        OpenProgram(QStringLiteral("/dev/simulated"));
        ASSERT_FALSE(HasFatalFailure());
        boxes = std::make_shared<ClickingPresenter>(&Form());
        SetMessagePresenter(boxes);
    }

    // Command with the main window active; the boxes that came (Captions, in order) were
    // answered, and the main window is the active one again once they and the progress window
    // have closed.
    void ExpectMainWindowActiveAfter(const std::function<void()>& Command, const QStringList& Captions) {
        Form().activateWindow();
        ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &Form(); }, 60000));
        boxes->captions.clear();
        Command();
        EXPECT_EQ(boxes->captions.join(" | "), Captions.join(" | "));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
            << describe(QApplication::activeModalWidget()).toStdString();
        EXPECT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &Form(); }, 10000))
            << "active: " << describe(QApplication::activeWindow()).toStdString();
    }

    QString RecorderFolder() const { return dir.filePath("Kvo Brivo PU/") + "M1234"; }

    void RetrieveData() {
        OpenMenu(QStringLiteral("Recorder1"));
        QAction* retrieve = Action(QStringLiteral("RetrieveData1"));
        ASSERT_TRUE(retrieve->isEnabled());
        retrieve->trigger();
    }

    VirtualClockScope clock;
    std::shared_ptr<ClickingPresenter> boxes;
};

} // namespace

// Recorder > Retrieve Data after a first retrieval, failing four ways; a foreign recorder and a
// silent one leave it off-line.
TEST_F(FocusAfterBoxEndToEndTest, EachRetrievalFailureBoxLeavesTheMainWindowActive) {
    EXPECT_TRUE(Connect(true));
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    ASSERT_TRUE(boxes->captions.contains("Connection OK"));
    const QString mid = Form().State.Files.MidFileName;
    const QString dat = mid.left(mid.size() - 4) + ".DAT";
    ASSERT_TRUE(QFileInfo::exists(dat));

    {
        SCOPED_TRACE("the data folder read-only: the earlier raw file cannot be kept");
        TUnwritableFolder readOnly(QFileInfo(mid).absolutePath(), TUnwritableFolder::Kind::ReadOnly);
        SCOPED_TRACE(readOnly.How().toStdString());
        if (readOnly.Errno() != EFBIG) // a file-size limit does not stop a rename
            ExpectMainWindowActiveAfter([&] { RetrieveData(); }, {"Retrieve Data", "File handle error"});
    }
    {
        SCOPED_TRACE("the data file cannot be written: the conversion's box over the wait window");
        const QString datName = QFileInfo(dat).fileName();
        SetWriteFaultHook(
            [datName](const QString& Path) { return QFileInfo(Path).fileName().startsWith(datName); });
        struct Reset {
            ~Reset() { SetWriteFaultHook({}); }
        } reset;
        ExpectMainWindowActiveAfter([&] { RetrieveData(); }, {"Retrieve Data", "File handle error"});
    }
    {
        SCOPED_TRACE("another recorder answers, No to going on");
        engine->State().serial = 4321;
        boxes->answers["Recorder ID error"] = QMessageBox::No;
        ExpectMainWindowActiveAfter([&] { RetrieveData(); }, {"Retrieve Data", "Recorder ID error"});
        engine->State().serial = Serial;
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
    Connect(false);
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);
    {
        SCOPED_TRACE("the recorder falls silent on the download");
        engine->AddFault(recsim::Fault{recsim::FaultKind::Silence, cmdDownload, 0});
        ExpectMainWindowActiveAfter([&] { RetrieveData(); }, {"Retrieve Data", "Communication Fault!"});
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
}

// Recorder > Connect (F10) failing: the recorder's folder read-only, then a silent recorder.
TEST_F(FocusAfterBoxEndToEndTest, EachConnectFailureBoxLeavesTheMainWindowActive) {
    {
        SCOPED_TRACE("the recorder's folder read-only");
        ASSERT_TRUE(QDir().mkpath(RecorderFolder()));
        TUnwritableFolder readOnly(RecorderFolder(), TUnwritableFolder::Kind::ReadOnly);
        SCOPED_TRACE(readOnly.How().toStdString());
        ExpectMainWindowActiveAfter([&] { Connect(false); }, {"File creation error"});
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
    {
        SCOPED_TRACE("the recorder does not answer");
        engine->AddFault(recsim::Fault{recsim::FaultKind::Silence, 0, 0});
        ExpectMainWindowActiveAfter([&] { Connect(false); }, {"Communication Fault!"});
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
}
