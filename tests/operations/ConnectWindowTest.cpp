// The connect as the program runs it: a worker behind the modal progress window (offscreen),
// and the same without a window.
#include "ConnectFixture.h"

#include "operations/ui/F10.h"
#include "recorder/Recorder.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <future>

namespace {

using recsim::Preset;

// The real window, watched: the Cancel button's state at every line, and a click on it when
// a chosen line appears.
class WatchedF10Form : public TF10Form {
public:
    void EnableCancel(bool Enabled) override {
        cancelStates.push_back(Enabled);
        TF10Form::EnableCancel(Enabled);
    }
    void ReplaceLastLine(const QString& Text) override {
        TF10Form::ReplaceLastLine(Text);
        if (Text == clickAt) {
            cancelEnabledAtClick = STbtn->isEnabled();
            STbtn->click();
            if (afterClick)
                afterClick();
        }
    }
    std::function<void()> afterClick;
    std::vector<bool> cancelStates;
    QString clickAt;
    bool cancelEnabledAtClick = false;
};

class ConnectWindowTest : public ConnectFixture {};

TEST_F(ConnectWindowTest, WorkerFillsTheWindowWhichClosesWithOne) {
    MakeRecorder(Preset::Measuring);
    WatchedF10Form form;
    SetF10Window(&form);
    form.AddLine("left from an earlier connect");

    EXPECT_TRUE(ConnectAndGetRecorderId(0));

    EXPECT_EQ(form.result(), 1);
    EXPECT_FALSE(form.isVisible());
    ASSERT_FALSE(form.Lines().isEmpty());
    EXPECT_EQ(form.Lines().first(), "Connecting to recorder 1 OK");
    EXPECT_EQ(form.Lines().last(), "Updating settings to recorder   OK");
    EXPECT_EQ(form.F10W->toPlainText(), form.Lines().join('\n'));
    EXPECT_TRUE(form.F10W->isReadOnly());
    EXPECT_EQ(form.windowTitle(), "Connecting and Retrieving ID");
    EXPECT_EQ(form.STbtn->text(), "Cancel");
    // Cancel only while the recorder has not answered.
    EXPECT_EQ(form.cancelStates, (std::vector<bool>{true, false}));
    // The worker's box was shown on the GUI thread over the progress window.
    ASSERT_EQ(presenter->CallCount(), 1u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, "Connection OK");
    EXPECT_TRUE(call.OnGuiThread);
    EXPECT_EQ(call.ActiveModal.data(), &form);
    // The status texts reach the main window.
    EXPECT_EQ(shell.statusTexts,
              (std::vector<std::pair<int, QString>>{{1, "Meas.seq.no: 7"}, {2, "On-line"}}));
    // Joined: what the worker left is there to read.
    EXPECT_TRUE(CurrentRecorder().DataInRecorder);
    EXPECT_EQ(engine->State().rid[45], 3);
}

TEST_F(ConnectWindowTest, CancelDuringTheAttemptsClosesWithThree) {
    MakeRecorder(Preset::Silent);
    WatchedF10Form form;
    SetF10Window(&form);
    form.clickAt = "Connecting to recorder 2";
    // On virtual time the worker would be through all attempts before the window shows the
    // second: it waits at the second attempt's port opening until the click is done.
    std::promise<void> clicked;
    std::shared_future<void> clickDone = clicked.get_future().share();
    form.afterClick = [&clicked] { clicked.set_value(); };
    int opens = 0;
    Form2.SetSerialLinkFactory([this, &opens, clickDone](const QString&) -> std::unique_ptr<ILink> {
        if (++opens == 3)
            clickDone.wait();
        return std::make_unique<SimLink>(*engine);
    });

    EXPECT_FALSE(ConnectAndGetRecorderId(0));

    EXPECT_TRUE(form.cancelEnabledAtClick);
    EXPECT_EQ(form.result(), 3);
    EXPECT_EQ(form.Lines(), QStringList{"Connecting to recorder 2"});
    EXPECT_EQ(presenter->CallCount(), 0u);
    EXPECT_FALSE(Delay.Aborted());
}

TEST_F(ConnectWindowTest, EscapeDoesNotCloseTheWindowOnceTheRecorderAnswered) {
    WatchedF10Form form;
    form.EnableCancel(false);
    form.reject();
    EXPECT_FALSE(Delay.Aborted());
    form.EnableCancel(true);
    form.reject();
    EXPECT_TRUE(Delay.Aborted());
    Delay.SetAborted(false);
    Delay.Reset();
}

TEST_F(ConnectWindowTest, WithoutAWindowTheConnectStillRunsAndReports) {
    MakeRecorder(Preset::Idle);
    ResetF10Window();

    EXPECT_TRUE(ConnectAndGetRecorderId(0));

    EXPECT_EQ(shell.statusTexts,
              (std::vector<std::pair<int, QString>>{{1, "Meas.seq.no: 7"}, {2, "On-line"}}));
    EXPECT_TRUE(QFile::exists(DataFile(RecorderName() + ".RIT")));
}

} // namespace
