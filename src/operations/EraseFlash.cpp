/*
 * Erases the recorder's flash unit by unit, first the pages and then the sectors, with retries for
 * each unit. EraseFlashMemory runs the job behind the window, EraseFlashThreadProc catches what it
 * throws, and EraseFlashPagesAndSectors prepares the run and reports a fault.
 * ErasePagesThenSectors does the erasing for any line sink and retry rule. Progress lives in the
 * shared erase counters: their done flags decide which phase runs, and after a failure they still
 * name the unit that stopped it.
 */
#include "operations/EraseFlash.h"

#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/RecorderState.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace {

const QString RetryText =
    QStringLiteral("Please retry the \"Recorder\\Start new measurement sequence\" operation");

// MB_ICONERROR | MB_SETFOREGROUND
constexpr int EraseBoxFlags = 0x10010;

// Both echo checks on for the run; the caller's values come back on every exit.
class EchoChecksOn {
public:
    // The initialiser list saves the caller's values before the body overwrites them.
    EchoChecksOn() : check_(DataEchoCheck), readBack_(DataEchoReadBack) {
        DataEchoCheck = true;
        DataEchoReadBack = true;
    }
    ~EchoChecksOn() {
        DataEchoCheck = check_;
        DataEchoReadBack = readBack_;
    }
    // Not copyable, as a copy's destructor would put the old values back while the run still needs
    // the checks.
    EchoChecksOn(const EchoChecksOn&) = delete;
    EchoChecksOn& operator=(const EchoChecksOn&) = delete;

private:
    bool check_;
    bool readBack_;
};

// Forwards the erase's output to the window channel, so the erase itself knows only the sink
// interface.
class TChannelSink : public IFlashEraseSink {
public:
    void AddLine(const QString& Text) override { ETMMFWindow().AddLine(Text); }
    void ReplaceLastLine(const QString& Text) override { ETMMFWindow().ReplaceLastLine(Text); }
    void SetStatusBar(const QString& Text, int Panel) override { ETMMFWindow().SetStatusBar(Text, Panel); }
};

struct TPhaseTexts {
    QString label; // "Erasing page:\t"
    QString retry; // "Retry --> "
    uint8_t command;
};

const TPhaseTexts PageTexts{QStringLiteral("Erasing page:\t"), QStringLiteral("Retry --> "), 14};
const TPhaseTexts SectorTexts{QStringLiteral("Erasing sector:\t"), QStringLiteral("Retry-> "), 18};

// One phase: units from Unit to Last. False on the fault of a unit, which Unit then names.
bool erasePhase(IEraseLines& Lines, const TUnitRetryRule& Rule, const TPhaseTexts& P, uint16_t First,
                uint16_t& Unit, uint16_t Last, bool& Done) {
    // Gives the phase a line of its own; the ReplaceLastLine calls in the loop would otherwise
    // overwrite the text before it.
    Lines.AddLine(P.label + QString::number(First));
    // Counts failures in a row for the current unit; a success sets it back, so each unit gets the
    // full number of retries.
    int failures = 0;
    while (!Done) {
        if (Rule.WaitBeforeMs > 0)
            Delay.Wait(Rule.WaitBeforeMs);
        Lines.ReplaceLastLine(P.label + QString::number(Unit));
        bool ok = false;
        // An abort seen here sends no command. It is recorded as rceCancelled, which ends the
        // phase below without a retry.
        if (Delay.Aborted()) {
            Form2.LastComError = rceCancelled;
        } else {
            ClearIoBuffer(1);
            Form2.IoBuffer[1] = static_cast<uint8_t>(Unit & 0xFF);
            ok = WriteAcked(P.command, 1, 2);
            // A write that fails during an abort counts as cancelled. One that succeeds still
            // counts as erased, and the abort is noticed before the next unit.
            if (!ok && Delay.Aborted())
                Form2.LastComError = rceCancelled;
        }
        if (ok) {
            failures = 0;
            // Unit stops at Last and never passes it, so after the phase the counter names the
            // last unit erased.
            if (Unit < Last) {
                ++Unit;
            } else {
                Done = true;
                Lines.ReplaceLastLine(P.label + QString::number(Unit) + QStringLiteral("  Finished OK"));
            }
            continue;
        }
        ++failures;
        // Retries counts the attempts after the first: with 3, the fourth failure in a row is the
        // fault, and the lines before it show 3, 2 and 1 retries left.
        if (failures > Rule.Retries || Form2.LastComError == rceCancelled) {
            Lines.ReplaceLastLine(P.label + QStringLiteral("Fault"));
            return false;
        }
        if (Rule.ShowRetries)
            Lines.ReplaceLastLine(P.label + QString::number(Unit) + QLatin1Char('\t') + P.retry +
                                  QString::number(Rule.Retries - failures + 1));
        Delay.Wait(Rule.WaitAfterFailureMs);
        // Starts a new line so that the retry text stays visible; the next pass replaces First in
        // it with the current unit.
        if (Rule.ShowRetries)
            Lines.AddLine(P.label + QString::number(First));
    }
    return true;
}

struct TPhase {
    QString unit; // "page"
    int code;     // the error report's code
    QString text; // the wrong-data box
    QString caption;
};

// The fault of a unit: the counters still name it for the report.
bool serviceFault(IFlashEraseSink& Sink, const TPhase& P, uint16_t Unit, uint16_t Last) {
    const QString state = QStringLiteral("Erasing stopped at %1 %2 / %3").arg(P.unit).arg(Unit).arg(Last);
    Sink.AddLine(state);
    // Here the box comes before the report and the port is left alone. The other faults write the
    // report first and then close or repower the port.
    if (Form2.LastComError == rceWrongData) {
        // The recorder answered: it stays connected.
        ShowCommError(state);
        VornMessageBox(P.text, P.caption, EraseBoxFlags);
        SequenceServices().WriteSnmsErrorReport(P.code, state);
        return false;
    }
    SequenceServices().WriteSnmsErrorReport(P.code, state);
    // The port calls below may change LastComError, so the code is saved and put back before
    // ShowCommError.
    const TRecorderComError code = Form2.LastComError;
    if (LoggerPowerCycle[RecorderState::model()]) {
        CloseComPort();
        Sink.SetStatusBar(QString(), 2);
    } else {
        RestorePortPower();
        Sink.SetStatusBar(QStringLiteral("PowOn"), 2);
    }
    Form2.LastComError = code;
    ShowCommError(state);
    return false;
}

} // namespace

TStepWindowChannel& ETMMFWindow() {
    static TStepWindowChannel channel;
    return channel;
}

std::optional<TEraseUnitKind> ErasePagesThenSectors(IEraseLines& Lines, const TUnitRetryRule& Rule,
                                                    TEraseCounters& Counters, uint16_t FirstPage,
                                                    uint16_t FirstSector) {
    TEraseCounters& c = Counters;
    // A phase already marked done is skipped. One that is not starts again from its first unit,
    // even if the counter had got further.
    if (!c.ErasePagesDone) {
        c.ErasePage = FirstPage;
        // The counter itself is passed as Unit, so it follows the progress and still holds the
        // failed page when this returns.
        if (!erasePhase(Lines, Rule, PageTexts, FirstPage, c.ErasePage, c.EraseLastPage, c.ErasePagesDone))
            return TEraseUnitKind::Page;
    }
    if (!c.EraseSectorsDone) {
        c.EraseSector = FirstSector;
        if (!erasePhase(Lines, Rule, SectorTexts, FirstSector, c.EraseSector, c.EraseLastSector,
                        c.EraseSectorsDone))
            return TEraseUnitKind::Sector;
    }
    return std::nullopt;
}

bool EraseFlashPagesAndSectors(IFlashEraseSink& Sink) {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    Delay.Reset();
    Delay.SetAborted(false);
    // A named object, so that the checks stay on until the function is left, fault reporting and
    // exceptions included.
    const EchoChecksOn echo;
    ISequenceServices& services = SequenceServices();
    // Has to come before the erase: a done flag left from an earlier run would skip its phase.
    services.ResetEraseCounters();
    TEraseCounters& c = services.EraseCounters();

    // Pages start at 2 and sectors at 1; the last units come from the counters. An empty result
    // means that both phases finished.
    const std::optional<TEraseUnitKind> failed = ErasePagesThenSectors(Sink, ServiceEraseRetries, c, 2, 1);
    if (failed == TEraseUnitKind::Page)
        return serviceFault(Sink,
                            TPhase{QStringLiteral("page"), 19,
                                   QStringLiteral("Erasing Pages in the recorder failed !\r") + RetryText,
                                   QStringLiteral("Page Erase: Replay error")},
                            c.ErasePage, c.EraseLastPage);
    if (failed == TEraseUnitKind::Sector)
        return serviceFault(Sink,
                            TPhase{QStringLiteral("sector"), 20,
                                   QStringLiteral("Erasing Sectors in the recorder failed !\r") + RetryText,
                                   QStringLiteral("Sector Erase: Replay error")},
                            c.EraseSector, c.EraseLastSector);
    return true;
}

bool EraseFlashThreadProc(IFlashEraseSink& Sink) {
    bool ok = false;
    // When the body throws, ok is still false, so the caller sees a failed erase after the box
    // with the error text.
    GuardUnhandled([&] { ok = EraseFlashPagesAndSectors(Sink); },
                   [](const QString& text) {
                       ThreadSafeMessageBox(QStringLiteral("Unhandled error occured"), text,
                                            MB_OK | MB_ICONERROR, true);
                   });
    return ok;
}

bool EraseFlashMemory() {
    TChannelSink sink;
    // The sink is a local captured by reference, so Run must not return before the worker has
    // finished with it.
    return ETMMFWindow().Run([&sink] { return EraseFlashThreadProc(sink); });
}
