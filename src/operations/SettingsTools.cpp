/*
 * Builds, copies, compares and saves the register images of a recorder's ID memory, and converts
 * clock, identity and GPS values to and from their registers. Register 1 sits at index 1 of an
 * image, and element 0 is left out of copies and files. Transfers pass through the shared
 * Form2.IoBuffer, so a routine that fills it must be followed directly by its write, and a reply
 * must be used before the buffer is filled again. Many layouts depend on the model and firmware in
 * CurrentLogger, and the routines that need them do nothing or report failure without one.
 */
#include "operations/SettingsTools.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "recorder/ClockFiles.h"
#include "recorder/IdDecoding.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "platform/DateTime.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>


namespace {

// Set when WriteSettingsImageFile fails and not cleared by a later success, so the text is
// meaningful only right after a false result.
QString lastError;

// A recorder model is needed by nearly everything here; without one the routines do nothing.
bool haveModel() {
    return static_cast<bool>(CurrentLogger);
}
// Dereferences CurrentLogger, as do the helpers below that build on it, so callers must have
// tested haveModel() first.
TLoggerType currentModel() {
    return CurrentLogger->GetLoggerType();
}
int modelNr() {
    return static_cast<int>(currentModel());
}
uint8_t firmware() {
    return CurrentLogger->Firmware;
}
int ridLength() {
    return LoggerTypeTable[currentModel()].RidLength;
}

// A register the image does not hold reads as 0, just like a stored zero. Code that must tell the
// two apart calls ImageByte directly.
int reg(std::span<const uint8_t> image, int r) {
    return ImageByte(image, r).value_or(0);
}
// Only the low 8 bits are stored, so 300 becomes 44; callers split wider values over two registers
// themselves.
void put(std::span<uint8_t> image, int r, int value) {
    static_cast<void>(SetImageByte(image, r, static_cast<uint8_t>(value)));
}
// Both ends are included.
void zero(std::span<uint8_t> image, int from, int to) {
    for (int r = from; r <= to; ++r)
        put(image, r, 0);
}

// Registers 1..RidLength, as far as both images hold them.
void copyRegisters(std::span<const uint8_t> from, std::span<uint8_t> to) {
    if (!haveModel() || from.empty() || to.empty())
        return;
    // The empty test above keeps size() - 1 from wrapping around. With a RidLength of 128, a
    // source of 129 bytes and a target of 101, registers 1..100 are copied; whatever the target
    // holds beyond the count stays as it was.
    const std::size_t count =
        std::min({static_cast<std::size_t>(ridLength()), from.size() - 1, to.size() - 1});
    std::copy_n(from.begin() + 1, count, to.begin() + 1);
}

bool oldLayout(TLoggerType model) {
    // A model without an index has no older layout, so the flag array is read only with a valid
    // index.
    const auto index = OldRidLayoutIndex(model);
    return index && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*index)];
}

// Models 26 and 29, and model 23 unless it has the older, shorter ID memory.
bool heartRateLayout() {
    const int m = modelNr();
    return m == 26 || m == 29 || (m == 23 && !oldLayout(currentModel()));
}

// 0 -> 12, 1..11 unchanged, 12 -> 32, 13..23 -> hour + 8: in BCD the 0x20 bit marks the afternoon.
int hour12Code(int hour) {
    if (hour == 0)
        return 12;
    if (hour < 12)
        return hour;
    if (hour == 12)
        return 32;
    // Hour 15 gives 23, in BCD 0x23, which is the afternoon bit 0x20 with 3 o'clock; hour 22 gives
    // 30, or 0x30, the same bit with 10.
    return hour + 8;
}

struct ClockFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One reading of the PC clock for all fields: two readings could straddle midnight.
ClockFields readPcClock() {
    ClockFields f;
    int ms = 0;
    DecodeDateTime(Now(), f.year, f.month, f.day, f.hour, f.minute, f.second, ms);
    return f;
}

// Days of a date-time as whole units of 1/PerDay day, rounded half to even; nothing for a value
// that is not a date of the years 1..9999, so nonsense from a file cannot overflow the sums.
std::optional<int64_t> roundedUnits(TDateTime days, int64_t perDay) {
    constexpr double maxDays = 2958466.0; // 9999-12-31
    constexpr double minDays = -693593.0; // 0001-01-01
    // The finite test is needed beside the range test, because a NaN compares false with both
    // limits and would slip through.
    if (!std::isfinite(days) || days < minDays || days > maxDays)
        return std::nullopt;
    // One and a half days with perDay 24 give 36; a result of exactly 2.5 units becomes 2 and one
    // of 3.5 becomes 4.
    return RoundHalfEven(static_cast<Extended>(days) * static_cast<Extended>(perDay));
}

// An empty callback is allowed, so a test can run without a window to report to.
void call(const TProgressLineProc& proc, const QString& text) {
    if (proc)
        proc(text);
}

} // namespace

// --- Whole-image copies -------------------------------------------------------------------------

void CopyIoBufferToRidReadImage() {
    // Has to run before the next transfer or buffer fill, which would replace the bytes just read.
    copyRegisters(Form2.IoBuffer, CurrentRecorder().RidReadImage);
}
void CopySettingsImageToIoBuffer() {
    copyRegisters(CurrentRecorder().SettingsImage, Form2.IoBuffer);
}
void CopyRidImageToSettingsImage() {
    copyRegisters(CurrentRecorder().RidImage, CurrentRecorder().SettingsImage);
}
void CopyRidReadImageToSettingsImage() {
    copyRegisters(CurrentRecorder().RidReadImage, CurrentRecorder().SettingsImage);
}
void CopyRbdImageToSettingsImage() {
    copyRegisters(CurrentRecorder().RbdImage, CurrentRecorder().SettingsImage);
}

// --- The settings block -------------------------------------------------------------------------

void CopyWritableSettingsToIoBuffer() {
    if (!haveModel())
        return;
    const TRec& row = LoggerTypeTable[currentModel()];
    // This layout is sent in two pieces. Buffer byte 1 takes register 16 and so on for
    // HeartRateWriteLength bytes; then register 201 goes to byte 118, 202 to 119, up to RidLength.
    // A memory shorter than 201 registers has no second piece.
    if (heartRateLayout()) {
        for (int i = 1; i <= HeartRateWriteLength; ++i)
            put(Form2.IoBuffer, i, reg(CurrentRecorder().SettingsImage, 15 + i));
        if (row.RidLength >= 201)
            for (int j = 201; j <= row.RidLength; ++j)
                put(Form2.IoBuffer, 118 + (j - 201), reg(CurrentRecorder().SettingsImage, j));
        return;
    }
    // Buffer byte 1 takes register 16, but register 15 on model 32, whose block starts one
    // register earlier.
    const int offset = modelNr() == 32 ? 14 : 15;
    for (int i = 1; i <= row.SettingsLength; ++i)
        put(Form2.IoBuffer, i, reg(CurrentRecorder().SettingsImage, offset + i));
}

bool CompareSettingsWithReadBack() {
    // Holds the first differing register after a failed comparison. It stays 0 when all compared
    // registers agree, but also when no model is chosen, so the return value has to be looked at
    // too.
    CurrentRecorder().CompareErrorPosition = 0;
    if (!haveModel())
        return false;
    const int m = modelNr();
    const bool heartRate = heartRateLayout();
    // Models 13 and 21 are compared up to register 319, whatever their RidLength.
    const int last = (m == 13 || m == 21) ? 319 : ridLength();
    for (int r = 1; r <= last; ++r) {
        // Register 9, and 205..207 in the heart-rate layout, may differ without failing the
        // comparison.
        if (r == 9 || (heartRate && r >= 205 && r <= 207))
            continue;
        // Read through ImageByte and not reg(), so that a register absent from either image counts
        // as a difference instead of as two equal zeros.
        const auto written = ImageByte(CurrentRecorder().SettingsImage, r);
        const auto readBack = ImageByte(CurrentRecorder().RidReadImage, r);
        if (!written || !readBack || *written != *readBack) {
            CurrentRecorder().CompareErrorPosition = static_cast<uint16_t>(r);
            return false;
        }
    }
    return true;
}

void ClearSettingsMemoryCounters() {
    if (!haveModel())
        return;
    // The block to clear depends on the model: 30..41 for model 0, 24..29 for models 1, 30 and 35,
    // and 32..39 for the others.
    const int m = modelNr();
    if (m == 0)
        zero(CurrentRecorder().SettingsImage, 30, 41);
    else if (m == 1 || m == 30 || m == 35)
        zero(CurrentRecorder().SettingsImage, 24, 29);
    else
        zero(CurrentRecorder().SettingsImage, 32, 39);
    // This comes on top of the choice above: model 5 without feature B loses both 32..39 and
    // 24..29.
    if (!CurrentLogger->HasFirmwareFeatureB())
        zero(CurrentRecorder().SettingsImage, 24, 29);
}

// --- PC clock -----------------------------------------------------------------------------------

void PutPcClockInIoBuffer() {
    if (!haveModel())
        return;
    // The buffer order is day, month, year, second, minute, hour, each as BCD; the recorder's
    // clock write sends these six bytes.
    const ClockFields now = readPcClock();
    const int m = modelNr();
    const uint8_t fw = firmware();
    // Recorders without feature A, and model 22 below firmware 7, take the hour in the 12-hour
    // code; the rest take 0..23.
    const bool twelveHour = !CurrentLogger->HasFirmwareFeatureA() || (m == 22 && fw < 7);
    // These firmware versions get the year byte 0x02 whatever the PC's year is.
    const bool fixedYear =
        CurrentLogger->HasFirmwareFeatureB() && ((m == 24 && fw < 7) || (m == 4 && fw == 17));
    put(Form2.IoBuffer, 1, IntToBcd(static_cast<uint16_t>(now.day)));
    put(Form2.IoBuffer, 2, IntToBcd(static_cast<uint16_t>(now.month)));
    put(Form2.IoBuffer, 3, fixedYear ? 0x02 : IntToBcd(static_cast<uint16_t>(now.year)));
    put(Form2.IoBuffer, 4, IntToBcd(static_cast<uint16_t>(now.second)));
    put(Form2.IoBuffer, 5, IntToBcd(static_cast<uint16_t>(now.minute)));
    put(Form2.IoBuffer, 6, IntToBcd(static_cast<uint16_t>(twelveHour ? hour12Code(now.hour) : now.hour)));
}

// Uses the same field order as the clock command, but as plain binary numbers with a two-digit
// year and a 24-hour value: 2024 is stored as 24 and 3 p.m. as 15. It needs no model.
void PutNowInSettingsImage() {
    const ClockFields now = readPcClock();
    put(CurrentRecorder().SettingsImage, 18, now.day);
    put(CurrentRecorder().SettingsImage, 19, now.month);
    put(CurrentRecorder().SettingsImage, 20, now.year % 100);
    put(CurrentRecorder().SettingsImage, 21, now.second);
    put(CurrentRecorder().SettingsImage, 22, now.minute);
    put(CurrentRecorder().SettingsImage, 23, now.hour);
}

// --- Identity -----------------------------------------------------------------------------------

bool CheckRecorderIdReply() {
    if (!haveModel())
        return false;
    // Expects the ID reply still in IoBuffer: the model code in byte 1 and the serial in bytes 3
    // and 4, low byte first. A byte the buffer does not hold fails the check instead of counting
    // as 0.
    const auto code = ImageByte(Form2.IoBuffer, 1);
    const auto serialLow = ImageByte(Form2.IoBuffer, 3);
    const auto serialHigh = ImageByte(Form2.IoBuffer, 4);
    if (!code || !serialLow || !serialHigh)
        return false;
    const TLoggerType model = currentModel();
    // Each model has two accepted codes, and either one will do.
    if (*code != LoggerEpIdCodesA[model] && *code != LoggerEpIdCodesB[model])
        return false;
    // Bytes 44 and 1 give 44 + 256 = 300, which becomes the text 0300; serials from 10000 on are
    // not padded.
    const int serial = *serialLow + 256 * *serialHigh;
    const QString serialText =
        serial < 10000 ? QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0')) : QString::number(serial);
    if (CurrentRecorder().RecorderOnline) {
        // The prefix goes with the connected recorder's serial (model 23's "V" below 108). Case
        // does not matter: a name made from lower-case prefixes ("son", "sll") must still match.
        const QString expected =
            TCurrentLogger::GetIdPrefix(model, static_cast<uint16_t>(CurrentLogger->SerialNumber)) +
            serialText;
        return expected.compare(CurrentLogger->RecorderName, Qt::CaseInsensitive) == 0;
    }
    // Without a connected recorder the serial is compared with the one in registers 4 and 5 of the
    // settings image, and no name is involved.
    return serial == reg(CurrentRecorder().SettingsImage, 4) + 256 * reg(CurrentRecorder().SettingsImage, 5);
}

bool DescribeIdGenerations(QString& Text) {
    constexpr int firstNewSerial = 550;
    // The backup's serial comes from SettingsImage and the recorder's from the ID reply, so both
    // must be loaded before the call. The text names the backup first: backup 600 with recorder
    // 500 reads New/Old. Two serials on the same side of 550 give true.
    const int backup = reg(CurrentRecorder().SettingsImage, 4) + 256 * reg(CurrentRecorder().SettingsImage, 5);
    const int recorder = reg(Form2.IoBuffer, 3) + 256 * reg(Form2.IoBuffer, 4);
    if (recorder < firstNewSerial && backup >= firstNewSerial) {
        Text = QStringLiteral("The RBD-ID/Recorder-ID are New/Old types");
        CurrentRecorder().LegacyProtocol = false;
        return false;
    }
    if (recorder >= firstNewSerial && backup < firstNewSerial) {
        Text = QStringLiteral("The RBD-ID/Recorder-ID are Old/New types");
        CurrentRecorder().LegacyProtocol = true;
        return false;
    }
    Text = QStringLiteral("----------------------");
    return true;
}

// --- Model-specific settings --------------------------------------------------------------------

void PutGpsCodeSettings() {
    // Registers 25..29 lie inside the 24..29 block that ClearSettingsMemoryCounters zeroes for
    // some recorders, so on those the clearing has to come first.
    const TGpsCodeFormat& f = SequenceServices().GpsCodeFormat();
    put(CurrentRecorder().SettingsImage, 25, f.NS);
    put(CurrentRecorder().SettingsImage, 26, f.EW);
    put(CurrentRecorder().SettingsImage, 27, f.BK);
    put(CurrentRecorder().SettingsImage, 28, f.LK);
    put(CurrentRecorder().SettingsImage, 29, f.Tmode);
}

namespace {

// Registers 133..193 cleared and the secondary interval in 165..171.
void putGpsSecondaryInterval(std::span<uint8_t> image) {
    // Clears the receive-code registers from 133 on as well, so the codes must be written after
    // this call.
    zero(image, 133, 193);
    const TIntervalDefinition& si = SequenceServices().GpsSiInterval();
    int flags = 0;
    // Seconds take precedence: 1 hour 30 minutes gives 4 | 2 = 6, but with 10 seconds added the
    // flag is 1, although hours and minutes are still stored below.
    if (si.Seconds > 0)
        flags = 1;
    else
        flags = (si.Minutes > 0 ? 2 : 0) | (si.Hours > 0 ? 4 : 0);
    put(image, 165, flags);
    put(image, 166, si.Hours & 0xFF);
    put(image, 167, 0);
    put(image, 168, si.Minutes & 0xFF);
    put(image, 169, si.Seconds & 0xFF);
    // The count is split low byte first: 300 puts 44 in register 170 and 1 in 171.
    put(image, 170, si.Count & 0xFF);
    put(image, 171, si.Count >> 8);
}

void putReceiveCodes(std::span<uint8_t> image, int firstRegister, const TGpsReceiveCodes& codes) {
    put(image, firstRegister, codes.CorH & 0xFF);
    put(image, firstRegister + 1, codes.CorM & 0xFF);
    put(image, firstRegister + 2, codes.CorN0 & 0xFF);
    put(image, firstRegister + 3, codes.CorN1 & 0xFF);
}

} // namespace

void PutGpsSettingsSingle() {
    PutGpsSettingsSingle(CurrentRecorder().SettingsImage);
}

void PutGpsSettingsSingle(std::span<uint8_t> Image) {
    putGpsSecondaryInterval(Image);
    putReceiveCodes(Image, 133, SequenceServices().GpsReceiveCodes());
}

void PutGpsSettingsMulti() {
    PutGpsSettingsMulti(CurrentRecorder().SettingsImage);
}

void PutGpsSettingsMulti(std::span<uint8_t> Image) {
    putGpsSecondaryInterval(Image);
    const auto& codes = SequenceServices().MgpsReceiveCodes();
    // Set k starts at 133 + 4k, so set 2 fills 141..144. Eight sets reach register 164, just below
    // the interval at 165; a ninth would overwrite it.
    for (std::size_t k = 0; k < codes.size(); ++k)
        putReceiveCodes(Image, 133 + 4 * static_cast<int>(k), codes[k]);
}

// --- Clock values -------------------------------------------------------------------------------

void DecodeMidStartDateTime(TDateTime& Date, TDateTime& Time) {
    bool bad = false;
    auto checked = [&bad](int value, bool outOfRange, int replacement) {
        if (!outOfRange)
            return value;
        bad = true;
        return replacement;
    };
    const TStartDate date = DecodeStartDate(CurrentRecorder().MidImage);
    // An assignment, so it has to stand before the checked() calls, which can only turn the flag
    // on.
    bad = date.OutOfRange;
    const int second = checked(reg(CurrentRecorder().MidImage, 21), reg(CurrentRecorder().MidImage, 21) > 59, 0);
    const int minute = checked(reg(CurrentRecorder().MidImage, 22), reg(CurrentRecorder().MidImage, 22) > 59, 0);
    // A value out of range is replaced so that a usable time still results: an hour of 31 becomes
    // 12, while minutes and seconds fall back to 0. One message then covers all such replacements.
    const int hour = checked(reg(CurrentRecorder().MidImage, 23), reg(CurrentRecorder().MidImage, 23) > 23, 12);

    const QString timeError = QStringLiteral("Error in recorder RID start time");
    Date = date.Date();
    if (date.NoSuchDate)
        VornMessageBox(QStringLiteral("Error in recorder RID start date"), QString(), MB_ICONSTOP);
    if (!TryEncodeTime(hour, minute, second, 0, Time)) {
        VornMessageBox(timeError, QString(), MB_ICONSTOP);
        Time = 0;
    }
    if (bad)
        VornMessageBox(timeError, QString(), MB_ICONSTOP);
}

int64_t ReadIoBufferElapsedCount() {
    // Register 39 says which parts count. With flags 3, register 36 = 10 and a word of 300, a
    // feature A recorder gives 310. Without feature A, bit 2 selects register 35 instead, so a 5
    // there gives 15, and the word needs bit 4.
    const int flags = reg(Form2.IoBuffer, 39);
    const int64_t word = reg(Form2.IoBuffer, 33) + 256 * reg(Form2.IoBuffer, 34);
    int64_t count = (flags & 1) ? reg(Form2.IoBuffer, 36) : 0;
    if (haveModel() && CurrentLogger->HasFirmwareFeatureA()) {
        if (flags & 2)
            count += word;
    } else {
        if (flags & 2)
            count += reg(Form2.IoBuffer, 35);
        if (flags & 4)
            count += word;
    }
    return count;
}

void CalcRecorderClockDrift() {
    TDateTime date = 0;
    TDateTime time = 0;
    // Can show message boxes when the start registers in MidImage are not a valid date or time.
    DecodeMidStartDateTime(date, time);
    const int64_t startSec = roundedUnits(date + time, 86400).value_or(0);

    // A .MED that does not load would leave another sequence's registers in MedImage.
    const bool medLoaded = !CurrentRecorder().MidBase.isEmpty() && LoadRegisterImage(CurrentRecorder().MidBase + QStringLiteral(".MED"));
    // medLoaded is tested before MedImage is read, so register 47 comes from this sequence's file.
    // A registered power-down also rules out a drift value.
    bool valid = medLoaded && reg(CurrentRecorder().MidImage, 45) == 0 && reg(CurrentRecorder().MedImage, 47) == 7 && !CurrentRecorder().PowerDownRegistered;

    int64_t pcRounded = 0;
    int64_t drift = 0;
    if (valid) {
        const TDateTime pcTime = CurrentRecorder().CurrentClk.PcTime;
        std::optional<int64_t> pc;
        // Only the interval units the recorder knows; any other code has no time base.
        switch (reg(Form2.IoBuffer, 46)) {
        // The PC time is rounded to the recorder's own unit and then expressed in seconds, so that
        // a coarse count is not compared with a finer clock. With code 2, 10:29:40 becomes 10:30,
        // or 37800 seconds into the day.
        case 1:
            pc = roundedUnits(pcTime, 86400);
            break;
        case 2:
            if (const auto minutes = roundedUnits(pcTime, 1440))
                pc = *minutes * 60;
            break;
        case 4:
        case 6:
            if (const auto hours = roundedUnits(pcTime, 24))
                pc = *hours * 3600;
            break;
        default:
            break;
        }
        std::optional<int64_t> estimateStart;
        if (pc) {
            const int64_t elapsed = ReadIoBufferElapsedCount();
            SequenceServices().EstimateNmsDuration(2);
            estimateStart = roundedUnits(EstimateResultsBase().NmsCalcResult.MeasurementStart, 86400);
            if (estimateStart) {
                pcRounded = *pc;
                // Positive when the recorder's count is ahead: a start at 1000 with 3605 elapsed
                // against a PC time of 4600 gives 5.
                drift = *estimateStart + elapsed - pcRounded;
            }
        }
        valid = pc && estimateStart;
    }
    // The texts below are written in any case and read 0 when no drift could be found, so users of
    // them must look at this flag.
    CurrentRecorder().ClockDriftValid = valid;

    // Every operand is bounded by the date range, so the product stays within 64 bits.
    const int64_t span = std::llabs(pcRounded - startSec);
    // The division drops the fraction and the sign: 5 seconds over a week of 604800 give 8. A span
    // of 0 gives 0 instead of a division by zero.
    const int64_t ppm = span == 0 ? 0 : std::llabs(drift * 1000000) / span;
    CurrentRecorder().ClockDriftSecondsText = QString::number(drift);
    CurrentRecorder().ClockDriftPpmText = QString::number(ppm);
}

// --- Clock register test ------------------------------------------------------------------------

uint8_t TestRecorderClock(const TProgressLineProc& AddLine, const TProgressLineProc& ReplaceLast) {
    // Returns 2 when the control bytes read back as expected, 1 when no model is chosen or a
    // transfer fails, and 0 when the recorder answers with other values.
    call(AddLine, QStringLiteral("Testing CLK-Write"));
    if (!haveModel()) {
        call(ReplaceLast, QStringLiteral("Testing CLK-Write \tFault"));
        return 1;
    }
    const int m = modelNr();
    const uint8_t fw = firmware();
    const bool featureA = CurrentLogger->HasFirmwareFeatureA();
    const bool powerCycle = LoggerPowerCycle[currentModel()];

    uint8_t a = 0x06;
    // The firmware cases of model 22 come first, so they win over feature A and the power cycle.
    if (m == 22 && fw < 6)
        a = 0x30;
    else if (m == 22 && fw == 6)
        a = 0x20;
    else if (featureA)
        a = powerCycle ? 0x30 : 0x20;

    uint8_t b = featureA ? 0x00 : 0x20;
    // Overrides the default in order: model 32 gets 0x00 even with a power cycle, and model 25
    // gets 0x28 even with feature A.
    if (m == 32)
        b = 0x00;
    else if (m == 25 || m == 31 || m == 15 || powerCycle)
        b = 0x28;
    else if (m == 22 && fw < 6)
        b = 0x08;

    put(Form2.IoBuffer, 1, a);
    put(Form2.IoBuffer, 2, b);
    Delay.Wait(ClockCommandDelayMs);

    // A model 0 recorder on the legacy protocol uses other forms of both transfers; the write and
    // the read must follow the same choice.
    const bool legacy = m == 0 && CurrentRecorder().LegacyProtocol;
    if (!WriteEchoed(cmdWriteClockControl, 2, 1, !legacy)) {
        call(ReplaceLast, QStringLiteral("Testing CLK-Write \tFault"));
        return 1;
    }
    call(ReplaceLast, QStringLiteral("Testing CLK-Write/Read"));
    Delay.Wait(ClockCommandDelayMs);
    const bool read =
        legacy ? ReadNoAck(cmdReadClockControl, 2) : ReadAcked(cmdReadClockControl, 2, 0, false);
    if (!read) {
        call(ReplaceLast, QStringLiteral("Testing CLK-Write/Read \tFault"));
        return 1;
    }
    // The read has replaced the bytes in IoBuffer, so the comparison uses a and b. With b = 0x28 a
    // reply of 0xA8 passes and 0x20 does not; with b = 0 any second byte passes.
    call(ReplaceLast, QStringLiteral("Testing CLK-Write/Read Compare"));
    // The recorder may set further bits of the second byte; only B's must be there.
    if (reg(Form2.IoBuffer, 1) != a || (reg(Form2.IoBuffer, 2) & b) != b)
        return 0;
    call(ReplaceLast, QStringLiteral("Testing CLK-Write/Read Compare\tOK"));
    return 2;
}

// --- File ---------------------------------------------------------------------------------------

bool WriteSettingsImageFile(const QString& FileName) {
    if (!haveModel()) {
        lastError = FileName + QStringLiteral(": no recorder model");
        return false;
    }
    const std::size_t count = CurrentLogger->GetRidLength();
    // One byte more than the register count is needed, because element 0 precedes register 1.
    if (CurrentRecorder().SettingsImage.size() < count + 1) {
        lastError = QStringLiteral("%1: %2 registers asked for, the settings image holds %3")
                        .arg(FileName)
                        .arg(count)
                        .arg(CurrentRecorder().SettingsImage.empty() ? 0 : CurrentRecorder().SettingsImage.size() - 1);
        return false;
    }
    QString error;
    // The file begins with register 1, so register r is found at file offset r - 1.
    if (!SaveFileAtomically(FileName, std::span<const uint8_t>(CurrentRecorder().SettingsImage).subspan(1, count), &error)) {
        lastError = error;
        return false;
    }
    return true;
}

QString SettingsToolsErrorText() {
    return lastError;
}

void ResetSettingsTools() {
    CurrentRecorder().CompareErrorPosition = 0;
    lastError.clear();
}
