#pragma once
// A connect and then a retrieval against the simulated recorder in process: the connect
// fixture's set-up, a recording retrieval window, the real conversion and reports into the
// temporary folder, a recording wait window.
#include "ConnectFixture.h"

#include "conversion/Conv.h"
#include "conversion/DataFileHeaders.h"
#include "core/Statistics.h"
#include "link/Delay.h"
#include "operations/Data2PC.h"
#include "operations/RetrievalReport.h"
#include "operations/UplDef.h"
#include "platform/Cp1252.h"
#include "support/FakeWaitSink.h"

#include <QEventLoop>
#include <QFileInfo>
#include <functional>

// A retrieval window without widgets: the lines as the window would show them, the labels,
// the progress and every cancel switch; its Cancel is the real window's rule.
class RecordingRDWindow : public IRDWindow {
public:
    RecordingRDWindow() { SetRDWindow(this); }
    ~RecordingRDWindow() override { UnregisterRDWindow(this); }

    void AddLine(const QString& Text) override {
        lines << Text;
        notify(Text);
    }
    void ReplaceLastLine(const QString& Text) override {
        if (lines.isEmpty())
            lines << Text;
        else
            lines.last() = Text;
        notify(Text);
    }
    void EnableBlockStats(bool Enabled) override { blockStats.push_back(Enabled); }
    void EnableCancel(bool Enabled) override { cancelStates.push_back(Enabled); }
    void SetLabel(TRDLabel Label, const QString& Text) override { labels[static_cast<int>(Label)] = Text; }
    void SetProgressPosition(int Value) override {
        position = Value;
        if (onPosition)
            onPosition(Value);
    }
    void SetProgressMax(int Value) override { maximum = Value; }
    void SetModalResult(int Result) override {
        modalResult = Result;
        done = true;
        if (loop)
            loop->exit(Result);
    }
    void SetStatusBar(const QString& Text, int Panel) override { statusTexts.emplace_back(Panel, Text); }
    void Clear() override {
        lines.clear();
        done = false;
        modalResult = 0;
        position = 0;
    }
    int ShowModal() override {
        if (done)
            return modalResult;
        QEventLoop l;
        loop = &l;
        l.exec();
        loop = nullptr;
        return modalResult;
    }
    // The window's Cancel button.
    void Cancel() {
        if (RetrievalCancelAllowed())
            Delay.Abort();
    }
    QString Label(TRDLabel Which) const { return labels[static_cast<int>(Which)]; }

    QStringList lines;
    std::vector<bool> blockStats;
    std::vector<bool> cancelStates;
    QString labels[8];
    int position = 0;
    int maximum = 0;
    int modalResult = 0;
    std::vector<std::pair<int, QString>> statusTexts;
    std::function<void(const QString&)> onLine;
    std::function<void(int)> onPosition;

private:
    void notify(const QString& text) {
        if (onLine)
            onLine(text);
    }
    QEventLoop* loop = nullptr;
    bool done = false;
};

class RetrieveFixture : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetRetrieveState();
        SetRDWindow(&rd);
        wait = FakeWaitSink::Install();
    }
    void TearDown() override {
        ResetWaitWindowSink();
        ResetRetrieveState();
        ConnectFixture::TearDown();
    }
    static void ResetRetrieveState() {
        ResetData2PC();
        ResetUplDef();
        ResetRetrievalReport();
        ResetConversionResults();
        ResetConversionGroupHandoff();
        ResetChannelStatistics();
        ResetDataFileFormat();
        Delay.SetAborted(false);
        Delay.Reset();
    }

    // The calibrated measuring recorder (known temperatures and pressures in memory).
    static recsim::PresetOptions Calibrated(uint8_t firmware = 14, uint32_t bytes = 3000) {
        recsim::PresetOptions o;
        o.calibrated = true;
        o.firmware = firmware;
        o.memoryBytes = bytes;
        o.seed = 5;
        return o;
    }

    static recsim::PresetOptions Bytes(uint32_t bytes) {
        recsim::PresetOptions o;
        o.memoryBytes = bytes;
        return o;
    }

    // Connects (must succeed) and empties what the connect left in the window and the boxes.
    void ConnectFirst() {
        ASSERT_TRUE(Connect());
        presenter = RecordingPresenter::Install();
    }

    // The worker's run on this thread, as the worker thread runs it.
    TRetrieveParams Retrieve(uint8_t quick = 0, uint8_t user = 0) {
        TRetrieveParams p;
        p.QuickRetrieve = quick;
        p.UseUserByteCount = user;
        rd.Clear();
        RetrieveThreadProc(p);
        return p;
    }

    QString MidFile() const { return shell.files.MidFileName; }
    QString SeqFile(const QString& ext) const {
        const QFileInfo mid(MidFile());
        return mid.path() + QLatin1Char('/') + mid.completeBaseName() + QLatin1Char('.') + ext;
    }
    QString NumberedFile(int n, const QString& ext) const {
        const QFileInfo mid(MidFile());
        return mid.path() + QLatin1Char('/') + QString::number(n) + QLatin1Char('#') + mid.completeBaseName() +
               QLatin1Char('.') + ext;
    }
    static QString Text(const QString& file) { return Cp1252::toUnicode(ReadFileBytes(file)); }

    // The lines of the DAD as bytes.
    static std::vector<uint8_t> DadBytes(const QString& file) {
        std::vector<uint8_t> out;
        for (const QString& l : Text(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out.push_back(static_cast<uint8_t>(l.toInt()));
        return out;
    }

    RecordingRDWindow rd;
    std::shared_ptr<FakeWaitSink> wait;
};
