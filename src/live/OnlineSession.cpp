/*
 * Takes one online measurement from its files and header through polling to the closing of the
 * files, holding the caller inside Run with a local event loop. The poller's worker does the
 * exchanges; each result comes back through that loop to result(), which lets the run convert and
 * write it and passes the memo line to the view. error_ keeps the first failure's text, so a later
 * one does not replace it.
 */
#include "live/OnlineSession.h"

#include "core/VornMessage.h"

#include <QEventLoop>
#include <utility>

TOnlineSession::TOnlineSession(TOnlineSessionParts Parts, IOnlineWindowView& View)
    : parts_(std::move(Parts)), view_(View), run_(parts_.Setup) {}

TOnlineSession::~TOnlineSession() {
    // The poller's callbacks use this object, so the worker is joined before the members go.
    if (poller_)
        poller_->Stop();
}

bool TOnlineSession::Run() {
    view_.SetColumnLabels(OnlineColumnLabels(parts_.Setup.Routine, parts_.Setup.Units));
    view_.ClearMemo();
    view_.SetRunning(true);
    running_ = true;
    failed_ = false;
    if (!run_.Start(parts_.Names, parts_.HeaderLines)) {
        error_ = run_.ErrorText();
        run_.Finish();
        running_ = false;
        view_.SetRunning(false);
        VornMessageBox(error_, QStringLiteral("Online Measurements"), MB_ICONERROR);
        return false;
    }
    TPoller::TOptions options;
    options.Pacing = TPoller::TPacing::WaitThenPoll;
    options.PeriodMs = parts_.Spec.PeriodMs;
    options.ForceWait = parts_.Spec.ForceWait;
    options.Prologue = parts_.ClearRam;
    QEventLoop loop;
    exitLoop_ = [&loop] { loop.quit(); };
    poller_ = std::make_unique<TPoller>(
        parts_.Exchange, options, [this](const TPollResult& r) { result(r); },
        [this](bool prologueOk) {
            if (!prologueOk) {
                failed_ = true;
                error_ = QStringLiteral("Error clearing RAM in recorder");
                view_.AddMemoLine(error_);
            }
            if (exitLoop_)
                exitLoop_();
        });
    poller_->Start();
    loop.exec();
    // The function refers to the local loop; left set, a later Stop() would call into a loop that
    // no longer exists.
    exitLoop_ = nullptr;
    // Stopped before the files are closed: results still queued are dropped, so none is written
    // after Finish().
    poller_->Stop();
    poller_.reset();
    const bool closed = run_.Finish();
    if (closed == false && error_.isEmpty()) {
        error_ = run_.ErrorText();
        VornMessageBox(error_, QStringLiteral("Online Measurements"), MB_ICONERROR);
    }
    running_ = false;
    view_.SetRunning(false);
    return !failed_ && run_.LastPollGood();
}

void TOnlineSession::result(const TPollResult& R) {
    if (!R.Ok) {
        view_.AddMemoLine(run_.AddFailure());
        return;
    }
    bool ok = true;
    view_.AddMemoLine(run_.AddSample(R.Answer, R.PcTime, ok));
    if (!ok && error_.isEmpty()) {
        // A file that cannot be written ends the run as "Quit" does, saying which and why.
        error_ = run_.ErrorText();
        if (poller_)
            poller_->Quit();
        VornMessageBox(error_, QStringLiteral("Online Measurements"), MB_ICONERROR);
    }
}

void TOnlineSession::Quit() {
    if (poller_)
        poller_->Quit();
}

void TOnlineSession::Stop() {
    if (poller_)
        poller_->Stop();
    if (exitLoop_)
        exitLoop_();
}
