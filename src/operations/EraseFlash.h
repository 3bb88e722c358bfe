#pragma once
// The flash erase of the production line test: every measurement page of a model-15 recorder
// (pages 2..255) and then every sector (1..15, 1..31 from firmware 14), one byte command each,
// on a worker behind the modal window "Erase Total Flash in Brivo-F ". A unit that fails five
// times in a row ends the erase; a success resets the count. Both echo checks are on for the
// run and given back on every exit. The counters are the sequence services' erase counters,
// which the start's error report reads.
//
// On success the window closes by itself; after a failure it stays open with Close enabled, and
// its last line says where the erase stopped ("Erasing stopped at page n / m", or sector).
#include "operations/StepWindow.h"

#include <QString>

TStepWindowChannel& ETMMFWindow();

// Where the worker reports; the program's is the window channel.
class IFlashEraseSink {
public:
    virtual ~IFlashEraseSink() = default;
    virtual void AddLine(const QString& Text) = 0;
    virtual void ReplaceLastLine(const QString& Text) = 0;
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
};

// GUI thread: starts the worker, shows the window, joins the worker and returns its result.
bool EraseFlashMemory();
// The worker: the erase inside a guard that catches everything thrown (the "Unhandled error
// occured" box, result false). Any thread.
bool EraseFlashThreadProc(IFlashEraseSink& Sink);
// The erase itself; may throw what its sink throws.
bool EraseFlashPagesAndSectors(IFlashEraseSink& Sink);
