/*
 * Carries out the start of a new measurement sequence: ID and clock tests, erase, settings write,
 * read-back and start command, then the start files. StartNewMeasurementSequence runs
 * StartNmsThreadProc behind the window; this calls RunStartSequence, which drives one StartRun and
 * turns an exception into a failed result. A step returns false to end the run, while p_.State
 * keeps how far the recorder was changed, for the closing state line. The steps share the global
 * settings image and IO buffer, so order counts: the CRC follows the last image change, and the
 * write follows the CRC. Window calls pass through TNMS_GuiUpdate to the GUI thread.
 */
#include "sequence/NMS.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerGroup.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderState.h"
#include "recorder/RegisterDumps.h"
#include "operations/SettingsTools.h"
#include "operations/WorkerWindow.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "sequence/EstimateReport.h"
#include "sequence/FumaroProgram.h"
#include "sequence/MemoryErase.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartImage.h"
#include "sequence/StartReports.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <span>

namespace {

THeadlessWindow<INMSWindow> headlessWindow;
TWindowSlot<INMSWindow> windowSlot(headlessWindow);

INMSWindow& currentWindow() {
    return windowSlot.Current();
}

using RecorderState::firmware;
using RecorderState::isModel;
using RecorderState::model;
using RecorderState::modelNr;

const QString Caption = QStringLiteral("Start New Measurement Sequence");
const QString TryAgain = QStringLiteral("Please try the \"Start new measurement sequence\" operation again");
const QString InvalidStartText =
    QStringLiteral("Start time is invalid!\rPlease set the start time again, to at least 3min future time");

// The longest single wait of the synchronised start: a Cancel is seen at least this often.
constexpr uint32_t SyncSliceMs = 50;

void addLine(const QString& t) {
    TNMS_GuiUpdate::AddLine(t);
}
void replaceLast(const QString& t) {
    TNMS_GuiUpdate::ReplaceLastLine(t);
}
// Rewrites the last progress line, so the caller must have added a line for the same text first
// and nothing may add another in between. The text gets two dots appended: one ending in a dot,
// such as "Initiating new meas. seq.", would show three. twoTabs lines up the result after short
// texts.
void step(const QString& text, bool ok, bool twoTabs = false) {
    replaceLast(text + (twoTabs ? QStringLiteral("..\t\t") : QStringLiteral("..\t")) +
                (ok ? QStringLiteral("OK") : QStringLiteral("Fault")));
}

// Model number 0 alone is not enough: the recorder must also use the legacy protocol. Where this
// is true, the steps below use the unacknowledged read and status commands and write the whole RID
// instead of the writable settings.
bool legacyModel0() {
    return modelNr() == 0 && CurrentRecorder().LegacyProtocol;
}

// One run of the procedure: what the link confirmed so far decides the state line.
class StartRun final : public IEraseSink {
public:
    explicit StartRun(TNmsStartParams& P) : p_(P) {}

    bool Run();

    // IEraseSink: the erase's lines and reports go where the start's do.
    void AddLine(const QString& Text) override { addLine(Text); }
    void ReplaceLastLine(const QString& Text) override { replaceLast(Text); }
    void WriteSnmsErrorReport(int Code) override { report(Code); }

    // Only the erased state needs the unit counts, which noteEraseUnits must have stored before.
    // They are kept in this object because the eraser is gone by the time the closing line is
    // made.
    QString StateLine() const {
        if (p_.State == TStartRecorderState::MemoryErased)
            return StartStateText(p_.State, eraseUnit_, eraseReached_, eraseLast_);
        return StartStateText(p_.State);
    }

private:
    // Codes 21 and 23 carry block numbers, taken from chip index 0 and 1 of the running eraser;
    // any other code, or a report outside the erase, passes 0 and 0. The :: prefix calls the
    // global function, as the member of the same name would lead back here without end.
    void report(int Code) {
        // An erase reports while it runs: its line names the unit reached by then.
        if (eraser_ && isModel({15, 25, 31, 32}))
            noteEraseUnits(*eraser_);
        int reached = 0;
        int last = 0;
        if (eraser_ && (Code == 21 || Code == 23)) {
            const std::size_t chip = Code == 21 ? 0 : 1;
            reached = eraser_->FlashBlockCurrent[chip];
            last = eraser_->FlashBlockLast[chip];
        }
        ::WriteSnmsErrorReport(static_cast<uint8_t>(Code), StateLine(), reached, last);
    }
    bool fail(int Code);
    // Ends the run without touching the port, the status bar or the event log, unlike fail(). It
    // suits cases where the user has already had a box or cancelled. Code 0 means no error report.
    // The result is false so that a caller can return it directly.
    bool stop(int Code) {
        if (Code)
            report(Code);
        return false;
    }
    bool checkIdentity();
    bool erase();
    bool startDelay();
    // Returns 2 when the start may go on and 0 when it must end, with the report already written.
    int checkStartTimeAndSync(bool Retry);
    bool synchronisedWait(TDateTime Target);
    bool writeSettings();
    bool placeInGroup();
    bool readBack();
    bool sendStart();
    bool writeArticProgram();
    void updateMargin(int64_t WriteMs);
    void saveFiles(bool ReadBackFresh);
    void noteEraseUnits(const TMemoryErase& E);

    TNmsStartParams& p_;
    // Loaded before the first recorder command and used much later, when the settings image is
    // built, so the file is read once and an unusable one is found while the recorder is still
    // unchanged.
    TArgosOrbital orbital_;
    const TMemoryErase* eraser_ = nullptr; // while the erase runs
    // Copy of the erase progress, refreshed by noteEraseUnits during a report and once more after
    // the erase.
    TEraseUnit eraseUnit_ = TEraseUnit::Page;
    int eraseReached_ = 0;
    int eraseLast_ = 0;
    // Firmware levels, read once at the beginning of Run(). A without B asks for the wait in
    // checkStartTimeAndSync; C selects the write mode in writeSettings and adds the trim step.
    bool levelA_ = false;
    bool levelB_ = false;
    bool levelC_ = false;
};

// The general failure path: report first, then log, then release the recorder. A model of the box
// family gets its port power restored, the others have the port closed. With code 0 the report is
// left out but the rest still happens, as erase() needs it.
bool StartRun::fail(int Code) {
    if (Code)
        report(Code);
    EventLog::Write(QStringLiteral("Failed to start recorder (") + CurrentLogger->RecorderName +
                    QStringLiteral(") in measurement mode"));
    if (LoggerBoxFamily[model()]) {
        RestorePortPower();
        TNMS_GuiUpdate::SetStatusBar(QStringLiteral("PowOn"), 2);
    } else {
        CloseComPort();
        TNMS_GuiUpdate::SetStatusBar(QString(), 2);
    }
    ShowCommError(QString());
    return false;
}

// Reads the four ID bytes and then compares them, with a different ending for each failure. A
// failed read goes through fail(15). A wrong ID gets its own box and report 16, and the port is
// then closed or its power restored by LoggerPowerCycle, not by LoggerBoxFamily as in fail().
bool StartRun::checkIdentity() {
    addLine(QStringLiteral("Retrieving recorder ID"));
    const bool ok = isModel({0, 1, 8, 28, 30, 35}) ? ReadNoAck(cmdReadEpId, 4) : ReadAcked(cmdReadEpId, 4);
    step(QStringLiteral("Retrieving recorder ID"), ok);
    if (!ok)
        return fail(15);
    addLine(QStringLiteral("Testing recorder ID"));
    if (!CheckRecorderIdReply()) {
        step(QStringLiteral("Testing recorder ID"), false, true);
        TNMS_GuiUpdate::SetStatusBar(QString(), 2);
        VornMessageBox(QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"), MB_ICONERROR);
        report(16);
        if (LoggerPowerCycle[model()])
            CloseComPort();
        else
            RestorePortPower();
        return false;
    }
    step(QStringLiteral("Testing recorder ID"), true, true);
    return true;
}

// Translates the erase counters into the unit, the number reached and the last number for the
// state line. Model 15 counts in the services' counters, pages first and then sectors; the other
// models count in the eraser's arrays, so the eraser must still exist when this is called.
void StartRun::noteEraseUnits(const TMemoryErase& E) {
    if (modelNr() == 15) {
        const TEraseCounters& c = SequenceServices().EraseCounters();
        if (!c.ErasePagesDone) {
            eraseUnit_ = TEraseUnit::Page;
            eraseReached_ = c.ErasePage;
            eraseLast_ = c.EraseLastPage;
        } else {
            eraseUnit_ = TEraseUnit::Sector;
            eraseReached_ = c.EraseSector;
            eraseLast_ = c.EraseLastSector;
        }
        return;
    }
    // Chip 1 may have been erased whole: then a failure belongs to chip 2.
    const bool twoChips = modelNr() == 25 && E.TwoFlashChips;
    const bool chip1Done = E.FlashBlocksDone[0] || E.FlashTotalDone[0];
    const std::size_t chip = (twoChips && chip1Done) ? 1 : 0;
    // A last block above 255 marks a chip that is reported as a whole. Example: two chips on model
    // 25 with last blocks 512 and 200 give "chip 1 / 2" while chip 1 is unfinished, and then block
    // numbers out of 200 once it is done.
    if (modelNr() == 32 || E.FlashBlockLast[chip] > 255) {
        eraseUnit_ = TEraseUnit::Chip;
        eraseReached_ = static_cast<int>(chip) + 1;
        eraseLast_ = twoChips ? 2 : 1;
        return;
    }
    eraseUnit_ = TEraseUnit::Block;
    eraseReached_ = E.FlashBlockCurrent[chip];
    eraseLast_ = E.FlashBlockLast[chip];
}

bool StartRun::erase() {
    const bool erases = isModel({15, 25, 31, 32});
    // The eraser gets this object as its sink, so its lines and reports come back through AddLine
    // and report(). eraser_ is set only around the call, because it points to a local object.
    TMemoryErase eraser(*this, SequenceServices());
    if (erases) {
        // The erase may have cleared units before any failure: say so from the first command on.
        p_.State = TStartRecorderState::MemoryErased;
        TNMS_GuiUpdate::EnableClose(true);
    }
    eraser_ = &eraser;
    const int r = eraser.EraseRecorderMemory();
    eraser_ = nullptr;
    TNMS_GuiUpdate::EnableClose(false);
    if (erases)
        noteEraseUnits(eraser);
    // A failure with the abort flag set counts as a cancel. An erase that finished keeps its
    // success even when a Cancel came late.
    if (r != eraseDone && Delay.Aborted())
        p_.Result.Cancelled = true;
    // The user has already seen a box here, so fail() is skipped. The other failure still needs
    // the log entry and the port handling, but no second report, hence code 0.
    if (r == eraseFailedReported)
        return false;
    if (r == eraseFailed)
        return fail(0);
    return true;
}

// Waits until Target in slices: a Cancel ends it at once, the line counts the seconds down.
bool StartRun::synchronisedWait(TDateTime Target) {
    addLine(QStringLiteral("Synchronizing delay [sec]:"));
    TNMS_GuiUpdate::EnableClose(true);
    // Start value of the countdown: the line stays without a number until fewer than 200 seconds
    // are left. After that it changes only when the rounded-up count drops, not at every 50 ms
    // slice.
    int64_t shown = 200;
    for (;;) {
        Delay.Reset();
        if (Delay.Aborted()) {
            TNMS_GuiUpdate::EnableClose(false);
            p_.Result.Cancelled = true;
            return stop(14);
        }
        // Date values count in days, so the factor turns them into milliseconds. The rest is
        // worked out from the clock on every pass, so slices that run long do not add up to a late
        // start.
        const double leftMs = (Target - Now()) * 86400000.0;
        if (leftMs <= 0) {
            replaceLast(QStringLiteral("Synchronizing delay [sec]:\t0"));
            break;
        }
        // Rounded up, so 1200 ms left shows 2 and the line reaches 0 only at the target itself.
        const auto leftSeconds = static_cast<int64_t>(std::ceil(leftMs / 1000.0));
        if (leftSeconds < shown) {
            shown = leftSeconds;
            replaceLast(QStringLiteral("Synchronizing delay [sec]:\t") + QString::number(shown));
        }
        // Rounded up and held between 1 and 50: 1200 ms left waits 50 ms, 12.3 ms left waits 13.
        // The lower bound rules out a wait of zero, which would make the loop spin.
        const auto slice = static_cast<uint32_t>(std::clamp<double>(std::ceil(leftMs), 1, SyncSliceMs));
        Delay.Wait(slice, true);
    }
    TNMS_GuiUpdate::EnableClose(false);
    return true;
}

// Puts the start delay into the settings image, counted from the present time. Any wait below
// makes that delay stale, which is why the function calls itself again after waiting. The second
// call gets Retry false, so there are at most two passes.
int StartRun::checkStartTimeAndSync(bool Retry) {
    const TDateTime start = NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime;
    const TStartDelayResult r =
        SetStartDelay(CurrentRecorder().SettingsImage, start, Now(), NmsDefinition().StartMarginSeconds);
    if (r.Code != StartDelayOk) {
        if (r.Code == StartDelayBeyond45)
            VornMessageBox(QStringLiteral("The maximum start delay for this recorder is 45 days"),
                           QStringLiteral("Invalid Start Date"), MB_ICONERROR);
        else
            VornMessageBox(InvalidStartText, QStringLiteral("Start time error"), MB_ICONERROR);
        // An invalid time also ends the multi-start mode. The mark is set both in the shared
        // definition and in this run's result, where the caller of the start can see it.
        NmsDefinition().MultiStartMode = false;
        NmsDefinition().StartTimeInvalid = true;
        p_.Result.StartTimeInvalid = true;
        report(13);
        return 0;
    }
    // Register 65 must lie within 10 to 40 for these firmware levels. The wait counts up to 10, in
    // this minute or the next: 4 waits 6 seconds, 55 waits 70 - 55 = 15 seconds, and 10, 25 or 40
    // do not wait.
    if (levelA_ && !levelB_) {
        const int seconds = RecorderState::imageReg(CurrentRecorder().SettingsImage, 65);
        if (seconds < 10 || seconds > 40) {
            const int wait = seconds < 10 ? 10 - seconds : 70 - seconds;
            TNMS_GuiUpdate::EnableClose(true);
            Delay.Reset();
            Delay.Wait(static_cast<uint32_t>(wait) * 1000u);
            TNMS_GuiUpdate::EnableClose(false);
            if (Delay.Aborted()) {
                p_.Result.Cancelled = true;
                report(14);
                return 0;
            }
            if (Retry)
                return checkStartTimeAndSync(false);
        }
    }
    return 2;
}

// Synchronised models get a delay in minutes and then wait here for the returned target, so the
// settings write begins at that moment. Slow work must not be put between this step and the write.
// The other models take the delay that checkStartTimeAndSync sets.
bool StartRun::startDelay() {
    if (UsesSynchronizedStart()) {
        const TStartDelayResult r = SetStartDelayMinutes(
            CurrentRecorder().SettingsImage, NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime,
            Now(), NmsDefinition().StartMarginSeconds);
        if (r.Code != StartDelayOk) {
            VornMessageBox(InvalidStartText, QStringLiteral("Synchronizing error"), MB_ICONERROR);
            NmsDefinition().MultiStartMode = false;
            NmsDefinition().StartTimeInvalid = true;
            p_.Result.StartTimeInvalid = true;
            return stop(13);
        }
        return synchronisedWait(r.SyncTarget);
    }
    return checkStartTimeAndSync(true) == 2;
}

// The radio slot of this recorder in the current group; the group takes the start when it has
// none, and must have the same one otherwise.
bool StartRun::placeInGroup() {
    // Holds the 30 even seconds from 0 to 58, each once, ordered so that neighbouring indexes
    // within a pair lie 30 seconds apart. Indexes are taken modulo 30 below, so the size of the
    // table and that divisor belong together.
    static constexpr std::array<uint8_t, 30> RfSlotTable{0,  30, 10, 40, 20, 50, 6,  36, 16, 46, 26, 56, 2,  32, 12,
                                                         42, 22, 52, 8,  38, 18, 48, 28, 58, 4,  34, 14, 44, 24, 54};
    TLoggerGroup& g = *CurrentGroup;
    const TDateTime start = NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime;
    const TNmsOptionFlags& o = NmsDefinition().NmsOptionFlags;
    // A radio start of 0 means the group has none yet, so this recorder's settings become the
    // group's. Later recorders are compared with them: the start may differ by less than half a
    // second, since it is a fraction of a day in floating point, while cycle and minute shift must
    // be equal.
    if (g.RadioStart == 0) {
        g.RadioStartSet = 1;
        g.RadioStart = start;
        g.MinutesIntervalOn = o.RfMinuteShift ? 1 : 0;
        g.RadioCycleMinutes = o.RfCycleMinutes;
        g.RadioSlotCount = 30;
    } else if (std::abs(g.RadioStart - start) * 86400.0 >= 0.5 || g.RadioCycleMinutes != o.RfCycleMinutes ||
               (g.MinutesIntervalOn != 0) != o.RfMinuteShift) {
        VornMessageBox(QStringLiteral("Group definition does not match the NMS settings\rPlease correct the NMS "
                                      "settings and\rretry the \"Recorder\\Start new measurement sequence\" "
                                      "operation"),
                       QStringLiteral("Group mismatch"), MB_ICONERROR);
        return stop(7);
    }
    // The member holds its sequence number in one byte: registered for the start as the
    // recorder's number + 1 modulo 256, it is found the same way.
    const int memberSequence = (CurrentLogger->SequenceNumber + 1) % 256;
    TGroupMember* m = g.FindMember(memberSequence, static_cast<uint16_t>(CurrentLogger->SerialNumber), model());
    // A recorder that is not a member of the group still starts; it just gets no slot, and
    // register 60 is left as the image builder set it.
    if (!m)
        return true;
    m->RfInterval = g.RadioCycleMinutes;
    m->Carried118[0] = o.RfBlink ? 1 : 0;
    m->Carried118[1] = 1;
    m->Carried118[2] = 0;
    m->Carried118[3] = 1;
    m->Carried118[4] = 0;
    int slotIndex = 0;
    // A cycle of 0 minutes has no minute shift.
    if (o.RfMinuteShift && o.RfCycleMinutes > 0) {
        // Members fill the minutes of the cycle first and then move to the next slot. Example:
        // index 47 with a cycle of 10 gives minute 7 and slot index 4, which the table turns into
        // second 20. Without the minute shift the same member has slot index 17 and second 52.
        const auto slotMinutes = static_cast<uint16_t>(m->Index % o.RfCycleMinutes);
        m->MinutesShift = slotMinutes;
        m->SlotStart = SetGroupSlotStartTime(CurrentRecorder().SettingsImage, slotMinutes, g.RadioStart);
        slotIndex = (m->Index / o.RfCycleMinutes) % 30;
    } else {
        m->SlotStart = g.RadioStart;
        m->MinutesShift = 0;
        slotIndex = m->Index % 30;
    }
    const uint8_t slot = RfSlotTable[static_cast<std::size_t>(slotIndex)];
    RecorderState::setImageReg(CurrentRecorder().SettingsImage, 60, slot);
    m->SecondsShift = slot;
    // A group file that cannot be written is logged and does not stop the start, as the slot is
    // already in the settings image.
    GuardUnhandled([&g] { g.SaveToFile(); },
                   [](const QString& text) { EventLog::Write(QStringLiteral("Group not saved: ") + text); });
    return true;
}

// Sends the settings image and moves p_.State on. The image is copied to the IO buffer first, and
// every value in it, the CRC included, must be final by then. Which write is used depends on the
// protocol, the model and levelC_.
bool StartRun::writeSettings() {
    addLine(QStringLiteral("New settings to recorder"));
    bool ok = false;
    const TRec& rec = LoggerTypeTable[model()];
    if (legacyModel0()) {
        CopySettingsImageToIoBuffer();
        ok = WriteEchoed(cmdWriteRid, rec.RidLength, 2, false);
    } else {
        CopyWritableSettingsToIoBuffer();
        if (modelNr() == 2 && CurrentRecorder().Type2LegacyWrite) {
            ok = WriteEchoed(rec.WriteCmd, rec.SettingsLength, 2, true);
        } else if (levelC_) {
            // The flag may be looked up only when the model has an old-layout index, because the
            // optional is dereferenced; the order of the && terms ensures this.
            const bool oldLayout23 = modelNr() == 23 && OldRidLayoutIndex(model()) &&
                                     CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*OldRidLayoutIndex(model()))];
            // The old model-23 layout takes its short block in mode 2, as every other write of it does.
            ok = oldLayout23 ? WriteAcked(rec.WriteCmd, HeartRateWriteLength, 2)
                             : WriteAcked(rec.WriteCmd, rec.SettingsLength, 1);
        } else {
            ok = WriteAcked(rec.WriteCmd, rec.SettingsLength, 2);
        }
    }
    if (ok) {
        p_.State = TStartRecorderState::SettingsWritten;
        step(QStringLiteral("New settings to recorder"), true);
        return true;
    }
    // One data byte on the wire and the recorder's settings are no longer what they were.
    if (LastWriteDataBytesSent() > 0)
        p_.State = TStartRecorderState::PartlyWritten;
    step(QStringLiteral("New settings to recorder"), false);
    // A wrong echo has its own box with a retry hint and ends through stop(), so the port handling
    // of fail() is left out. The state line is added to the box only when data bytes went out, so
    // the user learns that the old settings are no longer whole.
    if (Form2.LastComError == rceWrongData) {
        ShowCommError(QString());
        QString text = QStringLiteral("Starting the recorder failed!\rPlease retry the \"Recorder\\Start new "
                                      "measurement sequence\" operation");
        if (p_.State == TStartRecorderState::PartlyWritten)
            text += QLatin1Char('\r') + StateLine();
        VornMessageBox(text, QStringLiteral("Data echo error"), MB_ICONERROR);
        return stop(7);
    }
    return fail(7);
}

bool StartRun::readBack() {
    addLine(QStringLiteral("Testing recorder settings:"));
    addLine(QStringLiteral("  Retrieving RID"));
    bool ok = false;
    if (legacyModel0()) {
        ok = ReadNoAck(cmdReadRid, LoggerTypeTable[model()].RidLength);
    } else {
        // The old layout has a RID of another length, and the read must ask for the number of
        // bytes that layout has.
        uint32_t length = LoggerTypeTable[model()].RidLength;
        if (const auto idx = OldRidLayoutIndex(model()); idx && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*idx)])
            length = OldRidLengths[static_cast<std::size_t>(*idx)];
        ok = ReadAcked(cmdReadRid, length);
    }
    step(QStringLiteral("  Retrieving RID"), ok, true);
    if (!ok)
        return fail(9);
    // The reply is moved out of the IO buffer before anything else uses it. The comparison works
    // on this copy, and so does the later report in saveFiles.
    CopyIoBufferToRidReadImage();
    addLine(QStringLiteral("  Making a comparison test"));
    // The settings stay in the recorder after a mismatch, so p_.State remains SettingsWritten and
    // the closing line says so. The box names the register held in CompareErrorPosition.
    if (!CompareSettingsWithReadBack()) {
        CurrentRecorder().ReadBackCompareFailed = true;
        step(QStringLiteral("  Making a comparison test"), false);
        VornMessageBox(QStringLiteral("The comparison test failed!\rRegister nr: ") +
                           QString::number(CurrentRecorder().CompareErrorPosition) + QStringLiteral("  \r") + TryAgain,
                       QStringLiteral("Comparison Error"), MB_ICONERROR);
        return stop(10);
    }
    step(QStringLiteral("  Making a comparison test"), true);
    return true;
}

bool StartRun::sendStart() {
    addLine(QStringLiteral("Initiating new meas. seq."));
    if (legacyModel0())
        return SendStatusCommand(cmdActivate);
    if (isModel({16, 23, 26, 29}))
        Delay.Wait(100);
    // In run mode 2 the default image is sent as a schedule before its own activate command; &&
    // keeps the activation back when that write fails. A length that is not positive or exceeds
    // the loaded bytes ends the step before anything is sent, which also keeps copy_n within the
    // vector.
    if (modelNr() == 32 && NmsDefinition().FumaroOptions.RunMode == 2) {
        std::vector<uint8_t> image;
        const int32_t n = LoadFumaroDefaultImage(image);
        if (n <= 0 || static_cast<std::size_t>(n) > image.size())
            return false;
        ClearIoBuffer(static_cast<uint32_t>(n));
        // Data bytes start at index 1 of the IO buffer, as in the trim step, hence the + 1. The
        // buffer is cleared first, since clearing after the copy would lose the image.
        std::copy_n(image.begin(), n, Form2.IoBuffer.begin() + 1);
        return WriteAcked(cmdFumaroWriteSchedule, static_cast<uint32_t>(n), 1) &&
               SendAckedStatusCommand(cmdFumaroActivate);
    }
    return SendAckedStatusCommand(cmdActivate);
}

bool StartRun::writeArticProgram() {
    const QString line = QStringLiteral("Write artic program to recorder");
    addLine(line);
    IFumaroProgram* program = FumaroProgram();
    std::array<uint8_t, 6> header{};
    std::vector<uint8_t> image;
    // The terms run from left to right and stop at the first failure: no program object means no
    // build, and an image that could not be built is not stored.
    if (!program || !program->BuildArticProgramImage(header, image) || !program->StoreArticProgram(image)) {
        step(line, false, true);
        return false;
    }
    // The six header bytes go to indexes 281 to 286 of the settings image. An image that is
    // shorter takes the bytes that fit. This must come after BuildSettingsImage and before the
    // CRC.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (281 + i < CurrentRecorder().SettingsImage.size())
            CurrentRecorder().SettingsImage[281 + i] = header[i];
    step(line, true, true);
    return true;
}

// Measures how long the way from the settings write to the start command took and keeps it as the
// margin for a later start; this start has already used the old one. Example: 3400 ms gives 3
// seconds, 400 ms is raised to 1000 and gives 1.
void StartRun::updateMargin(int64_t WriteMs) {
    const int64_t e = std::llabs(Clock().NowMs() - WriteMs);
    // Zero or 50 seconds and more is no usable measurement, for instance after the PC clock was
    // moved during the run. The margin then falls back to a fixed value by protocol and firmware,
    // or to the one in the type table.
    if (e > 0 && e < 50000) {
        NmsDefinition().LastStartMs = static_cast<int32_t>(std::max<int64_t>(e, 1000));
        NmsDefinition().StartMarginSeconds =
            static_cast<uint8_t>(std::lround(static_cast<double>(NmsDefinition().LastStartMs) / 1000.0));
    } else {
        NmsDefinition().LastStartMs = 0;
        if (legacyModel0())
            NmsDefinition().StartMarginSeconds = 5;
        else if (modelNr() == 0 && CurrentRecorder().Type0Firmware13)
            NmsDefinition().StartMarginSeconds = 1;
        else
            NmsDefinition().StartMarginSeconds = LoggerTypeTable[model()].NmsMeasDD;
    }
}

// After the start was acknowledged: every file on its own, so one that cannot be written
// neither stops the others nor turns the start into a failure.
void StartRun::saveFiles(bool ReadBackFresh) {
    addLine(QStringLiteral("Saving the MDT,RDT files"));
    // Treats an exception and a false result alike: both end as a log entry and false, and the
    // caller goes on with the next file. An exception leaves ok at its initial false.
    const auto guarded = [](const QString& what, const std::function<bool()>& body) {
        bool ok = false;
        GuardUnhandled([&] { ok = body(); },
                       [&](const QString& text) { EventLog::Write(what + QStringLiteral(": ") + text); });
        if (!ok)
            EventLog::Write(QStringLiteral("Start file not written: ") + what);
        return ok;
    };
    // The settings images are written first, then the reports, and the register dumps last, under
    // the same names as the images. The MDT report is tried only after the RDT report succeeded.
    // The dumps come after the progress line is set, so their failure shows in the log alone.
    const QString rdd = CurrentRecorder().RidBase + QStringLiteral(".RDD");
    const QString mdd = StartBasePath + QStringLiteral(".MDD");
    const bool rddOk = guarded(rdd, [&] { return WriteSettingsImageFile(rdd); });
    const bool mddOk = guarded(mdd, [&] { return WriteSettingsImageFile(mdd); });
    // The report reads what the recorder holds: the read-back when it was just refreshed,
    // else the image written.
    const std::vector<uint8_t> reportImage = ReadBackFresh ? CurrentRecorder().RidReadImage : CurrentRecorder().SettingsImage;
    GuardUnhandled(
        [&] {
            NmsDefinition().NmsIntervalText = MakeNmsIntervalText();
            // Interval text, set data and battery usage are worked out before the reports are
            // written. If one of them throws, the rest of this block is skipped, but the reports
            // are still tried.
            FillTcdSet(NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime,
                       CurrentRecorder().SettingsImage);
            SequenceServices().CalcNmsBatteryUsage();
        },
        [](const QString& text) { EventLog::Write(QStringLiteral("Start estimate: ") + text); });
    const QString rdt = CurrentRecorder().RidBase + QStringLiteral(".RDT");
    const QString mdt = StartBasePath + QStringLiteral(".MDT");
    const bool rdtOk = guarded(rdt, [&] { return WriteMdtReport(rdt, reportImage); });
    const bool mdtOk = rdtOk && guarded(mdt, [&] { return WriteMdtReport(mdt, reportImage); });
    step(QStringLiteral("Saving the MDT,RDT files"), rddOk && mddOk && rdtOk && mdtOk);
    guarded(rdd + QStringLiteral(" dump"),
            [&] { return WriteRdrFile(rdd, NmsDefinition().NewSequenceNumber, true); });
    guarded(mdd + QStringLiteral(" dump"), [&] { return WriteMdrFile(mdd); });
}

// Works through the numbered steps in order; each failed step returns false after doing its own
// reporting. The order limits the harm of a failure: tests that need no recorder come first, then
// the ID and clock tests, then the erase, and the settings write after that.
bool StartRun::Run() {
    // 1.
    CurrentRecorder().ReadBackCompareFailed = false;
    NmsDefinition().StartTimeInvalid = false;
    Delay.Reset();
    const TFirmwareLevels lv = CurrentFirmwareLevels();
    levelA_ = lv.A;
    levelB_ = lv.B;
    levelC_ = lv.C;

    // A satellite recorder whose chip program or default image cannot be had here is refused
    // before any command: the recorder stays as it is.
    if (modelNr() == 32) {
        std::vector<uint8_t> defaultImage;
        const uint8_t mode = NmsDefinition().FumaroOptions.RunMode;
        // Run mode 0 needs the program object for writeArticProgram, and mode 2 needs the default
        // image for sendStart. Both are used only after the erase, so finding them missing there
        // would leave an emptied recorder that cannot start.
        if ((mode == 0 && !FumaroProgram()) || (mode == 2 && LoadFumaroDefaultImage(defaultImage) == 0)) {
            addLine(QStringLiteral("Write artic program to recorder"));
            step(QStringLiteral("Write artic program to recorder"), false, true);
            return false;
        }
    }
    // The orbit records are the user's file: one that is there but cannot be used stops the
    // start before any command; without one the recorder keeps its own.
    NmsDefinition().ArgosOrbitalKept = false;
    if (modelNr() == 32) {
        orbital_ = LoadArgosOrbital();
        if (orbital_.Status == TArgosOrbital::Unusable) {
            const QString line = QStringLiteral("Satellite orbit data");
            addLine(line);
            step(line, false);
            EventLog::Write(orbital_.Error);
            VornMessageBox(orbital_.Error, QStringLiteral("Satellite orbit data"), MB_ICONERROR);
            return false;
        }
    }
    // A radio recorder starts in a group: without one there is no slot to give it.
    if (isModel({24, 26, 27}) && !CurrentGroup) {
        EventLog::Write(QStringLiteral("Start of a radio recorder without a current group refused"));
        return false;
    }

    // 4, before the identity test: a failed test's error report names this start and goes
    // to its own file, never over the report of the sequence the recorder still runs.
    NmsDefinition().NewSequenceNumber = NextSequenceNumber(CurrentLogger->SequenceNumber);
    StartBasePath = SequenceBasePath(NmsDefinition().NewSequenceNumber);

    // 2-3.
    if (!checkIdentity())
        return false;

    // 5.
    const uint8_t clk = TestRecorderClock(addLine, replaceLast);
    // Clock result 0 has its own box and ends through stop(), while 1 takes the general failure
    // path. Any other value lets the run go on.
    if (clk == 0) {
        CurrentRecorder().ReadBackCompareFailed = true;
        TNMS_GuiUpdate::SetStatusBar(QString(), 2);
        VornMessageBox(QStringLiteral("The CLK test failed!\r") + TryAgain, QStringLiteral("CLK Write/Read Error"),
                       MB_ICONERROR);
        return stop(18);
    }
    if (clk == 1)
        return fail(17);

    // 6.
    if (!erase())
        return false;

    // 7-8.
    CopyRidReadImageToSettingsImage();
    // The image starts as a copy of what was read from the recorder, so registers that the builder
    // does not set keep their values. The counters are cleared in that copy, before the new
    // settings are laid over it.
    ClearSettingsMemoryCounters();
    if (modelNr() == 32) {
        const bool loaded = orbital_.Status == TArgosOrbital::Loaded;
        // An empty span tells the builder that there are no orbit bytes. ArgosOrbitalKept and the
        // progress line then record that the recorder's own data stay.
        BuildSettingsImage(CurrentRecorder(), CurrentRecorder().SettingsImage,
                           NmsDefinition().NewSequenceNumber,
                           loaded ? std::span<const uint8_t>(orbital_.Bytes) : std::span<const uint8_t>());
        if (!loaded) {
            NmsDefinition().ArgosOrbitalKept = true;
            addLine(QStringLiteral("Satellite orbit data: the recorder's own kept, no ") +
                    QDir::toNativeSeparators(orbital_.Path));
        }
    } else {
        BuildSettingsImage(CurrentRecorder(), CurrentRecorder().SettingsImage,
                           NmsDefinition().NewSequenceNumber);
    }
    if (modelNr() == 32 && NmsDefinition().FumaroOptions.RunMode == 0 && !writeArticProgram())
        return stop(0);
    if (modelNr() == 7)
        PutGpsCodeSettings();

    // 9.
    if (!startDelay())
        return false;

    // 10. Models without an estimate keep the recorder's battery bytes.
    if (!isModel({28, 34, 35})) {
        // The estimate has to run before registers 16 and 17 are filled from its result, and both
        // must be in place before the CRC is taken.
        SequenceServices().EstimateNmsDuration(1);
        RecorderState::setImageReg(CurrentRecorder().SettingsImage, 16,
                                   EstimateResults().NmsCalcResult.BatteryRegisterLow);
        RecorderState::setImageReg(CurrentRecorder().SettingsImage, 17,
                                   EstimateResults().NmsCalcResult.BatteryRegisterHigh);
    }

    // 11.
    if (isModel({24, 26, 27}) && !placeInGroup())
        return false;

    // 12.
    const TRec& rec = LoggerTypeTable[model()];
    // Taken last, because the steps above still change the image: program header, start delay,
    // battery and radio slot. Low byte first: 4660, which is 0x1234, puts 52 at CrcPos and 18
    // after it. A model without a CRC result gets 0 in both places.
    const std::optional<uint16_t> crc = CalcRidCrc(CurrentRecorder().SettingsImage, model());
    const uint16_t crcValue = crc.value_or(0);
    RecorderState::setImageReg(CurrentRecorder().SettingsImage, rec.CrcPos, static_cast<uint8_t>(crcValue & 0xFF));
    RecorderState::setImageReg(CurrentRecorder().SettingsImage, rec.CrcPos + 1, static_cast<uint8_t>(crcValue >> 8));
    addLine(QStringLiteral("The CRC number is = \t") + QString::number(crcValue));

    // 13.
    const int64_t writeMs = Clock().NowMs();
    if (!writeSettings())
        return false;

    // 14.
    if (levelC_) {
        addLine(QStringLiteral("Trim settings to CLK"));
        ClearIoBuffer(1);
        Form2.IoBuffer[1] = RecorderState::imageReg(CurrentRecorder().SettingsImage, 56);
        const bool ok = WriteEchoed(cmdWriteTrim, 1, 1, true);
        step(QStringLiteral("Trim settings to CLK"), ok);
        if (!ok)
            return fail(8);
    }

    // 15.
    addLine(QStringLiteral("PC-clock settings to recorder"));
    // The clock bytes are put into the buffer right before they are sent, so they are as fresh as
    // possible. The settings write and the trim step use the same buffer, so it cannot be filled
    // earlier.
    PutPcClockInIoBuffer();
    {
        const bool ok = WriteEchoed(cmdWritePcClock, 6, 1, !legacyModel0());
        step(QStringLiteral("PC-clock settings to recorder"), ok);
        if (!ok)
            return fail(8);
    }

    // 16.
    bool readBackFresh = false;
    // The read-back is optional. readBackFresh tells saveFiles whether RidReadImage holds this
    // start's settings; without the test it would still be the image from before the write.
    if (RidCompareTest) {
        if (!readBack())
            return false;
        readBackFresh = true;
    }

    // 17.
    addLine(QStringLiteral("Clearing RAM in recorder"));
    {
        const bool ok = legacyModel0() ? SendStatusCommand(cmdClearRam) : SendAckedStatusCommand(cmdClearRam);
        step(QStringLiteral("Clearing RAM in recorder"), ok);
        if (!ok)
            return fail(11);
    }

    // 18-20. Once the command byte is out the recorder may be measuring: only its status says.
    const bool started = sendStart();
    // Runs before the result is looked at, so a failed start command also renews the margin.
    updateMargin(writeMs);
    if (!started) {
        // Echoed, the recorder took the command: only its status is missing or wrong.
        if (LastStatusCommandEchoed())
            p_.State = TStartRecorderState::StartUnanswered;
        replaceLast(QStringLiteral("Initiating new meas. seq...\tFault"));
        VornMessageBox(QStringLiteral("The recorder was unable to start the measurement sequence\r") + TryAgain,
                       QStringLiteral("Initiation Error"), MB_ICONERROR);
        return stop(12);
    }

    // 21. From here on the recorder measures: nothing below may turn this into a failure.
    p_.Result.Ok = true;
    // Box models have their port power switched off once the start is confirmed, except model 22
    // with firmware below 6. RestorePortPower puts it back after the user has closed the box
    // further down.
    if (LoggerBoxFamily[model()] && !(modelNr() == 22 && firmware() < 6))
        PowerOffPort();
    replaceLast(QStringLiteral("Initiating new meas. seq...\tOK"));

    // 22.
    saveFiles(readBackFresh);

    // 23.
    GuardUnhandled(
        [] {
            if (LoggerBoxFamily[model()]) {
                Delay.Wait(1000);
                VornMessageBox(QStringLiteral("The recorder is now in measurement mode\rPlease remove the recorder "
                                              "from the communication box\rbefore pressing OK"),
                               Caption, MB_ICONINFORMATION);
            } else {
                VornMessageBox(QStringLiteral("The recorder is now in measurement mode\rIMPORTANT!\rUnplug cable "
                                              "from recorder before pressing OK"),
                               Caption, MB_ICONWARNING);
            }
            RestorePortPower();
        },
        [](const QString& text) { EventLog::Write(QStringLiteral("Start box: ") + text); });
    // Guarded apart from the box above, so a failure there does not cost the log entry of this
    // start.
    GuardUnhandled([] { AppendSnmsLog(0); },
                   [](const QString& text) { EventLog::Write(QStringLiteral("Start log: ") + text); });
    EventLog::Write(QStringLiteral("Recorder (") + CurrentLogger->RecorderName +
                    QStringLiteral(") disconnected in measurement mode"));
    return true;
}

} // namespace

// Example: unit block with 37 and 255 gives "Recorder memory erased (block 37 / 255), settings
// unchanged, not started". The names are indexed by the enum's value, so they must stand in the
// order of TEraseUnit. The two overloads call each other, but for opposite states, so the calls
// end after one step.
QString StartStateText(TStartRecorderState State, TEraseUnit Unit, int UnitReached, int UnitLast) {
    if (State != TStartRecorderState::MemoryErased)
        return StartStateText(State);
    static const char* const names[] = {"page", "sector", "block", "chip"};
    return QStringLiteral("Recorder memory erased (%1 %2 / %3), settings unchanged, not started")
        .arg(QLatin1String(names[static_cast<int>(Unit)]))
        .arg(UnitReached)
        .arg(UnitLast);
}

QString StartStateText(TStartRecorderState State) {
    switch (State) {
    case TStartRecorderState::NotChanged:
        return QStringLiteral("Recorder not changed, not started");
    case TStartRecorderState::MemoryErased:
        // Without unit data the text names page 0 / 0; callers that know the progress use the
        // other overload.
        return StartStateText(State, TEraseUnit::Page, 0, 0);
    case TStartRecorderState::PartlyWritten:
        return QStringLiteral("Recorder settings partly written, not started");
    case TStartRecorderState::SettingsWritten:
        return QStringLiteral("New settings written, not started");
    case TStartRecorderState::StartUnanswered:
        return QStringLiteral("Start command sent without answer: connect to check the recorder");
    }
    // Reached only by a value outside the enum; it gives an empty text.
    return {};
}

void SetNMSWindow(INMSWindow* Window) {
    windowSlot.Set(Window);
}
void UnregisterNMSWindow(INMSWindow* Window) {
    windowSlot.Unregister(Window);
}
void ResetNMSWindow() {
    windowSlot.Reset();
}

// Logs on the calling thread first, so the entry exists even if the window never shows the line.
// The text is captured by value, as the caller's string may be gone when the GUI thread runs the
// lambda, and the window is looked up there and not on the worker.
void TNMS_GuiUpdate::AddLine(const QString& Text) {
    EventLog::Write(QStringLiteral("NMS AddLine\t") + Text);
    OnGuiThread([Text] { currentWindow().AddLine(Text); });
}
void TNMS_GuiUpdate::ReplaceLastLine(const QString& Text) {
    EventLog::Write(QStringLiteral("NMS LastLine\t") + Text);
    OnGuiThread([Text] { currentWindow().ReplaceLastLine(Text); });
}
void TNMS_GuiUpdate::EnableClose(bool Enabled) {
    OnGuiThread([Enabled] { currentWindow().EnableCancel(Enabled); });
}
void TNMS_GuiUpdate::RunEnded() {
    OnGuiThread([] { currentWindow().RunEnded(); });
}
void TNMS_GuiUpdate::SetModalResult(int Result) {
    OnGuiThread([Result] { currentWindow().SetModalResult(Result); });
}
void TNMS_GuiUpdate::SetStatusBar(const QString& Text, int Panel) {
    OnGuiThread([Text, Panel] { currentWindow().SetStatusBar(Text, Panel); });
}

// Clears the results of an earlier run first, so Params can be used again. The state line is added
// on every failure, whichever step ended the run, an exception included.
bool RunStartSequence(TNmsStartParams& Params) {
    Params.Result = {};
    Params.State = TStartRecorderState::NotChanged;
    Params.StateLine.clear();
    StartRun run(Params);
    bool ok = false;
    GuardUnhandled([&] { ok = run.Run(); },
                   [](const QString& text) {
                       EventLog::Write(QStringLiteral("EXCEPTION NMS thread\r\n") + text +
                                       QStringLiteral("\r\nEND EXCEPTION"));
                   });
    // Run() sets Result.Ok itself as soon as the recorder measures. An exception after that leaves
    // ok false, and the || keeps the start a success, since the recorder is running by then.
    Params.Result.Ok = Params.Result.Ok || ok;
    if (!Params.Result.Ok) {
        Params.StateLine = run.StateLine();
        TNMS_GuiUpdate::AddLine(Params.StateLine);
        EventLog::Write(Params.StateLine);
    }
    return Params.Result.Ok;
}

// The abort flag is cleared before the run, so an old Cancel cannot end it, and again afterwards,
// so a Cancel of this run does not reach the next user of Delay. A success closes the window with
// result 1; a failure calls RunEnded, which leaves the progress lines to be read.
void StartNmsThreadProc(TNmsStartParams& Params) {
    Delay.SetAborted(false);
    TNMS_GuiUpdate::EnableClose(false);
    RunStartSequence(Params);
    Delay.Reset();
    Delay.SetAborted(false);
    if (Params.Result.Ok)
        TNMS_GuiUpdate::SetModalResult(1);
    else
        TNMS_GuiUpdate::RunEnded();
}

TStartSequenceResult StartNewMeasurementSequence() {
    TNmsStartParams params;
    INMSWindow& shown = currentWindow();
    shown.Clear();
    // params is captured by reference and read after this call, so the run must be over when
    // RunBehindWindow returns.
    RunBehindWindow(shown, [&params] {
        StartNmsThreadProc(params);
        // Without a window of its own to close by hand, the stand-in ends with the run.
        if (!params.Result.Ok && &currentWindow() == &headlessWindow)
            TNMS_GuiUpdate::SetModalResult(3);
    });
    return params.Result;
}

void ResetNMS() {
    windowSlot.Reset();
    headlessWindow.Clear();
}
