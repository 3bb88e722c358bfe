#pragma once
// The window tests' driver: the real program started through StartApplication in a sandbox
// (program folder and registry in a temporary folder, every message box recorded and answered
// OK) and worked through its menus as a user works it: File > New Recorder Type, a port typed
// into "Serial Ports", Recorder > Connect (F10) with its retrieval question answered, menu items
// found by name or by caption. The recorder is recorder-sim on a pseudo-terminal (SimProcess),
// or in process behind the serial port or behind a USB box. Tear-down closes the program and
// its port, removes the simulated recorder and puts the program-wide state back, so one test
// cannot leak into the next.
//
// The helpers fail the test through GoogleTest's assertions: after one of them, a test that
// cannot go on checks HasFatalFailure().
#include "UsbBox.h"
#include "app/ui/Application.h"
#include "core/LoggerType.h"
#include "recsim/Engine.h"
#include "recsim/Presets.h"
#include "support/EventLoop.h"
#include "support/RecordingPresenter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

class FakeUsbBackend;
class QAction;
class QMenu;
class TDataChart;
class TMainForm;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program started, keeping the test's presenter; its start-up question only when asked for.
    void StartProgram(TApplicationOptions Options = {},
                      const QStringList& Arguments = {QStringLiteral("pantrell")},
                      bool StartupQuestion = false);
    // For a start that may fail: false, with the program's reason in Error.
    bool TryStartProgram(QString& Error, TApplicationOptions Options = {},
                         const QStringList& Arguments = {QStringLiteral("pantrell")},
                         bool StartupQuestion = false);
    // Started, Model chosen, PortPath typed into "Serial Ports". Allowed defaults to the
    // edition's models for model 2 and to every model for any other.
    void OpenProgram(const QString& PortPath, TLoggerType Model = KvoBrivoNr,
                     std::optional<RArrayOfLoggerType> Allowed = std::nullopt);

    // File > New Recorder Type: Model chosen in the list, OK.
    void ChooseModel(TLoggerType Model);
    // Settings > Communication > Serial Ports: PortPath typed, power on, OK. (A port that cannot
    // be opened is named but left unpowered.)
    void TypePort(const QString& PortPath);
    // Recorder > Connect (F10). Retrieve: "Retrieve recorder data?" must come and gets Yes;
    // else it gets No when it comes. True when it was asked.
    bool Connect(bool Retrieve = true);

    // The simulated recorders' serial number.
    static constexpr uint16_t Serial = 1234;
    // A recorder of Model with Serial; Calibrated: its memory holds known values coded through
    // its calibration (recsim::CalibratedValues and the like give them back).
    static recsim::PresetOptions RecorderOptions(int Model = 2, bool Calibrated = false);

    // The port's links are SimLinks on a recorder the test owns, whatever port is named.
    recsim::Engine& UseSimulatedRecorder(recsim::RecorderState State, const recsim::EngineOptions& Options);
    // The same with Preset's recorder made from Options, under Preset's engine options.
    recsim::Engine& UseSimulatedRecorder(recsim::Preset Preset, const recsim::PresetOptions& Options);
    // The recorder behind a USB box: the USB library is a fake listing one box (device number
    // 7) whose serial line is the recorder. NowMs is the box's start on the test's clock. Again
    // in the same test only once the program's link to the last box is gone.
    recsim::Engine& UseSimulatedUsbBox(recsim::RecorderState State, const recsim::EngineOptions& Options,
                                       int64_t NowMs);

    TMainForm& Form();
    QAction* Action(const QString& Name);
    // The menu Name as the user opens it (its aboutToShow emitted).
    QMenu* OpenMenu(const QString& Name);
    // Whether the menu Name can be opened (a panel that owns the port disables Recorder).
    bool MenuEnabled(const QString& Name);
    // The item of the last menu of Path, by object name or by caption ("&" ignored), after
    // each menu of Path has opened.
    QAction* Item(const QStringList& Path, const QString& Name);
    QAction* ItemByCaption(const QStringList& Path, const QString& Caption);
    // The chart-and-table windows and all child windows' titles, oldest first.
    std::vector<TDataChart*> Charts();
    QStringList ChildTitles();

    // The boxes from the From-th on, as the user read them ("<caption>: <text>").
    QStringList BoxesFrom(std::size_t From) const;
    // Recorder > Retrieve Data (enabled), "Data is already retrieved" answered OK.
    void RetrieveAgain();
    // File > Reconvert Data > "Current" (enabled).
    void ReconvertCurrent();
    // Edit > New Measurement Seq. Def. > "Single recording interval (default)" > OK on the
    // proposed start, which it returns (invalid when the definition never came).
    QDateTime DefineSingleSequence();

    // Closes the program and its port, for checks of what closing leaves behind.
    void CloseProgram();

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
    std::shared_ptr<FakeUsbBackend> usb;
    std::unique_ptr<recsim::UsbBox> box;
    std::unique_ptr<TApplicationSession> session;

    // The program-wide state as a new process finds it (set-up and tear-down call it).
    static void ResetProgramState();
};
