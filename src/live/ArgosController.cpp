/*
 * Runs numbered chip commands on one worker thread and reports to a view. SetCommand and Stop
 * change command_ under lock_ and wake the worker; Run picks the number up, RunCommand calls the
 * matching device operation, and the device calls back into the log and status overrides here. A
 * one-shot command puts command_ back to 0 when done, a repeating one leaves it in place. The view
 * is called without lock_ held, so a SetCommand made from there does not deadlock.
 */
#include "live/ArgosController.h"

#include "link/Com4.h"
#include "link/Delay.h"
#include "platform/AppPaths.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>

#include <array>

const QString TArgosController::DoneLine = QStringLiteral("********Done********");
const QString TArgosController::StarsLine = QStringLiteral("********************");

namespace {

// The index is the command number, so the order must match the cases in RunCommand: entry 12 is
// "Transmit Data To Argos 2", as is case 12.
const std::array<const char*, ArgosCommandCount> captions = {
    "Stop",
    "Tx > Artic Tx",
    "Artic Tx Transmit and Sleep",
    "Test Nr 4",
    "Test Nr 4,5",
    "Test Nr 5",
    "Artic Chip Power Off",
    "PowerOn",
    "Artic program to PtFumaro",
    "Artic Chip Power On",
    "Work Around",
    "Receive Data From Argos",
    "Transmit Data To Argos 2",
    "Transmit Data To Argos 3",
    "Burn ON",
    "Burn OFF",
    "Burn Status",
    "Ansem",
    "ReadTxBuffer",
    "Convert data",
    "Test surface",
    "Calc 2min",
    "Calc light",
    "Calc stat",
    "Artic version",
    "Size of PXY",
    "Argos2TxMode",
    "Argos3TxMode",
    "SWReset",
    "Sleep",
    "ClearArticInterruptLines",
    "ReadRxBuffer",
    "SetTransparentMode",
    "ArgosRxMode",
    "ReadInterruptLines",
    "Set1MesRx",
    "ReadINTReg",
};

bool isCommand(int Command) {
    return Command >= 1 && Command < ArgosCommandCount;
}

} // namespace

QString TArgosController::CommandCaption(int Command) {
    return Command >= 0 && Command < ArgosCommandCount
               ? QString::fromLatin1(captions[static_cast<std::size_t>(Command)])
               : QString();
}

bool TArgosController::CommandRepeats(int Command) {
    return Command == 12 || Command == 13 || Command == 17;
}

// worker_ is the last member, so everything Run uses is constructed before the thread starts.
TArgosController::TArgosController(IArgosControllerView& View)
    : view_(View), device_(*this, *this), worker_([this] { Run(); }) {}

TArgosController::~TArgosController() {
    {
        // terminated_ is set before the wait is cancelled: from then on Run returns before it can
        // reach ClearCancel, which would undo the cancel.
        std::lock_guard lock(lock_);
        terminated_ = true;
        command_ = 0;
        signalled_ = true;
    }
    event_.notify_all();
    device_.CancelWait();
    Delay.Abort(); // a port read in progress returns at once
    if (worker_.joinable())
        worker_.join();
    // Cleared only after the join, so the abort holds for as long as the worker may still read the
    // port.
    Delay.Reset();
    Delay.SetAborted(false);
}

void TArgosController::SetCommand(int NewCommand, int Expected) {
    {
        std::lock_guard lock(lock_);
        // Stop while idle must not wake the worker, or it would log the Done lines again.
        if (NewCommand == 0 && !isCommand(command_))
            return;
        // Protects a newer choice: when command 5 ends, the worker asks for 0 with Expected 5; if
        // 7 was set meanwhile, 5 differs from 7 and 7 stays.
        if (Expected != 0 && Expected != command_)
            return;
        command_ = NewCommand;
        signalled_ = true;
    }
    event_.notify_all();
}

void TArgosController::Stop() {
    // The number goes to 0 before the wait is cancelled; the other way round, the worker could
    // pick up a repeating command again and clear the cancel.
    SetCommand(0, 0);
    device_.CancelWait();
}

void TArgosController::SetReceiveDelay(int Seconds) {
    std::lock_guard lock(lock_);
    receiveDelay_ = Seconds;
}

int TArgosController::Command() const {
    std::lock_guard lock(lock_);
    return command_;
}

void TArgosController::Run() {
    for (;;) {
        int command = 0;
        {
            std::lock_guard lock(lock_);
            if (terminated_)
                return;
            command = command_;
            // A Stop belongs to the command it stopped: one pressed while idle does not cut the
            // next command short. Cleared under the lock, so a Stop for this command still counts.
            if (isCommand(command))
                device_.ClearCancel();
        }
        if (!isCommand(command)) { // anything outside the table is idle too
            log_.Add(StarsLine);
            log_.Add(DoneLine);
            log_.Add(StarsLine);
            view_.BecameIdle();
            std::unique_lock lock(lock_);
            // Looked at again because a command may have arrived while the lines were logged
            // without the lock.
            if (!isCommand(command_)) {
                signalled_ = false; // the worker's own return to idle is no news
                event_.wait(lock, [this] { return signalled_ || terminated_; });
            }
            signalled_ = false;
            continue;
        }
        // An operation ended by an exception may not have closed its log levels, so each run
        // starts at no indentation.
        level_ = 0;
        view_.OperationStarted();
        try {
            RunCommand(command);
        } catch (const TPtFumaroAbort&) {
            // Stop or Close: the operation ended at its wait.
        } catch (const std::exception&) {
            // Anything else ends this command only; the panel goes on.
        }
        Delay.Reset();
        Delay.SetAborted(false);
        // The reset to 0 makes the next pass go idle; a repeating command stays set and runs
        // again.
        if (!CommandRepeats(command))
            SetCommand(0, command);
    }
}

void TArgosController::RunCommand(int Command) {
    TPtFumaroReport& d = device_;
    int delay = 60;
    {
        // A copy taken once per run: a delay set during a run takes effect at the next one, and
        // the operation runs without the lock so that Stop can get in.
        std::lock_guard lock(lock_);
        delay = receiveDelay_;
    }
    std::array<uint8_t, 6> header{};
    switch (Command) {
    case 1:
        d.TxPackageToArticTxBuffer();
        break;
    case 2:
        d.ArticTransmitTxBufferAndSleep();
        break;
    case 3:
        d.RunTest4();
        break;
    case 4:
        d.RunTest45();
        break;
    case 5:
        d.FunctionalTest5();
        break;
    case 6:
        d.ArticChipPowerOff();
        break;
    case 7:
        d.ArticChipPowerOn();
        break;
    case 8:
        d.ProgramArticChip();
        break;
    case 9:
        d.StartArtic();
        break;
    case 10:
        d.WorkAround();
        break;
    case 11:
        d.ReceiveDataFromSatellite(delay);
        break;
    case 12:
        d.TransmitDataToArgos2();
        break;
    case 13:
        d.TransmitDataToArgos3();
        break;
    case 14:
        d.BurnOn();
        break;
    case 15:
        d.BurnOff();
        break;
    case 16:
        d.BurnStatus();
        break;
    case 17:
        d.AnsemMode();
        break;
    case 18:
        d.TxPackageToPC();
        break;
    case 19:
        d.ReadBufferConvertData();
        break;
    case 20:
        d.ReadBufferTestSurface();
        break;
    case 21:
        d.ReadBufferCalc2Min();
        break;
    case 22:
        d.ReadBufferCalcLight();
        break;
    case 23:
        d.ReadBufferCalcStat();
        break;
    case 24:
        d.ReadArticProgramVersion();
        break;
    case 25:
        d.ReadArticProgramHeaderFromLogger(header);
        break;
    case 26:
        d.Argos2TxMode();
        break;
    case 27:
        d.Argos3TxMode();
        break;
    case 28:
        d.SWReset();
        break;
    case 29:
        d.ArticChipIdleMode();
        break;
    case 30:
        d.ClearArticInterruptLines();
        break;
    case 31:
        d.ReadRxBuffer();
        break;
    case 32:
        d.SetTransparentMode();
        break;
    case 33:
        d.Argos3RxMode();
        break;
    case 34:
        d.ReadInterruptLines();
        break;
    case 35:
        d.Set1MesRx();
        break;
    case 36:
        d.ReadINTReg();
        break;
    default:
        break;
    }
}

void TArgosController::AddBufferLine(const QString& Text) {
    const QString path = AppPaths::filePath(QStringLiteral("Test buffer.txt"));
    QFile f;
    QString reason;
    // The file is opened for each line and closed as f goes out of scope; the chain stops at the
    // first failing step.
    const bool written = OpenForWritingInPlace(f, path, QIODevice::WriteOnly | QIODevice::Append, reason, true) &&
                         f.write((Text + QStringLiteral("\r\n")).toLatin1()) >= 0 && f.flush();
    if (!written && !fileErrorShown_) {
        fileErrorShown_ = true;
        view_.FileError(QDir::toNativeSeparators(path), f.errorString());
    }
    view_.BufferLine(Text);
}

void TArgosController::EnterOperation(const QString& Name) {
    // Two spaces per level: an operation called inside another is logged at 2, one inside that at
    // 4.
    log_.Add(QString(2 * level_, QLatin1Char(' ')) + Name);
    ++level_;
    view_.LogChanged();
}

void TArgosController::LeaveOperation(bool Result) {
    // Lowered first, so the result lines up under its operation's name: leaving from level 2
    // prints at 2 spaces. The floor of 0 covers a leave without an enter.
    level_ = std::max(0, level_ - 1);
    log_.Add(QString(2 * level_, QLatin1Char(' ')) +
             (Result ? QStringLiteral("True") : QStringLiteral("False")));
    view_.LogChanged();
}

void TArgosController::UpdateInterruptLines() {
    view_.InterruptLines(device_.InterruptLineSet(0x01), device_.InterruptLineSet(0x02));
}

void TArgosController::UpdateStatusRegister(int Index, bool IsZero) {
    view_.StatusRegister(Index, IsZero);
}

void TArgosController::UpdateIntRegister(int Index, uint8_t Value) {
    view_.IntRegister(Index, Value);
}

void TArgosController::UpdateRxFilterMode(int Index, uint8_t Value) {
    view_.RxFilterMode(Index, Value);
}
