#pragma once
// What the tests of the acoustic test panels (transmitter, receiver) share: a trace of the
// exchanges a fake port saw, the worker tests' texts, the simulated recorder behind the command
// layer, and the panels' fixture (a recorder file, a main window, the panel's end).
#include "LiveTestSupport.h"

#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/PanelWorker.h"
#include "live/ui/TestPanelFrame.h"
#include "platform/AppPaths.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimRecorder.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The exchanges a fake port saw, in order ("read 2", "write 20", "stop", ...), and the data of
// the writes.
struct ExchangeTrace {
    std::mutex m;
    std::vector<std::string> trace;
    std::vector<std::vector<uint8_t>> written;
    bool writeOk = true;

    void add(std::string Line) {
        std::lock_guard lock(m);
        trace.push_back(std::move(Line));
    }
    std::vector<std::string> now() {
        std::lock_guard lock(m);
        return trace;
    }
    std::vector<std::string> take() {
        std::lock_guard lock(m);
        return std::exchange(trace, {});
    }
    // Writes recorded (answering writeOk), Stop bytes recorded, nothing forwarded.
    void fake(TPanelExchanges& E) {
        E.WriteAcked = [this](uint8_t c, std::span<const uint8_t> d) {
            std::lock_guard lock(m);
            trace.push_back("write " + std::to_string(c));
            written.emplace_back(d.begin(), d.end());
            return writeOk;
        };
        E.StopBytes = [this] { add("stop"); };
        E.Forward = [](const std::array<uint8_t, 6>&) {};
    }
};

// A worker's test: its texts on the GUI thread, the packets it forwarded, a folder for its logs.
class PanelWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { Delay.ResetForTests(); }
    // io.fake, and the packets forwarded kept.
    void fake(TPanelExchanges& E) {
        io.fake(E);
        E.Forward = [this](const std::array<uint8_t, 6>& p) {
            std::lock_guard lock(io.m);
            forwarded.push_back(p);
        };
    }
    QString path(const char* Name) const { return dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir dir;
    ExchangeTrace io;
    std::vector<std::array<uint8_t, 6>> forwarded;
    QStringList memo, fileErrors;
};

// The recorder simulator of a model behind the command layer's port, awake, with a fresh
// current recorder of that model.
struct PanelSimRecorder {
    std::unique_ptr<recsim::Engine> engine;
    SimLink* sim = nullptr;

    ~PanelSimRecorder() {
        ResetCom4ForTests();
        engine.reset();
    }
    bool open(TLoggerType Model, recsim::EngineOptions Options = {}, const std::vector<recsim::Fault>& Faults = {}) {
        ResetCom4ForTests();
        CreateCurrentLogger({Model});
        CurrentLogger->SetLoggerType(Model);
        SizeIoBuffer(Model);
        recsim::PresetOptions preset;
        preset.model = Model;
        engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Idle, preset), Options);
        for (const recsim::Fault& f : Faults)
            engine->AddFault(f);
        return OpenPortOnSimRecorder(engine, sim, Model);
    }
};

// A panel's test: recorder 1234 of Model with its measurement file in a temporary program
// folder, boxes recorded, a main window to dock in; the panel freed, its chart windows closed
// at the end.
class PanelFrameTest : public ::testing::Test {
protected:
    PanelFrameTest(TLoggerType Model, void (*Free)()) : model_(Model), free_(Free) {}

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        rootBefore = AppPaths::root();
        AppPaths::setRoot(dir.path());
        CreateCurrentLogger({model_});
        CurrentLogger->SetLoggerType(model_);
        CurrentLogger->SetSerialNumber(1234);
        shell.files.RidFileName = dir.filePath(QStringLiteral("V1234.RID"));
        shell.files.MidFileName = dir.filePath(QStringLiteral("V1234_1.MID"));
        boxes = RecordingPresenter::Install();
    }
    void TearDown() override {
        free_();
        window.reset();
        DeleteChartWindows();
        ResetMessagePresenter();
        Delay.ResetForTests();
        AppPaths::setRoot(rootBefore);
    }
    QMainWindow* newWindow() {
        window = std::make_unique<QMainWindow>();
        return window.get();
    }
    static QStringList memo(const TTestPanelFrame* f) { return f->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

    QTemporaryDir dir;
    QString rootBefore;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> boxes;
    std::unique_ptr<QMainWindow> window;
    ExchangeTrace io;

private:
    TLoggerType model_;
    void (*free_)();
};
