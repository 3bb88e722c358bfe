#pragma once
// What the benches share: recorder-sim on a pseudo-terminal, a link that passes everything on
// (for the ones that count what goes over it), the program's state before a connect, and the
// figure lines of the Google Benchmark benches.
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "link/Link.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/SettingsTools.h"
#include "core/GlobalVariablesReset.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <span>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef RECORDER_SIM_PATH
#define RECORDER_SIM_PATH "recorder-sim"
#endif

// recorder-sim on its pseudo-terminal; Start points the port at it.
class Simulator {
public:
    bool Start(const QStringList& args) {
        process_.start(QStringLiteral(RECORDER_SIM_PATH), args);
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return false;
        const QString path = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (!path.startsWith(QStringLiteral("/dev/")))
            return false;
        Form2.ComPortNumber = path;
        return true;
    }
    // Ends it (and so completes its trace, when it keeps one).
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    ~Simulator() { Stop(); }
    QString Error() const { return process_.errorString(); }

private:
    QProcess process_;
};

// Passes every call on to the inner link; a counting link overrides Write and Read.
class ForwardingLink : public ILink {
public:
    explicit ForwardingLink(std::unique_ptr<ILink> inner) : inner_(std::move(inner)) {}
    bool Open(uint32_t Baud) override { return inner_->Open(Baud); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool SetBaud(uint32_t Baud) override { return inner_->SetBaud(Baud); }
    bool SetDtr(bool On) override { return inner_->SetDtr(On); }
    bool SetRts(bool On) override { return inner_->SetRts(On); }
    void Purge() override { inner_->Purge(); }
    bool Write(std::span<const uint8_t> Data) override { return inner_->Write(Data); }
    std::size_t Read(std::span<uint8_t> Data, int Total, int Inter) override { return inner_->Read(Data, Total, Inter); }
    void Abort() override { inner_->Abort(); }
    QString ErrorText() const override { return inner_->ErrorText(); }

protected:
    ILink& inner() { return *inner_; }

private:
    std::unique_ptr<ILink> inner_;
};

// The modules a connect reads and sets, back to their start values.
inline void ResetConnectModules() {
    ResetCom4ForTests();
    ResetCurrentLogger();
    ResetGlobalVariables();
    ResetMemoryImages();
    ResetSettingsTools();
    ResetClockFiles();
    ResetImageLoad();
    ResetCalibRanges();
    ResetConnect();
}

// Prints the table as usual and keeps each counter for the figure lines.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            for (const auto& [name, counter] : run.counters)
                figures[name] = counter.value;
    }
    std::map<std::string, double> figures;
};

// Runs the registered benchmarks and prints "figure <Prefix>.<counter> <value> <unit>" for
// each counter, with its unit from Units.
inline void RunWithFigures(int& argc, char** argv, const char* Prefix,
                           const std::map<std::string, std::string>& Units) {
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, value] : reporter.figures) {
        const auto unit = Units.find(name);
        std::printf("figure %s.%s %.0f %s\n", Prefix, name.c_str(), value,
                    unit == Units.end() ? "" : unit->second.c_str());
    }
    benchmark::Shutdown();
}
