// The seven polling routines through Recorder > "&Online Measurements" against the simulated
// recorder after a connect, on virtual time: files, list, numbered backups, the view of the
// file just written, and a run whose every poll goes unanswered.
#include "core/LoggerType.h"
#include "operations/ConnectFixture.h"

#include "LiveTestSupport.h"
#include "app/DataViewOpener.h"
#include "app/ui/OnlineCommands.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "live/OnlineFile.h"
#include "recsim/Calibration.h"
#include "recsim/Live.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct RoutineCase {
    const char* name;
    TLoggerType model;
    uint8_t pollCommand;
    bool besideMid;     // writes the measurement file's ".ONL"; else "0" + the recorder file's name
    int dadLinesPerTwo; // raw lines per two good samples; -1: no ".DAD", 0: an empty one
    bool calibrated;    // the simulator's model-2 calibration: values comparable with what went in
};

const RoutineCase routineCases[] = {
    {"Temp", MoorlinMiniNr, 2, true, -1, false},
    {"Load", static_cast<TLoggerType>(35), 1, true, -1, false},
    {"ThreeD", Moorlin3DNr, 1, true, -1, false},
    {"TempDepth", KvoTiltNr, 2, false, 6, true},
    {"TempLight", KvoBirdNr, 2, true, -1, false},
    {"Ctd", KvoCTDNr, 2, false, 9, true},
    {"MoorlinCtd", static_cast<TLoggerType>(25), 1, false, 0, false},
};

class OnlineRoutineSimTest : public ConnectFixture, public ::testing::WithParamInterface<RoutineCase> {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        SetDataViewOpener([this](std::shared_ptr<TData> Data, bool) { shown.push_back(std::move(Data)); });
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TOnlineWindowBase*>(w))
                w->close();
        QApplication::processEvents();
        ResetDataViewOpener();
        ConversionSettings().OnlineAsBin = false;
        ConnectFixture::TearDown();
    }

    // The case's recorder, on-line after a connect, answering polls with live values.
    void StartOnline(const RoutineCase& c) {
        UseModels({c.model}, c.model);
        recsim::PresetOptions o;
        o.model = c.model;
        o.calibrated = c.calibrated;
        MakeRecorder(c.calibrated ? recsim::Preset::Measuring : recsim::Preset::Idle, o);
        engine->State().live = true;
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[c.model].Baud);
        ASSERT_TRUE(Connect()) << (presenter->CallCount() ? presenter->Calls()[0].Text.toStdString() : "")
                               << window.lines.join(u'|').toStdString();
        ASSERT_TRUE(CurrentRecorder().RecorderOnline);
        presenter = RecordingPresenter::Install();
    }

    QString OnlFile(const RoutineCase& c) const {
        if (c.besideMid) {
            const QString mid = shell.files.MidFileName;
            return mid.left(mid.lastIndexOf(u'.')) + QStringLiteral(".ONL");
        }
        const QFileInfo rid(shell.files.RidFileName);
        return rid.path() + QStringLiteral("/0") + rid.completeBaseName() + QStringLiteral(".ONL");
    }
    static QString Sibling(const QString& File, const QString& Ext) {
        return File.left(File.lastIndexOf(u'.')) + Ext;
    }
    static QString Backup(const QString& File) {
        const QFileInfo f(File);
        return f.path() + QStringLiteral("/1-") + f.fileName();
    }
    static QStringList Lines(const QString& File) {
        return QString::fromLatin1(ReadFileBytes(File)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static QStringList DataLines(const QString& File) {
        QStringList out;
        for (const QString& l : Lines(File))
            if (!l.startsWith(u'#'))
                out << l;
        return out;
    }
    TOnlineWindowBase* Window() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* win = qobject_cast<TOnlineWindowBase*>(w); win && win->isVisible())
                return win;
        return nullptr;
    }

    std::vector<std::shared_ptr<TData>> shown;
};

TEST_P(OnlineRoutineSimTest, PollsWritesKeepsEarlierFilesAndShowsTheFileJustWritten) {
    const RoutineCase& c = GetParam();
    StartOnline(c);
    const QString onl = OnlFile(c);
    const QString dad = Sibling(onl, QStringLiteral(".DAD"));
    const QString staleMid = Sibling(shell.files.MidFileName, QStringLiteral(".ONL"));
    // An earlier run's files; for the routines writing beside the recorder file, also a stale
    // file beside the measurement file, which is not this run's and must not be shown.
    if (!c.besideMid)
        WriteFileBytes(staleMid, QByteArray("stale\r\n"));
    WriteFileBytes(onl, QByteArray("earlier\r\n"));
    if (c.dadLinesPerTwo >= 0)
        WriteFileBytes(dad, QByteArray("7\r\n"));

    quitAfter(4);
    MeasOnlineExecute();

    TOnlineWindowBase* w = Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowModality(), Qt::NonModal);
    EXPECT_TRUE(w->Clbut->isEnabled());
    const QStringList memo = w->M->toPlainText().split(u'\n');
    int good = 0;
    for (const QString& line : memo) {
        ASSERT_FALSE(line.endsWith(QStringLiteral("Com. Fault."))) << line.toStdString();
        ++good;
        EXPECT_TRUE(line.startsWith(QString::number(good))) << line.toStdString();
    }
    ASSERT_GE(good, 4);

    // Data lines numbered 1.. in width 5, one per listed sample, after the routine's header.
    const QStringList lines = Lines(onl);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("#0\tDate-time:\t")));
    const QStringList data = DataLines(onl);
    ASSERT_EQ(data.size(), good);
    for (int i = 0; i < good; ++i)
        EXPECT_TRUE(data[i].startsWith(QStringLiteral("%1\t").arg(i + 1, 5))) << data[i].toStdString();

    EXPECT_EQ(ReadFileBytes(Backup(onl)), QByteArray("earlier\r\n"));
    if (!c.besideMid)
        EXPECT_EQ(ReadFileBytes(staleMid), QByteArray("stale\r\n")) << "another run's file is not touched";
    if (c.dadLinesPerTwo >= 0) {
        EXPECT_EQ(ReadFileBytes(Backup(dad)), QByteArray("7\r\n"));
        // Two-channel samples three lines each; the CTD's nine after every second one.
        EXPECT_EQ(Lines(dad).size(), c.dadLinesPerTwo == 9 ? 9 * (good / 2) : c.dadLinesPerTwo / 2 * good);
    } else {
        EXPECT_FALSE(QFileInfo::exists(dad));
    }

    // The chart gets the rows just written, whatever file the measurement file names.
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0]->RowCount(), good);
    for (int i = 0; i < good; ++i)
        EXPECT_EQ(shown[0]->GetMeasNr(i), static_cast<uint32_t>(i + 1));

    if (c.calibrated && !ConversionSettings().OnlineAsBin) {
        // Each value lies within what the simulator measured during the second its line names
        // (the file keeps whole seconds), widened by a code step and the file's rounding.
        const recsim::Calibration& cal = recsim::BrivoCalibration();
        const std::vector<double>& temps = shown[0]->GetChannelValues(0);
        const std::vector<double>& press = shown[0]->GetChannelValues(1);
        for (int i = 0; i < good; ++i) {
            const double ms = (shown[0]->GetTimes()[i] - VirtualClock::BaseDate()) * 86400000.0;
            double tLo = 1e9, tHi = -1e9, pLo = 1e9, pHi = -1e9;
            for (int k = -500; k <= 1000; k += 10) {
                const recsim::PhysicalValue v = recsim::LiveValueAt(static_cast<int64_t>(std::llround(ms)) + k);
                tLo = std::min(tLo, double(v.celsius));
                tHi = std::max(tHi, double(v.celsius));
                pLo = std::min(pLo, double(*v.bar));
                pHi = std::max(pHi, double(*v.bar));
            }
            const double tTol = double(cal.TemperatureHalfStep(tLo)) + 0.006;
            const double pTol = double(cal.PressureHalfStep(pLo, tLo)) + 0.006;
            EXPECT_GE(temps[i], tLo - tTol) << i;
            EXPECT_LE(temps[i], tHi + tTol) << i;
            EXPECT_GE(press[i], pLo - pTol) << i;
            EXPECT_LE(press[i], pHi + pTol) << i;
        }
    }

    // The caller: the menu back, the recorder's settings file written, the port still open.
    EXPECT_EQ(shell.recorderMenuStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(shell.writeRecorderIniCalls, 1);
    EXPECT_FALSE(Form2.CommBusy);
    EXPECT_NE(Form2.ComPort(), nullptr);
}

TEST_P(OnlineRoutineSimTest, QuitBeforeTheFirstAnswerKeepsTheHeaderOnlyAndGoesOffLine) {
    const RoutineCase& c = GetParam();
    StartOnline(c);
    recsim::Fault silence;
    silence.kind = recsim::FaultKind::Silence;
    silence.command = c.pollCommand;
    silence.occurrence = 0; // every poll
    engine->AddFault(silence);
    quitAfter(0);
    MeasOnlineExecute();

    const QString onl = OnlFile(c);
    const QStringList lines = Lines(onl);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("#30\tTrend Type Number:\t"))) << lines.last().toStdString();
    EXPECT_TRUE(DataLines(onl).isEmpty());
    TOnlineWindowBase* w = Window();
    ASSERT_TRUE(w);
    // Only failures listed, if the running cycle polled at all.
    const QStringList memo = w->M->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (int i = 0; i < memo.size(); ++i)
        EXPECT_EQ(memo[i], QStringLiteral("%1\tCom. Fault.").arg(i + 1));

    // False: nothing shown, the port closed with the communication box, the recorder off-line.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Form2.ComPort(), nullptr);
    ASSERT_GE(presenter->CallCount(), 1u);
    EXPECT_EQ(presenter->Calls().back().Caption, QStringLiteral("Communication Fault!"));
    EXPECT_GE(shell.offlineCalls, 1);
    EXPECT_EQ(shell.recorderMenuStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(shell.writeRecorderIniCalls, 1);
    EXPECT_FALSE(Form2.CommBusy);
}

INSTANTIATE_TEST_SUITE_P(Routines, OnlineRoutineSimTest, ::testing::ValuesIn(routineCases),
                         [](const ::testing::TestParamInfo<RoutineCase>& i) { return std::string(i.param.name); });

} // namespace
