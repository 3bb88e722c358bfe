/*
 * Starts an online measurement, docks its controls in a chart window and ends it once. Create sets
 * the recorder up on a worker thread, opens the tables and starts a poller; a good answer goes to
 * the core, which fills the tables, and the chart redraws from them where the kind asks for it.
 * "Exit" and the chart's close both reach EndOnline, while a plain deletion goes through the
 * destructor; ended_ keeps the two paths from saving twice. The list of live frames lets the
 * program's close end those still running.
 */
#include "live/ui/OnlVrisk2Frame.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/Formatting.h"
#include "core/ShellWindow.h"
#include "core/UnitSettings.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "live/OnlineMeasurement.h"
#include "live/ui/OnlineWindow.h"
#include "operations/WorkerWindow.h"
#include "views/ui/DataChart.h"

#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <thread>

namespace {

// Kept in a function static, so it is built on first use, whatever order the globals of other
// files start in.
std::function<TDataChart*(std::shared_ptr<TData>)>& chartHost() {
    static std::function<TDataChart*(std::shared_ptr<TData>)> host;
    return host;
}

const QString caption = QStringLiteral("Online Measurements");

std::vector<TOnlVrisk2Frame*>& liveFrames() {
    static std::vector<TOnlVrisk2Frame*> frames;
    return frames;
}

// Runs f on a worker while the event loop turns; its result.
bool onWorker(std::function<bool()> f) {
    bool result = false;
    bool done = false;
    QEventLoop loop;
    std::thread worker([&] {
        const bool r = f();
        // r goes along as a copy because the worker's own local may be gone by the time this runs;
        // result, done and loop outlive it, as the caller is still waiting.
        OnGuiThread([&, r] {
            result = r;
            done = true;
            loop.quit();
        });
    });
    // quit() has no effect on a loop that is not running, so a result already delivered must skip
    // exec(), or the wait would not end.
    if (!done)
        loop.exec();
    // Needed before the return: the worker's code refers to the locals above, and destroying a
    // std::thread that was not joined terminates the program.
    worker.join();
    return result;
}

} // namespace

void SetOnlineChartHost(std::function<TDataChart*(std::shared_ptr<TData>)> Host) {
    chartHost() = std::move(Host);
}

void ResetOnlineChartHost() {
    chartHost() = nullptr;
}

TDataChart* ShowOnlineChart(std::shared_ptr<TData> Data) {
    return chartHost() ? chartHost()(std::move(Data)) : ShowDataChart(nullptr, std::move(Data), false);
}

void EndOnlineFrames() {
    // A copy, because a frame's destructor erases it from the live list, which would upset a loop
    // over the list itself.
    const std::vector<TOnlVrisk2Frame*> frames = liveFrames();
    for (TOnlVrisk2Frame* f : frames)
        f->EndOnline();
}

TOnlVrisk2Frame* TOnlVrisk2Frame::Create(TOnlineFrameKind Kind, bool ShowFirst, TFrameExchanges Exchanges) {
    if (!CurrentLogger)
        return nullptr;
    const TOnlineFrameSpec spec = OnlineFrameSpec(Kind);
    const int model = static_cast<int>(CurrentLogger->GetLoggerType());
    // Each kind of frame asks under the TempDepth routine; the answer matters only if the model's
    // RAM is cleared below.
    const bool unacked =
        OnlineRamClearUnacked(TOnlineRoutine::TempDepth, model, static_cast<int>(CurrentLogger->SerialNumber),
                              CurrentLogger->Firmware);

    // The recorder first: nothing on disk changes when it cannot be set up.
    QString failure;
    // Capturing by reference is sound here because onWorker does not return before this code has
    // finished.
    const bool ready = onWorker([&] {
        if (spec.Activation) {
            bool active = false;
            std::vector<uint8_t> a;
            // Up to three tries, ending at the first one acknowledged. With replies no, yes the
            // loop stops after two; with three failures nothing further is sent.
            for (int i = 0; i < 3 && !active; ++i)
                active = Exchanges.ReadAcked(spec.Activation, 1, a);
            if (!active) {
                failure = QStringLiteral("Could not activate recorder");
                return false;
            }
        }
        // Runs only after the activation succeeded, and a failed clear returns before any start
        // command goes out.
        if (OnlineFrameClearsRam(model) && !Exchanges.ClearRam(unacked)) {
            failure = QStringLiteral("Could not setup logger");
            return false;
        }
        std::vector<uint8_t> ignored;
        // The answers and results of the start commands are dropped, so a missing answer to one of
        // them does not stop the frame.
        for (uint8_t c : spec.StartCommands)
            Exchanges.ReadAcked(c, 1, ignored);
        return true;
    });
    if (!ready) {
        VornMessageBox(failure, caption, MB_ICONERROR);
        return nullptr;
    }

    const QString base = OnlineFrameFileBase(CurrentFiles().MainFormFiles().RidFileName);
    auto raw = std::make_shared<TData>();
    auto conv = std::make_shared<TData>();
    // Extension 1 names the raw table and 2 the converted one; a fourth entry, where the kind has
    // one, names a log.
    raw->InitFromRecorderIni(*CurrentLogger, spec.Extensions[1], base);
    conv->InitFromRecorderIni(*CurrentLogger, spec.Extensions[2], base);
    QString log;
    if (spec.Extensions.size() > 3) {
        const QString mid = CurrentFiles().MidFileName();
        // Swaps the measurement file's extension: "a.mid" with a fourth extension "xyz" gives
        // "a.xyz". A name without a dot is kept whole, since left(-1) returns the full string.
        // With no measurement file the log name stays empty.
        if (!mid.isEmpty())
            log = mid.left(mid.lastIndexOf(u'.')) + u'.' + spec.Extensions[3];
    }
    auto core = std::make_unique<TOnlineFrameCore>(Kind, raw, conv, base, log);
    // An empty base is tested first, so Begin is not reached without a recorder file to name the
    // tables after.
    if (base.isEmpty() || !core->Begin()) {
        VornMessageBox(base.isEmpty() ? QStringLiteral("No recorder file: connect the recorder first")
                                      : core->ErrorText(),
                       caption, MB_ICONERROR);
        return nullptr;
    }

    SetLastOnlineFileName(conv->FileName);
    auto* frame = new TOnlVrisk2Frame(Kind, std::move(core), std::move(Exchanges));
    const std::shared_ptr<TData> shown = ShowFirst ? raw : conv;
    TDataChart* chart = ShowOnlineChart(shown);
    frame->chart_ = chart;
    chart->DockFrame(frame);
    chart->installEventFilter(frame);
    // Polling starts last, once the chart is set and watched, so the first sample can be drawn and
    // a close can already end the run.
    frame->poller_->Start();
    return frame;
}

TOnlVrisk2Frame::TOnlVrisk2Frame(TOnlineFrameKind Kind, std::unique_ptr<TOnlineFrameCore> Core,
                                 TFrameExchanges Exchanges)
    : kind_(Kind), spec_(OnlineFrameSpec(Kind)), core_(std::move(Core)), exchanges_(std::move(Exchanges)) {
    setObjectName(QStringLiteral("OnlVrisk2Frame"));
    liveFrames().push_back(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Online Measurement"), this);
    auto* row = new QHBoxLayout(box);
    Clbut = new QPushButton(QStringLiteral("Exit"), box);
    Clbut->setObjectName(QStringLiteral("Clbut"));
    Button1 = new QPushButton(QStringLiteral("Pause"), box);
    Button1->setObjectName(QStringLiteral("Button1"));
    row->addWidget(Clbut);
    row->addWidget(Button1);
    row->addStretch();
    outer->addWidget(box);
    connect(Clbut, &QPushButton::clicked, this, &TOnlVrisk2Frame::ClbutClick);
    connect(Button1, &QPushButton::clicked, this, &TOnlVrisk2Frame::Button1Click);

    // The calibration and switches of a retrieval, taken once.
    LoadOnlinePassCalibration(conversion_.State);
    conversion_.Pressure = {PressUnitSetting.Unit, ConversionSettings().UseSeawaterDensity,
                            ConversionSettings().ZeroNegativePressure};
    conversion_.TempUnit = TempUnitSetting.Unit;
    conversion_.TempOffsetOn = ConversionSettings().TempOffset.AtRetrieve;
    conversion_.PressOffsetOn = ConversionSettings().PressOffset.AtRetrieve;
    conversion_.TiOffsetOn = ConversionSettings().TiOffset.AtRetrieve;
    conversion_.TempLinearOn = ConversionSettings().TempLinearEstimation.AtRetrieve;
    conversion_.TiLinearOn = ConversionSettings().TiLinearEstimation.AtRetrieve;
    conversion_.UseFreeze = ConversionSettings().FreezeDef.UseFreeze;
    conversion_.Begin();

    // Copies for the exchange below, which then owns all it uses and never reaches into the frame
    // while polling.
    const uint8_t command = spec_.Command;
    const uint32_t count = spec_.AnswerBytes;
    TFrameExchanges ex = exchanges_;
    TPoller::TOptions options;
    options.Pacing = TPoller::TPacing::TicksFromStart;
    options.PeriodMs = 1000;
    options.ForceWait = true;
    poller_ = std::make_unique<TPoller>(
        [ex, command, count](std::vector<uint8_t>& a) {
            // A zero command marks a recorder that streams by itself: the answer is read with
            // ReadStream, which is given no command to send.
            return command ? ex.ReadAcked(command, count, a) : ex.ReadStream(count, a);
        },
        options, [this](const TPollResult& r) { result(r); });
}

TOnlVrisk2Frame::~TOnlVrisk2Frame() {
    // Out of the list first, so EndOnlineFrames cannot meet a frame that is being destroyed.
    std::erase(liveFrames(), this);
    chart_ = nullptr; // the window may be going: not touched any more
    if (ended_)
        return;
    const QString error = finish();
    if (!error.isEmpty())
        EventLog::Write(caption + QStringLiteral(": ") + error);
    Form2.CommBusy = false;
}

bool TOnlVrisk2Frame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == chart_ && Event->type() == QEvent::Close)
        EndOnline();
    // The base does not swallow the event, so after the save the chart still gets its close.
    return QFrame::eventFilter(Watched, Event);
}

bool TOnlVrisk2Frame::Paused() const {
    return poller_ && poller_->Paused();
}

void TOnlVrisk2Frame::result(const TPollResult& R) {
    // An answer that arrives after the end must not be added to tables already saved.
    if (ended_)
        return;
    // A failed poll adds no row, yet the chart below is still refreshed for the kinds that want
    // it.
    if (R.Ok)
        core_->AddAnswer(R.Answer, R.PcTime, conversion_);
    if (spec_.RefreshChart && chart_)
        chart_->RefreshFromData();
}

void TOnlVrisk2Frame::Button1Click() {
    if (poller_->Paused()) {
        poller_->Continue();
        Button1->setText(QStringLiteral("Pause"));
    } else {
        poller_->Pause();
        Button1->setText(QStringLiteral("Continue"));
    }
}

void TOnlVrisk2Frame::ClbutClick() {
    EndOnline();
    hide();
    // Deferred, because this runs inside the click of a button the frame owns; a direct delete
    // would destroy the button while its signal is still being handled.
    deleteLater();
}

QString TOnlVrisk2Frame::finish() {
    // Set before anything else: a box shown by EndOnline turns the event loop, and a late answer
    // or a second close must then find the run ended.
    ended_ = true;
    if (poller_)
        poller_->Stop();
    // Comes after the poller's stop, so that the end byte is not followed by another poll.
    if (!spec_.Command) // the recorder's stream ends at a zero byte
        exchanges_.SendByte(0x00);
    const TDataFileFormat& f = DataFileFormat();
    return core_->End(QString(f.FieldSeparator), f.Settings) ? QString() : core_->ErrorText();
}

void TOnlVrisk2Frame::EndOnline() {
    if (ended_)
        return;
    const QString error = finish();
    if (!error.isEmpty())
        VornMessageBox(error, caption, MB_ICONERROR);
    Form2.CommBusy = false;
    ShellWindow().EnableRecorderMenu(true);
}
