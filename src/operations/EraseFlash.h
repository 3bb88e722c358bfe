#pragma once
// The flash erase of the production line test: every measurement page of a model-15 recorder
// (pages 2..255) and then every sector (1..15, 1..31 from firmware 14), one byte command each,
// on a worker behind the modal window "Erase Total Flash in Brivo-F ". A unit that fails five
// times in a row (100 ms apart) ends the erase; a success resets the count. Both echo checks
// are on for the run and given back on every exit. The counters are the sequence services' erase counters,
// which the start's error report reads.
//
// On success the window closes by itself; after a failure it stays open with Close enabled, and
// its last line says where the erase stopped ("Erasing stopped at page n / m", or sector).
//
// The page and sector erase itself (ErasePagesThenSectors) is shared with the start's erase
// (sequence/MemoryErase); the two differ only in their retry rule and in what a fault does.
#include "core/SequenceServices.h"
#include "operations/StepWindow.h"

#include <QString>
#include <cstdint>
#include <optional>

TStepWindowChannel& ETMMFWindow();

// The progress lines of an erase.
class IEraseLines {
public:
    virtual ~IEraseLines() = default;
    virtual void AddLine(const QString& Text) = 0;
    virtual void ReplaceLastLine(const QString& Text) = 0;
};

// How a page or sector that fails is tried again. A success gives the next unit all its
// retries again, so scattered failures do not add up.
struct TUnitRetryRule {
    uint8_t Retries = 0;       // further tries after failures in a row; one more failure is the fault
    uint32_t WaitBeforeMs = 0; // before every command
    uint32_t WaitAfterFailureMs = 0;
    bool ShowRetries = false; // a retry shows "Retry --> n" and starts the phase's line anew
};
// The production line test: five tries in a row, 100 ms apart, the line showing the unit.
inline constexpr TUnitRetryRule ServiceEraseRetries{4, 0, 100, false};
// The start: six tries, 100 ms before every command and a second after a failure, each shown.
inline constexpr TUnitRetryRule StartEraseRetries{5, 100, 1000, true};

enum class TEraseUnitKind { Page, Sector };

// Model 15: pages FirstPage..EraseLastPage (command 14), then sectors FirstSector..
// EraseLastSector (command 18), one data byte each in write mode 2, skipping a phase already
// done; the counters follow the unit being erased. Nothing when both phases are done; else the
// phase that failed, its line turned into "Erasing page:\tFault" (or sector), the counters
// still naming the failing unit and LastComError saying why (rceCancelled after a Cancel,
// which sends nothing more and is never retried). The caller sets the echo options.
std::optional<TEraseUnitKind> ErasePagesThenSectors(IEraseLines& Lines, const TUnitRetryRule& Rule,
                                                    TEraseCounters& Counters, uint16_t FirstPage,
                                                    uint16_t FirstSector);

// Where the worker reports; the program's is the window channel.
class IFlashEraseSink : public IEraseLines {
public:
    virtual void SetStatusBar(const QString& Text, int Panel) = 0;
};

// GUI thread: starts the worker, shows the window, joins the worker and returns its result.
bool EraseFlashMemory();
// The worker: the erase inside a guard that catches everything thrown (the "Unhandled error
// occured" box, result false). Any thread.
bool EraseFlashThreadProc(IFlashEraseSink& Sink);
// The erase itself; may throw what its sink throws.
bool EraseFlashPagesAndSectors(IFlashEraseSink& Sink);
