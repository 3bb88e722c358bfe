/*
 * Writes the report of a finished retrieval as a text file beside the measurement's data.
 * WriteMitFile checks that there is a measurement, then has WriteReportFile run writeReport, which
 * puts out the sections in their fixed order and asks DecodingRulesOf which of them the model and
 * firmware need. Registers come from the MidImage of the recorder passed in, but the transfer
 * counters, estimate and statistics are shared program state and must still belong to that
 * retrieval. The group lines written here also serve the recorder report through a hook.
 */
#include "operations/RetrievalReport.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GroupUtils.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerGroup.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "core/Statistics.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "recorder/RegisterDumps.h"
#include "recorder/families/DecodingRules.h"
#include "operations/ReportLines.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The reason the latest WriteMitFile failed; each new attempt clears it first.
QString lastError;

using namespace ReportLines;

// The retrieval report aligns its values at this width.
constexpr uint8_t LabelWidth = 25;

// A register the MID image does not hold reads as 0, which the sections below treat as a count of
// none.
uint8_t reg(const TRecorder& Recorder, int r) {
    return ImageByte(Recorder.MidImage, r).value_or(0);
}

// Gives codes without a text a line of their own wording, so the report has a status line for
// every value.
QString statusLine(uint8_t value) {
    const QString line = StatusLine(value, LabelWidth);
    return line.isEmpty() ? QStringLiteral("\tStatus ") + Num(value) + QStringLiteral("               : Unknown") : line;
}

// The false leaves the dashes to the estimate's table, so the sonic and GPS rows follow their head
// directly.
void measurementBlock(const TRecorder& Recorder, TextWriter& F, const TDecodingRules& rules) {
    WriteMeasurementTable(F, MeasurementTableOf(rules.RetrievalTable), Recorder.MidImage, false);
}

// The pack counters are those of Form2.Download, so the report has to be written before another
// transfer changes them.
void communicationLines(TextWriter& F) {
    F.writeLine(QStringLiteral("\tCommunication statistics"));
    F.writeLine(QStringLiteral("\t\tRequested bytes  : ") + Num(CurrentRecorder().RequestedByteCount));
    F.writeLine(QStringLiteral("\t\tReceived bytes   : ") + CurrentRecorder().RetrievedBytesText);
    F.writeLine(QStringLiteral("\t\tRequested packs  : ") + Num(Form2.Download.TotalBlocks));
    F.writeLine(QStringLiteral("\t\tReceived packs   : ") + Num(Form2.Download.LastGoodBlock));
    F.writeLine(QStringLiteral("\t\tRe-sent packs    : ") + Num(Form2.Download.ResentBlocksTotal));
    F.writeLine(QStringLiteral("\t\tEmpty packs      : ") + Num(Form2.Download.EmptyBlockCount));
    F.writeLine(QStringLiteral("\t\tNumber of errors : ") + Num(Form2.Download.BlockErrorCount));
    // A stop by the user is not worded as an error. For other codes the upper bound keeps the
    // index inside ComErrorTitles; a code beyond it prints no line.
    if (Form2.LastComError == rceCancelled)
        F.writeLine(QStringLiteral("\t\tRetrieval of data stopped by user"));
    else if (Form2.LastComError != rceOk && Form2.LastComError < RecorderComErrorCount)
        F.writeLine(QStringLiteral("\t\tError message    : ") + ComErrorTitles[Form2.LastComError]);
}

// Register 57 holds the number of power-downs. One alone is put down to the battery; from two on
// the likely cause depends on whether the model sits in a box or on a cable. The shared tail comes
// last whatever the count, because it reports the detections that do not raise it.
void powerDownLines(const TRecorder& Recorder, TextWriter& F, TLoggerType m, const TDecodingRules& rules) {
    const uint8_t count = reg(Recorder, 57);
    if (count > 0) {
        F.writeLine(QStringLiteral("\tPower-down count     : ") + Num(count));
        if (count == 1)
            F.writeLine(QStringLiteral("\t Possibly caused by   : Expired battery"));
        else if (LoggerBoxFamily[m])
            F.writeLine(QStringLiteral("\t Possibly caused by   : Bad battery connection"));
        else
            F.writeLine(QStringLiteral("\t Possibly caused by   : Bad cable connection"));
        // The model table and the decoding rules must both allow the positions before they are
        // looked up.
        if (LoggerPowerDownPosition[m] && rules.PowerDownPositionsReadable) {
            // The positions are the ID memory's as read at the connect.
            QString first;
            // Position 1 is the first power-down and 2 the last. With a count of 1 there is no
            // separate last one, so the second lookup is left out.
            MeasurementsAtAddressText(SourceRidImage, 1, first);
            if (count == 1) {
                F.writeLine(QStringLiteral("\t\tOccured before measurement nr: ") + first);
            } else {
                QString last;
                MeasurementsAtAddressText(SourceRidImage, 2, last);
                F.writeLine(QStringLiteral("\t\tOccured first before meas. nr: ") + first);
                F.writeLine(QStringLiteral("\t\tOccured last before meas. nr.: ") + last);
            }
        }
    }
    WritePowerDownTail(F, m, Recorder.MidImage);
}

// Depth in decimetres of a logic-level pressure count, kept to 16 bits as the recorder's
// word is.
int64_t logicDepth(int64_t count) {
    const TPressCalRange& range = CurrentRecorder().PressCalRange;
    // Multiplying before dividing keeps the fraction of the factor. With BinMin 200, a factor of
    // 50 and a count of 700 this gives 500 * 50 / 100 = 250; a DepthAtMin of 1.5 then adds 15,
    // which makes 265 dm.
    const int64_t steps = std::llabs(count - range.BinMin) * SequenceServices().LogicLevelFactor() / 100;
    const Extended atMin = Extended(range.DepthAtMin) * 10;
    // A calibration depth that is infinite, not a number or very large counts as 0, since rounding
    // it to an integer could leave the range of int64_t.
    const int64_t offset = std::isfinite(static_cast<double>(atMin)) && std::fabs(atMin) < 1e15L
                               ? RoundHalfEven(atMin)
                               : 0;
    // The remainder of a negative number is negative in C++, so 65536 is added and the remainder
    // taken again: -10 becomes 65526, while 265 stays 265.
    return ((steps + offset) % 65536 + 65536) % 65536;
}

// Both limits are stored high byte first, the factory limit in factoryReg and the register after
// it. Each is shown as the raw count and as the depth logicDepth makes of it.
void logicLimitLines(const TRecorder& Recorder, TextWriter& F, int factoryReg) {
    const int64_t used = 256 * reg(Recorder, 59) + reg(Recorder, 60);
    const int64_t factory = 256 * reg(Recorder, factoryReg) + reg(Recorder, factoryReg + 1);
    F.writeLine();
    F.writeLine(QStringLiteral("\tPressure logic limit:   (bin) / (dm)"));
    F.writeLine(QStringLiteral("\t                Used:     ") + Num(used) + QStringLiteral(" / ") +
                Num(logicDepth(used)));
    F.writeLine(QStringLiteral("\t             Factory:     ") + Num(factory) + QStringLiteral(" / ") +
                Num(logicDepth(factory)));
    F.writeLine();
}

void statisticsLines(TextWriter& F, TLoggerType m) {
    const TConversionResults& res = ConversionResults();
    TChannelStatisticsSet& stats = ChannelStatistics();
    // The channel count is held between 0 and the smaller of the caption list's size and
    // MaxStatisticsChannels, so a count that does not match the lists cannot run the loops past
    // them.
    const int channels = std::clamp(res.Captions.DatChannelCount, 0,
                                    std::min<int>(static_cast<int>(res.Captions.ChannelCaptions.size()),
                                                  MaxStatisticsChannels));
    // The capacity measured for the recorder comes first; the model table's size stands in when it
    // is zero or negative.
    int64_t capacity = GetMemoryCapacityBytes();
    if (capacity <= 0)
        capacity = LoggerTypeTable[m].MemoryBytes;
    const QString three = SpaceString(3);
    const QString six = SpaceString(6);

    F.writeLine();
    F.writeLine();
    F.writeLine(QStringLiteral("\t    Statistical Data"));
    F.writeLine(Dashes(28));
    F.writeLine();
    F.writeLine(QStringLiteral("\tUnit value statistics"));
    F.writeLine(QStringLiteral(
        "\tParameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Median"));
    F.writeLine(Dashes(90));
    for (int c = 1; c <= channels; ++c) {
        // Channels are counted from 1 in the statistics and from 0 in the captions, hence the c -
        // 1 below. The reference is not const because the share is stored back in the shared
        // statistics: 3000 bytes of 8000 leave 37.5 in MemPercent.
        TChannelStatistics& s = stats.Channel[static_cast<std::size_t>(c)];
        // A model without any memory size (model 28) has no share to give.
        s.MemPercent = capacity > 0 ? Extended(s.BytesUsed) * 100 / Extended(capacity) : Extended(0);
        F.writeLine(QStringLiteral("\t") +
                    PadRight(res.Captions.ChannelCaptions[static_cast<std::size_t>(c - 1)], 20) + three +
                    Int64ToStrWidth(7, s.Count) + three + FloatToStrFixed(10, 2, s.MemPercent) + six +
                    FloatToStrFixed(8, 1, s.ValueMin) + three + FloatToStrFixed(8, 1, s.ValueMax) + three +
                    FloatToStrFixed(8, 1, s.ValueMean) + three + FloatToStrFixed(8, 1, s.ValueMid));
    }
    F.writeLine();
    F.writeLine(QStringLiteral("\tDecimal value statistics"));
    F.writeLine(QStringLiteral(
        "\tParameter             Nr.Points      Bytes used       Min        Max    Average     Median"));
    F.writeLine(Dashes(90));
    // The same channels again with the raw values as integers, and the bytes themselves in place
    // of their share of the memory.
    for (int c = 1; c <= channels; ++c) {
        const TChannelStatistics& s = stats.Channel[static_cast<std::size_t>(c)];
        F.writeLine(QStringLiteral("\t") +
                    PadRight(res.Captions.BinChannelCaptions[static_cast<std::size_t>(c - 1)], 20) + three +
                    Int64ToStrWidth(7, s.Count) + three + Int64ToStrWidth(10, s.BytesUsed) + six +
                    Int64ToStrWidth(8, s.RawMin) + three + Int64ToStrWidth(8, s.RawMax) + three +
                    Int64ToStrWidth(8, s.RawMean) + three + Int64ToStrWidth(8, s.RawMid));
    }
}

// Runs inside WriteReportFile, so F is a memory buffer and fileName is only printed. CurrentLogger
// must be set, which WriteMitFile has checked.
void writeReport(const TRecorder& Recorder, TextWriter& F, const QString& fileName, bool WithStatistics) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const TDecodingRules rules = DecodingRulesOf(m, CurrentLogger->Firmware);
    const TMBC_RES& r = EstimateResultsBase().NmsCalcResult;

    int32_t measurements = 0;
    int32_t bytes = 0;
    ReportMemoryCapacity(Recorder, measurements, bytes);
    TDateTime firstMeasurement = 0;
    // Returns the initiation time and sets firstMeasurement through the reference, so it has to
    // run before any line that prints either.
    const TDateTime initiation = GetStartTimes(SourceMidImage, false, firstMeasurement);

    // Width 26 lines the head's colons up with the fixed labels of the capacity and sequence lines
    // that follow; the later sections use LabelWidth, which is one less.
    WriteReportHead(F, fileName, QStringLiteral("Date & Time"), 52, 26);
    F.writeLine(QStringLiteral("\tMemory capacity(Meas/Byte): ") + Num(measurements) + QStringLiteral(" / ") +
                Num(bytes));
    F.writeLine(QStringLiteral("\tMeasurement seq. number   : ") + Recorder.MidSequenceText);
    if (rules.ArticProgram)
        F.writeLine(QStringLiteral("\tArtic program: ") + CurrentRecorder().ArticProgramText);
    F.writeLine(Dashes(46));
    F.writeLine();

    F.writeLine(Recorder.RetrieveUserDefined ? QStringLiteral("\tRetrieved according to    : User definition")
                                    : QStringLiteral("\tRetrieved according to    : Recorder definition"));
    // A memory that wraps overwrites its start, so the number of recycles is needed to read the
    // current measurement number, again at three bytes each.
    if (rules.WrappingMemory) {
        F.writeLine(QStringLiteral("\tNumber of memory recycles : ") + Num(Recorder.Type3MemoryWrapped));
        F.writeLine(QStringLiteral("\tCurrent no. of meas.      : ") + Num(Recorder.ConversionByteCount / 3));
    }
    communicationLines(F);
    powerDownLines(Recorder, F, m, rules);
    F.writeLine(Dashes(46));
    F.writeLine();

    F.writeLine(QStringLiteral("\tRecorder initiation time : ") + TimeText(initiation));
    F.writeLine(QStringLiteral("\tMeasurement start time   : ") + TimeText(firstMeasurement));
    F.writeLine(QStringLiteral("\tPC connection time       : ") + Recorder.ConnectionTimeText);
    F.writeLine(QStringLiteral("\tData retrieval time      : ") + TimeText(Now()));
    // Register 47 is the status and register 45 the mode. The initiation time is passed on because
    // a sleeping recorder shows it as the time it was put to sleep.
    F.writeLine(statusLine(reg(Recorder, 47)));
    WriteModeLines(F, reg(Recorder, 45), initiation, LabelWidth);
    measurementBlock(Recorder, F, rules);
    if (rules.WrappingMemory)
        WriteRecycleLines(F);
    WriteMeasurementTimeLines(F);
    F.writeLine();
    F.writeLine(QStringLiteral("\tEstimated battery life calculations"));
    F.writeLine(QStringLiteral("\t       At initiation time (%) : ") + Num(r.BatteryAtStart));
    F.writeLine(QStringLiteral("\t     At connection time (%) : ") + Num(r.BatteryAtConnection));
    F.writeLine(QStringLiteral("\t            Remaining now (%) : ") + Num(r.BatteryNow));
    WriteCrcTestLines(F, QStringLiteral("MID"));
    F.writeLine(Dashes(46));
    F.writeLine();

    if (rules.SoundLevelReference) {
        F.writeLine(QStringLiteral("\tLevel referance number        : ") + Num(reg(Recorder, 60)));
        F.writeLine();
    }
    // For other models the group lookup is skipped and the report goes straight on to the
    // sequence.
    if (CurrentLogger->IsRadioType())
        WriteSequenceGroupInfo(F);
    // The block's start time is the first measurement's; the start delay counts from the
    // initiation.
    WriteSequenceDescription(F, Recorder.MidImage, firstMeasurement, initiation);
    if (rules.GpsCodes) {
        F.writeLine(QStringLiteral("\tDigital filter: "));
        WriteGpsReceiveCodeLines(F, Recorder.MidImage);
    }
    // The rule is both switch and address: 0 means the model has no logic limit, any other value
    // is the register of the factory limit's high byte.
    if (rules.LogicLimitRegister != 0)
        logicLimitLines(Recorder, F, rules.LogicLimitRegister);
    if (WithStatistics)
        statisticsLines(F, m);
    // A form feed closes the report, so that text printed after it starts on a new page.
    F.writeLine(QStringLiteral("\f"));
}

} // namespace

// Needs a current logger and a MidBase, from which the file name is made by adding .MIT. Without
// either it returns false before any file is touched. The lambda may hold references to the
// arguments because WriteReportFile calls it before returning.
bool WriteMitFile(const TRecorder& Recorder, bool WithStatistics) {
    lastError.clear();
    if (!CurrentLogger || Recorder.MidBase.isEmpty()) {
        lastError = QStringLiteral("No measurement for the report");
        return false;
    }
    const QString fileName = Recorder.MidBase + QStringLiteral(".MIT");
    return WriteReportFile(
        fileName, [&](TextWriter& F) { writeReport(Recorder, F, fileName, WithStatistics); }, lastError);
}

QString RetrievalReportErrorText() {
    return lastError;
}

// A member without an owning group prints an empty group name and counts as having its minutes
// interval off. The minutes shift is written only when that interval is on. Index starts at 0, so
// the first member is shown as 1.
void WriteMitGroupInfo(const TGroupMember& Member, TextWriter& F) {
    const TLoggerGroup* group = Member.Owner;
    const bool minutesOn = group && group->MinutesIntervalOn != 0;
    F.writeLine();
    F.writeLine(QStringLiteral("\tIn Group : ") + (group ? group->GetName() : QString()));
    F.writeLine(QStringLiteral("\t   Member: ") + Num(Member.Index + 1) + QStringLiteral("Alias: ") + Member.Alias);
    F.writeLine(QStringLiteral("\tRF interval (min): ") + Num(Member.RfInterval));
    F.writeLine(QStringLiteral("\tMinutes int. ON: ") + (minutesOn ? QStringLiteral("True") : QStringLiteral("False")));
    if (minutesOn)
        F.writeLine(QStringLiteral("\tMinutes shift: ") + Num(Member.MinutesShift));
    F.writeLine(QStringLiteral("\tSeconds shift: ") + Num(Member.SecondsShift));
}

// Finds the members by the current logger's sequence number, serial number and type, and writes
// one block for each member handed to the callback. Without a current logger it writes nothing,
// which matters because the hook can call it outside WriteMitFile.
void WriteSequenceGroupInfo(TextWriter& F) {
    if (!CurrentLogger)
        return;
    ForMemberOfSequence(CurrentLogger->SequenceNumber, static_cast<uint16_t>(CurrentLogger->SerialNumber),
                        CurrentLogger->GetLoggerType(),
                        [&F](TGroupMember& Member) { WriteMitGroupInfo(Member, F); });
}

// Has to run before a recorder report is written for that report to contain the group lines. The
// lambda captures nothing, so it can stay registered for as long as the program runs.
void InstallRecorderReportGroupLines() {
    SetRitGroupInfoHook([](TextWriter& F) { WriteSequenceGroupInfo(F); });
}

// Clears the error text only; a hook set by InstallRecorderReportGroupLines stays in place.
void ResetRetrievalReport() {
    lastError.clear();
}
