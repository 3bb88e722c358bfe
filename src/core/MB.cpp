/*
 * Brings wait-window calls from any thread to the registered sink on the GUI thread, and puts
 * together the text of the start notices. The wait-window functions pass through toSink, which
 * calls the sink at once on the GUI thread and otherwise queues the call, so one worker's calls
 * arrive in the order it made them. Line numbers from a worker take a shorter path through two
 * atomics that fold a burst into one queued call. The start notices do not use the sink: they
 * build a list of lines and open the message box directly from the calling thread.
 */
#include "core/MB.h"

#include "core/SequenceServices.h"
#include "core/SequenceDefinitionTexts.h"
#include "core/VornMessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <mutex>

namespace {

std::mutex sinkLock;
std::shared_ptr<IWaitWindowSink> currentSink;

// Returns a copy of the pointer, so the lock is released before the sink is called and the sink
// stays alive until that call ends, even if it is replaced meanwhile. A sink member may therefore
// register or reset the sink without deadlocking on sinkLock.
std::shared_ptr<IWaitWindowSink> sink() {
    std::lock_guard guard(sinkLock);
    return currentSink;
}

// A worker may report a line number for every line it converts. Only the newest number
// matters, so at most one line-number call is queued at a time and it shows the newest.
std::atomic<int> latestLineNumber{0};
// True while a queued showLatestLineNumber call may still take up newer numbers. Example: a worker
// sends 5, ShowLoading, then 6. ShowLoading clears the flag, so 6 queues a second call behind it;
// without that, 6 would only be shown by the call ahead of ShowLoading, and the "0" set there
// would stay.
std::atomic<bool> lineNumberQueued{false};

// Runs fn with the sink on the GUI thread: at once there, queued from any other thread.
// The sink is looked up when the call runs, so a queued call after a reset does nothing.
template <typename Fn> void toSink(Fn fn) {
    // Captures fn by value, because a queued run happens after toSink has returned.
    auto run = [fn] {
        if (const std::shared_ptr<IWaitWindowSink> s = sink())
            fn(*s);
    };
    if (InMainThread()) {
        run();
        return;
    }
    // A line number still queued would run before this call; let the next number queue
    // again so that it lands after it.
    lineNumberQueued.store(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
}

void showLatestLineNumber() {
    // The flag must be cleared before the number is read. In the other order, a number stored
    // between the two steps would find the flag still set, queue nothing and never be shown.
    lineNumberQueued.store(false);
    const int n = latestLineNumber.load();
    if (const std::shared_ptr<IWaitWindowSink> s = sink())
        s->MsgSetLineNumber(QString::number(n));
}

// Pads to at least two digits and never cuts: 5 gives "05", 120 gives "120".
QString twoDigits(uint16_t v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString intervalText(uint16_t h, uint16_t m, uint16_t s) {
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

QStringList noticeHead(const QString& Line1, const QString& Line2, TDateTime StartDate, TDateTime StartTime) {
    const FormatSettings& fs = FormatSettings::System();
    return {Line1, Line2, QStringLiteral("------------------------"),
            QStringLiteral("Start date: ") + FormatDateTime(u"ddddd", StartDate, fs),
            QStringLiteral("Start time: ") + FormatDateTime(u"tt", StartTime, fs)};
}

void showNotice(const QString& Caption, const QStringList& lines) {
    VornMessageBox(lines.join(QLatin1Char('\r')), Caption, MB_ICONINFORMATION | MB_SETFOREGROUND);
}

} // namespace

void SetWaitWindowSink(std::shared_ptr<IWaitWindowSink> s) {
    std::lock_guard guard(sinkLock);
    currentSink = std::move(s);
}

void ResetWaitWindowSink() {
    SetWaitWindowSink(nullptr);
}

// Without an application object there is no event loop to queue to, so every thread counts as the
// main one and the sink is called directly.
bool InMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void ShowConverting(const QString& Msg) {
    toSink([Msg](IWaitWindowSink& s) { s.MsgShowConverting(Msg); });
}

void ShowLoading() {
    toSink([](IWaitWindowSink& s) { s.MsgShowLoading(); });
}

void SetLineNumber(int N) {
    if (InMainThread()) {
        // Stored here too, so that a call still queued by a worker repeats this number instead of
        // putting back an older one.
        latestLineNumber.store(N);
        toSink([N](IWaitWindowSink& s) { s.MsgSetLineNumber(QString::number(N)); });
        return;
    }
    // The store has to come before the exchange: when the flag is already set, the waiting call is
    // relied on to read this number.
    latestLineNumber.store(N);
    if (lineNumberQueued.exchange(true))
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, showLatestLineNumber, Qt::QueuedConnection);
    else
        lineNumberQueued.store(false);
}

void CloseWait() {
    toSink([](IWaitWindowSink& s) { s.MsgClose(); });
}

void SetWaitCancel(std::function<void()> OnCancel) {
    toSink([OnCancel](IWaitWindowSink& s) { s.MsgSetCancel(OnCancel); });
}

void ShowStartNotice(const QString& Caption, const QString& Line1, const QString& Line2, TDateTime StartDate,
                     TDateTime StartTime) {
    showNotice(Caption, noticeHead(Line1, Line2, StartDate, StartTime));
}

void ShowStartNoticeInterval(const QString& Caption, const QString& Line1, const QString& Line2,
                             TDateTime StartDate, TDateTime StartTime, uint16_t Hours, uint16_t Minutes,
                             uint16_t Seconds) {
    QStringList lines = noticeHead(Line1, Line2, StartDate, StartTime);
    lines << QStringLiteral("Meas. interval: ") + intervalText(Hours, Minutes, Seconds);
    showNotice(Caption, lines);
}

void ShowStartNoticeTwoIntervals(const QString& Caption, const QString& Line1, const QString& Line2,
                                 TDateTime StartDate, TDateTime StartTime) {
    const TTwoIntervalDefinitions& defs = SequenceServices().TwoIntervalDefinitions();
    QStringList lines = noticeHead(Line1, Line2, StartDate, StartTime);
    // The definitions count from 0 and the text from 1, so a first entry of 0 h 10 min 0 s with
    // count 6 reads "1. Meas. interval: 00:10:00  Numb.: 6".
    for (int i = 0; i < 2; ++i) {
        const TIntervalDefinition& d = defs.Interval[static_cast<size_t>(i)];
        lines << QString::number(i + 1) + QStringLiteral(". Meas. interval: ") +
                     intervalText(d.Hours, d.Minutes, d.Seconds) + QStringLiteral("  Numb.: ") +
                     QString::number(d.Count);
    }
    showNotice(Caption, lines);
}

void ShowStartNoticeSequence(const QString& Caption, const QString& Line1, const QString& Line2,
                             TDateTime StartDate, TDateTime StartTime) {
    const FormatSettings& fs = FormatSettings::System();
    QString intervals;
    for (uint8_t k = 1; k <= 7; ++k)
        intervals += SequenceIntervalLineText(k); // each ends with its CR
    // The interval lines bring their own CRs, so they share one list element with the closing
    // line; as separate elements, the join would add another CR after each. The extra CR in front
    // of the closing line leaves a blank line above it.
    const QStringList lines{Line1,
                            Line2,
                            QStringLiteral("------------------------"),
                            QStringLiteral("  Start date: ") + FormatDateTime(u"ddddd", StartDate, fs),
                            QStringLiteral("  Start time: ") + FormatDateTime(u"tt", StartTime, fs),
                            QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number"),
                            QString(45, QLatin1Char('-')),
                            intervals + QStringLiteral("\r  Measurement interval sequence: ") + SequenceCodesText()};
    showNotice(Caption, lines);
}
