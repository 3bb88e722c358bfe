#include "operations/EraseFlash.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/RecorderState.h"

namespace {

constexpr uint8_t cmdErasePage = 14;
constexpr uint8_t cmdEraseSector = 18;
constexpr int MaxTries = 5;
// MB_ICONERROR | MB_SETFOREGROUND
constexpr int EraseBoxFlags = 0x10010;

// Both echo checks on for the run; the caller's values come back on every exit.
class EchoChecksOn {
public:
    EchoChecksOn() : check_(DataEchoCheck), readBack_(DataEchoReadBack) {
        DataEchoCheck = true;
        DataEchoReadBack = true;
    }
    ~EchoChecksOn() {
        DataEchoCheck = check_;
        DataEchoReadBack = readBack_;
    }
    EchoChecksOn(const EchoChecksOn&) = delete;
    EchoChecksOn& operator=(const EchoChecksOn&) = delete;

private:
    bool check_;
    bool readBack_;
};

class TChannelSink : public IFlashEraseSink {
public:
    void AddLine(const QString& Text) override { ETMMFWindow().AddLine(Text); }
    void ReplaceLastLine(const QString& Text) override { ETMMFWindow().ReplaceLastLine(Text); }
    void SetStatusBar(const QString& Text, int Panel) override { ETMMFWindow().SetStatusBar(Text, Panel); }
};

struct TPhase {
    QString label; // "Erasing page:\t"
    QString unit;  // "page"
    uint8_t command;
    int code;     // the error report's code
    QString text; // the wrong-data box
    QString caption;
};

// One phase: units from First to Last, each tried up to five times in a row.
bool erasePhase(IFlashEraseSink& Sink, const TPhase& P, uint16_t& Unit, uint16_t First, uint16_t Last,
                bool& Done) {
    Unit = First;
    Sink.AddLine(P.label + QString::number(First));
    int failures = 0;
    while (!Done) {
        Sink.ReplaceLastLine(P.label + QString::number(Unit));
        ClearIoBuffer(1);
        IoBuffer[1] = static_cast<uint8_t>(Unit & 0xFF);
        if (WriteAcked(P.command, 1, 2)) {
            failures = 0;
            if (Unit < Last) {
                ++Unit;
            } else {
                Done = true;
                Sink.ReplaceLastLine(P.label + QString::number(Unit) + QStringLiteral("  Finished OK"));
            }
            continue;
        }
        if (++failures < MaxTries) {
            Delay.Wait(100);
            continue;
        }
        // The fifth failure in a row: the counters still name the failing unit for the report.
        Sink.ReplaceLastLine(P.label + QStringLiteral("Fault"));
        const QString state = QStringLiteral("Erasing stopped at %1 %2 / %3").arg(P.unit).arg(Unit).arg(Last);
        Sink.AddLine(state);
        if (LastComError == rceWrongData) {
            // The recorder answered: it stays connected.
            ShowCommError(state);
            VornMessageBox(P.text, P.caption, EraseBoxFlags);
            SequenceServices().WriteSnmsErrorReport(P.code, state);
            return false;
        }
        SequenceServices().WriteSnmsErrorReport(P.code, state);
        const TRecorderComError code = LastComError;
        if (LoggerPowerCycle[RecorderState::model()]) {
            CloseComPort();
            Sink.SetStatusBar(QString(), 2);
        } else {
            RestorePortPower();
            Sink.SetStatusBar(QStringLiteral("PowOn"), 2);
        }
        LastComError = code;
        ShowCommError(state);
        return false;
    }
    return true;
}

const QString RetryText =
    QStringLiteral("Please retry the \"Recorder\\Start new measurement sequence\" operation");

} // namespace

TStepWindowChannel& ETMMFWindow() {
    static TStepWindowChannel channel;
    return channel;
}

bool EraseFlashPagesAndSectors(IFlashEraseSink& Sink) {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model chosen"));
    Delay.Reset();
    Delay.SetAborted(false);
    const EchoChecksOn echo;
    ISequenceServices& services = SequenceServices();
    services.ResetEraseCounters();
    TEraseCounters& c = services.EraseCounters();

    const TPhase pages{QStringLiteral("Erasing page:\t"),
                       QStringLiteral("page"),
                       cmdErasePage,
                       19,
                       QStringLiteral("Erasing Pages in the recorder failed !\r") + RetryText,
                       QStringLiteral("Page Erase: Replay error")};
    if (!erasePhase(Sink, pages, c.ErasePage, 2, c.EraseLastPage, c.ErasePagesDone))
        return false;
    const TPhase sectors{QStringLiteral("Erasing sector:\t"),
                         QStringLiteral("sector"),
                         cmdEraseSector,
                         20,
                         QStringLiteral("Erasing Sectors in the recorder failed !\r") + RetryText,
                         QStringLiteral("Sector Erase: Replay error")};
    return erasePhase(Sink, sectors, c.EraseSector, 1, c.EraseLastSector, c.EraseSectorsDone);
}

bool EraseFlashThreadProc(IFlashEraseSink& Sink) {
    bool ok = false;
    GuardUnhandled([&] { ok = EraseFlashPagesAndSectors(Sink); },
                   [](const QString& text) {
                       ThreadSafeMessageBox(QStringLiteral("Unhandled error occured"), text,
                                            MB_OK | MB_ICONERROR, true);
                   });
    return ok;
}

bool EraseFlashMemory() {
    TChannelSink sink;
    return ETMMFWindow().Run([&sink] { return EraseFlashThreadProc(sink); });
}
