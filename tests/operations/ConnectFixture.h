#pragma once
// A connect against the simulated recorder in process: the port's links are SimLinks on the
// test's engine, time is virtual, files go to a temporary folder, boxes to a recording
// presenter, the progress lines to a recording window, the estimate gives fixed values.
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "link/Com4.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "operations/SettingsTools.h"
#include "platform/AppPaths.h"
#include "recsim/Checks.h"
#include "recsim/Presets.h"
#include "recsim/Variants.h"
#include "support/FakeShell.h"
#include "support/FixedEstimateServices.h"
#include "support/ProgramState.h"
#include "support/RecordingF10Window.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "core/RecorderBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ConnectFixture : public ::testing::Test {
protected:
    // The recorder of most tests: model 2, firmware 14, serial 1234, sequence 7, initiated
    // 2024-03-01 09:30:15, one 10-minute interval after a delay of 1 day 02:03.
    static constexpr uint16_t Serial = 1234;
    static constexpr uint16_t Sequence = 7;

    void SetUp() override {
        ResetAll();
        SetF10Window(&window);
        presenter = RecordingPresenter::Install();
        EditionIndex = 2;
        ApplyEditionModelOverrides(2);
        UseModels({KvoBrivoNr}, KvoBrivoNr);
        AppPaths::setRoot(dir.path());
        TypeDataDir = dir.path() + QStringLiteral("/Kvo");
        shell.rbdDir = dir.path() + QStringLiteral("/RBD");
        Form2.SetSerialLinkFactory([this](const QString&) -> std::unique_ptr<ILink> {
            openedBauds.push_back(Form2.ComBaudRate);
            auto made = std::make_unique<SimLink>(*engine);
            link = made.get();
            return made;
        });
        Form2.ComPortNumber = QStringLiteral("ttyS0");
        Form2.ComBaudRate = 4800;
    }

    void TearDown() override {
        ResetCom4ForTests(); // the link goes before the engine it talks to
        ResetMessagePresenter();
        ResetAll();
    }

    static void ResetAll() { ResetConnectState(); }

    // The edition's allowed models (the connect's type test asks them) and the current one.
    static void UseModels(RArrayOfLoggerType allowed, TLoggerType model) {
        CreateCurrentLogger(std::move(allowed));
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(model);
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
    }

    // The recorder for a preset, with the test's identity and initiation time, changed by the
    // variant, and its engine (with the variant's faults).
    void MakeRecorder(recsim::Preset preset, recsim::PresetOptions options = {},
                      const recsim::VariantOptions& variant = {}) {
        if (!options.serial)
            options.serial = Serial;
        recsim::RecorderState s = recsim::MakeRecorder(preset, options);
        auto set = [&s](std::size_t reg, uint8_t v) {
            if (reg < s.rid.size())
                s.rid[reg] = v;
        };
        set(43, Sequence & 0xFF);
        set(44, Sequence >> 8);
        // Initiated 2024-03-01 09:30:15: day, month, year, second, minute, hour.
        const uint8_t initiated[] = {1, 3, 24, 15, 30, 9};
        for (std::size_t i = 0; i < 6; ++i)
            set(18 + i, initiated[i]);
        // Start delay 26 hours (1 day 2 hours) and 3 minutes; seven equal intervals of
        // 10 minutes x 65535, temperature primary (flags 0x0A: minutes, primary choice),
        // secondary counter 3; the order all interval 1.
        set(62, 26);
        set(64, 3);
        for (std::size_t i = 0; i < 7; ++i) {
            const std::size_t r = 66 + 7 * i;
            const uint8_t interval[] = {0x0A, 0, 3, 10, 0, 0xFF, 0xFF};
            for (std::size_t k = 0; k < 7; ++k)
                set(r + k, interval[k]);
        }
        for (std::size_t r = 115; r < 115 + 14; ++r)
            set(r, 1);
        recsim::StoreRidCrc(s.rid, s.model, s.firmware);
        recsim::ApplyVariant(s, variant);
        // A port still open on the old recorder goes first.
        CloseComPort();
        engine = std::make_unique<recsim::Engine>(std::move(s), recsim::MakeOptions(preset));
        for (const recsim::Fault& f : recsim::VariantFaults(variant))
            engine->AddFault(f);
    }

    // Runs the sequence on this thread, as the worker would.
    bool Connect(uint8_t mode = 0) {
        TConnectParams params;
        params.Mode = mode;
        RunConnectSequence(params);
        return params.Success == 1;
    }

    std::vector<std::pair<QString, QString>> Boxes() const {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& c : presenter->Calls())
            out.emplace_back(c.Caption, c.Text);
        return out;
    }

    static QString RecorderName() { return TCurrentLogger::MakeRecorderName(KvoBrivoNr, Serial); }
    QString DataFolder() const { return TypeDataDir + QLatin1Char('/') + RecorderName(); }
    QString DataFile(const QString& name) const { return DataFolder() + QLatin1Char('/') + name; }

    // The recorder's ID memory now holds a valid CRC.
    bool SimCrcValid() const {
        const auto& rid = engine->State().rid;
        const uint16_t crc = recsim::RidCrc(rid, engine->State().model, engine->State().firmware);
        return rid[30] == (crc & 0xFF) && rid[31] == (crc >> 8);
    }

    QTemporaryDir dir;
    // Virtual time; a test that talks to a real port drops it.
    std::unique_ptr<VirtualClockScope> clock = std::make_unique<VirtualClockScope>();
    FakeShell shell;
    FixedEstimateServices estimate;
    RecordingF10Window window;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
    SimLink* link = nullptr;
    std::vector<int32_t> openedBauds; // the rate of every port opening, in order
};

// The event log's text.
inline QString EventLogText() {
    return QString::fromLatin1(ReadFileBytes(EventLog::LogFileName()));
}

// The event log's lines.
inline QStringList EventLogLines() {
    const QByteArray bytes = ReadFileBytes(EventLog::LogFileName());
    return QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
