#pragma once
// A start against the simulated recorder on virtual time: the connect first (as the user
// does), then the start procedure on this thread, with the start window's lines recorded and
// the recorder's state read back in the start's own words.
#include "core/GlobalVariables.h"
#include "operations/ConnectFixture.h"
#include "platform/DateTime.h"

#include "core/SequenceServices.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartImage.h"
#include "sequence/StartReports.h"
#include "recorder/Recorder.h"

#include <QFileInfo>

#include <functional>

// The start window as a test sees it: the lines, and a hook after each line (a Cancel click).
class RecordingNmsWindow final : public INMSWindow {
public:
    void AddLine(const QString& Text) override {
        lines << Text;
        if (onLine)
            onLine(Text);
    }
    void ReplaceLastLine(const QString& Text) override {
        if (lines.isEmpty())
            lines << Text;
        else
            lines.last() = Text;
        if (onLine)
            onLine(Text);
    }
    void EnableCancel(bool Enabled) override {
        enables.push_back(Enabled);
        if (onEnable)
            onEnable(Enabled);
    }
    void SetModalResult(int Result) override { modalResult = Result; }
    void SetStatusBar(const QString&, int) override {}
    void Clear() override { lines.clear(); }
    int ShowModal() override { return modalResult; }
    QStringList lines;
    std::vector<bool> enables;
    int modalResult = 0;
    std::function<void(const QString&)> onLine;
    std::function<void(bool)> onEnable; // "Close" offered (a Cancel click) or taken back
};

class NmsStartFixture : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetNMS();
        ResetNmsDefinition();
        SetNMSWindow(&nmsWindow);
    }
    void TearDown() override {
        ResetNMS();
        ConnectFixture::TearDown();
    }

    // Connects to a recorder of the preset's model and firmware, sequence number Seq, and
    // defines a start an hour ahead, one 10-second interval.
    void PrepareModel(recsim::PresetOptions Options, uint16_t Seq = Sequence) {
        const auto m = static_cast<TLoggerType>(Options.model);
        if (m != CurrentLogger->GetLoggerType()) {
            UseModels({m}, m);
            Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[m].Baud);
        }
        MakeRecorder(recsim::Preset::Idle, Options);
        auto& rid = engine->State().rid;
        rid[43] = Seq & 0xFF;
        rid[44] = Seq >> 8;
        recsim::StoreRidCrc(rid, engine->State().model, engine->State().firmware);
        ASSERT_TRUE(Connect()) << window.lines.join(QLatin1Char('|')).toStdString();
        StartIn(3600);
        oldRid = engine->State().rid;
        nmsWindow.lines.clear();
        boxesSeen = presenter->CallCount();
    }

    // The definition's start, Seconds from now.
    static void StartIn(double Seconds) {
        const TDateTime start = Now() + Seconds / 86400;
        NmsDefinition().NmsStartDate = std::floor(start);
        NmsDefinition().NmsStartTime = start - std::floor(start);
    }

    bool Start() {
        params = {};
        return RunStartSequence(params);
    }

    TLoggerType Model() const { return static_cast<TLoggerType>(engine->State().model); }

    // Where the program's erase of this recorder stands, read from the simulator's flash: the
    // unit, the one reached (the first one not erased) and the last one, as the start's state
    // line counts them (pages, then sectors of model 15; blocks of the chip being erased of
    // models 25, 31; chips when erased whole).
    struct EraseReached {
        TEraseUnit unit;
        int reached;
        int last;
    };
    EraseReached SimEraseReached() const {
        const auto& s = engine->State();
        const auto& f = s.flash;
        if (s.model == 15) {
            for (int p = 2; p < 256; ++p)
                if (f.pageErases[static_cast<std::size_t>(p)] == 0)
                    return {TEraseUnit::Page, p, 255};
            const int lastSector = s.firmware >= 14 ? 31 : 15;
            for (int k = 1; k <= lastSector; ++k)
                if (f.sectorErases[static_cast<std::size_t>(k)] == 0)
                    return {TEraseUnit::Sector, k, lastSector};
            return {TEraseUnit::Sector, lastSector, lastSector};
        }
        if (s.model == 32)
            return {TEraseUnit::Chip, 1, 1};
        const auto& rid = s.rid;
        const int blocks = rid[50] + 1 + (rid[51] != 0 ? 256 : 0);
        // Two chips' registers give chip 1 its 512 blocks on either model; only model 25
        // goes on to chip 2.
        const int last1 = engine->TwoFlashChips() ? 512 : blocks;
        const bool two = engine->TwoFlashChips() && s.model == 25;
        // Chip 1 is done when erased whole or block by block to its last block.
        bool chip1Done = f.chipErases[0] > 0;
        if (!chip1Done && last1 <= 255) {
            chip1Done = true;
            for (int b = 0; b <= last1; ++b)
                chip1Done = chip1Done && f.blockErases[0][static_cast<std::size_t>(b)] > 0;
        }
        const std::size_t chip = (two && chip1Done) ? 1 : 0;
        const int last = chip == 1 ? blocks : last1;
        if (last > 255)
            return {TEraseUnit::Chip, static_cast<int>(chip) + 1, two ? 2 : 1};
        for (int b = 0; b <= last; ++b)
            if (f.blockErases[chip][static_cast<std::size_t>(b)] == 0)
                return {TEraseUnit::Block, b, last};
        return {TEraseUnit::Block, last, last};
    }
    // Once the recorder has taken an erase command its memory is no longer what it was, even
    // when the unit then failed.
    bool SimFlashTouched() const {
        const int m = engine->State().model;
        if (m != 15 && m != 25 && m != 31 && m != 32)
            return false;
        for (const uint8_t cmd : {14, 18, 20, 33, 34})
            if (engine->Occurrences(cmd) > 0)
                return true;
        return false;
    }

    // What the simulated recorder holds, in the start's words.
    QString SimStateLine() const {
        const auto& s = engine->State();
        if (s.runState >= 0)
            return StartStateText(TStartRecorderState::StartUnanswered);
        if (s.rid == oldRid) {
            if (!SimFlashTouched())
                return StartStateText(TStartRecorderState::NotChanged);
            const EraseReached e = SimEraseReached();
            return StartStateText(TStartRecorderState::MemoryErased, e.unit, e.reached, e.last);
        }
        // Written whole, the ID memory holds the new image with its CRC.
        if (WrittenEqual())
            return SimRidCrcHolds() ? StartStateText(TStartRecorderState::SettingsWritten)
                                    : QStringLiteral("new settings with a broken CRC");
        return StartStateText(TStartRecorderState::PartlyWritten);
    }
    bool SimRidCrcHolds() const {
        std::vector<uint8_t> copy = engine->State().rid;
        recsim::StoreRidCrc(copy, engine->State().model, engine->State().firmware);
        return copy == engine->State().rid;
    }
    // The recorder's ID memory holds the image written, over the registers the write sends.
    bool WrittenEqual() const {
        const auto& rid = engine->State().rid;
        auto equal = [&](int from, int to) {
            for (int r = from; r <= to; ++r)
                if (static_cast<std::size_t>(r) >= rid.size() || rid[r] != CurrentRecorder().SettingsImage[r])
                    return false;
            return true;
        };
        // The heart-rate layout's block is two pieces: 16..132 and 201..231.
        const int m = engine->State().model;
        if (m == 26 || m == 29 || (m == 23 && engine->State().firmware >= 7))
            return equal(16, 132) && equal(201, 231);
        const uint16_t n = LoggerTypeTable[Model()].SettingsLength;
        const int first = Model() == PTFumaroNr ? 15 : 16;
        return equal(first, first + n - 1);
    }
    bool HasOkLogLine() const { return ReadFileBytes(SnmsLogFileName()).contains("   OK\r\n"); }
    int Boxes(const QString& caption) const {
        int n = 0;
        const auto calls = presenter->Calls();
        for (std::size_t i = boxesSeen; i < calls.size(); ++i)
            n += calls[i].Caption == caption;
        return n;
    }
    // The lines that ended a step, in order.
    QStringList StepLines() const {
        QStringList got;
        for (const QString& l : nmsWindow.lines)
            if (l.endsWith(QStringLiteral("OK")) || l.endsWith(QStringLiteral("Fault")))
                got << l;
        return got;
    }

    // A failed start as decision 6 wants it: False, its state line last in the window, in the
    // event log and the .MDT, equal to what the simulator holds; no success box, no OK line.
    void ExpectFailedAs(const QString& StateLine) {
        EXPECT_FALSE(params.Result.Ok);
        EXPECT_EQ(params.StateLine.toStdString(), StateLine.toStdString());
        ASSERT_FALSE(nmsWindow.lines.isEmpty());
        EXPECT_EQ(nmsWindow.lines.last(), params.StateLine);
        EXPECT_EQ(params.StateLine.toStdString(), SimStateLine().toStdString())
            << nmsWindow.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Boxes(QStringLiteral("Start New Measurement Sequence")), 0);
        EXPECT_FALSE(HasOkLogLine());
        const QStringList log = EventLogLines();
        EXPECT_TRUE(
            std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.endsWith(StateLine); }));
        EXPECT_TRUE(ReadFileBytes(StartBasePath + ".MDT").contains(StateLine.toLatin1()))
            << ReadFileBytes(StartBasePath + ".MDT").toStdString();
    }

    RecordingNmsWindow nmsWindow;
    TNmsStartParams params;
    std::vector<uint8_t> oldRid;
    std::size_t boxesSeen = 0; // boxes of earlier cases
};
