#pragma once
// The "Please Wait !" window calls, usable from any thread, and the start notices.
// The widget side registers a sink at start-up; calls from a worker reach it through
// queued calls, so a worker never touches a widget.
#include "platform/DateTime.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// Implemented by the wait window; every member runs on the GUI thread.
class IWaitWindowSink {
public:
    virtual ~IWaitWindowSink() = default;
    // Hide LoadMes and Line; show ConMes with Msg; show the window.
    virtual void MsgShowConverting(const QString& Msg) = 0;
    // Show LoadMes and Line ("0"); hide ConMes; show the window.
    virtual void MsgShowLoading() = 0;
    // Line caption := Number.
    virtual void MsgSetLineNumber(const QString& Number) = 0;
    // Close the window.
    virtual void MsgClose() = 0;
    // While OnCancel is set the window offers "Cancel", which calls it; empty takes it away.
    virtual void MsgSetCancel(std::function<void()> OnCancel) { (void)OnCancel; }
};

void SetWaitWindowSink(std::shared_ptr<IWaitWindowSink> sink);
void ResetWaitWindowSink();

// The current thread is the program's main (GUI) thread.
bool InMainThread();

void ShowConverting(const QString& Msg);
void ShowLoading();
// From a worker, calls in quick succession are folded: the window ends on the last number.
void SetLineNumber(int N);
void CloseWait();
// Offers "Cancel" in the wait window, calling OnCancel on the GUI thread; empty withdraws it.
void SetWaitCancel(std::function<void()> OnCancel);

// Start notices: an information box (MB_ICONINFORMATION | MB_SETFOREGROUND) whose lines
// are separated by CR. Dates and times use the fixed system format.
void ShowStartNotice(const QString& Caption, const QString& Line1, const QString& Line2, TDateTime StartDate,
                     TDateTime StartTime);
void ShowStartNoticeInterval(const QString& Caption, const QString& Line1, const QString& Line2,
                             TDateTime StartDate, TDateTime StartTime, uint16_t Hours, uint16_t Minutes,
                             uint16_t Seconds);
// The intervals are those of TwoIntervalDefinitions (sequence services).
void ShowStartNoticeTwoIntervals(const QString& Caption, const QString& Line1, const QString& Line2,
                                 TDateTime StartDate, TDateTime StartTime);
// The box of ShowStartNotice with the date and time indented by two blanks, then the seven
// interval types and the interval order of the current sequence definition as they stand now.
void ShowStartNoticeSequence(const QString& Caption, const QString& Line1, const QString& Line2,
                             TDateTime StartDate, TDateTime StartTime);
