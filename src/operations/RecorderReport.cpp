/*
 * Writes the recorder report, a text file named after the recorder's RidBase, and supplies text
 * builders that other reports can share. WriteRitFile checks that there is a recorder and passes
 * writeReport to WriteReportFile, which gives it the writer; the helpers add their lines to that
 * writer in report order. Register values come from the RID image, while the model's decoding
 * rules choose which blocks appear. The battery figures are only read from the estimate results,
 * so the estimate must have been made before.
 */
#include "operations/RecorderReport.h"

#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/SequenceServices.h"
#include "recorder/SequenceTexts.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "recorder/RegisterDumps.h"
#include "recorder/families/DecodingRules.h"
#include "operations/ReportLines.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include <QString>
#include <cstdint>
#include <span>


namespace {

TRitGroupInfoHook groupInfoHook;
QString lastError;

using namespace ReportLines;

// The recorder report aligns its values at this width.
constexpr uint8_t LabelWidth = 30;

// A register the image does not hold reads as 0, so a short image gives a power-down count of 0
// and a state other than sleeping, not an error.
uint8_t reg(const TRecorder& Recorder, int r) {
    return ImageByte(Recorder.RidImage, r).value_or(0);
}

QString statusLine(uint8_t value) {
    const QString line = StatusLine(value, LabelWidth);
    // An empty text means StatusLine has no wording for the value; the number is then printed, so
    // that an unknown status still shows in the report.
    return line.isEmpty() ? QStringLiteral("\tStatus (") + Num(value) + QStringLiteral(")          : Unknown") : line;
}

void measurementBlock(const TRecorder& Recorder, TextWriter& F, const TDecodingRules& rules) {
    WriteMeasurementTable(F, MeasurementTableOf(rules.RecorderReportTable), Recorder.RidImage, true);
}

void powerDownLines(const TRecorder& Recorder, TextWriter& F, TLoggerType m, const TDecodingRules& rules) {
    const uint8_t count = reg(Recorder, 57);
    if (count > 0) {
        F.writeLine(QStringLiteral("\tPower-down count     : ") + Num(count));
        // The cause is inferred from the count: a single power-down is put down to the battery,
        // two or more to a bad connection, worded by the model's box family.
        if (count == 1)
            F.writeLine(QStringLiteral("\tPossibly caused by   : Expired battery"));
        else if (LoggerBoxFamily[m])
            F.writeLine(QStringLiteral("\tPossibly caused by   : Bad battery connection"));
        else
            F.writeLine(QStringLiteral("\tPossibly caused by   : Bad cable connection"));
        // Index 1 asks for the first event and 2 for the last; with a count of 1 they would be the
        // same, so only the first is asked for.
        if (LoggerPowerDownPosition[m] && rules.PowerDownPositionsReadable) {
            QString first;
            MeasurementsAtAddressText(SourceRidImage, 1, first);
            if (count == 1) {
                F.writeLine(QStringLiteral("\tOccured after measurement nr: ") + first);
            } else {
                QString last;
                MeasurementsAtAddressText(SourceRidImage, 2, last);
                F.writeLine(QStringLiteral("\tOccured first after meas. nr: ") + first);
                F.writeLine(QStringLiteral("\tOccured last after meas. nr : ") + last);
            }
        }
    }
    // Outside the count test: the tail is called for even without a power-down.
    WritePowerDownTail(F, m, Recorder.RidImage);
}

void gpsLines(const TRecorder& Recorder, TextWriter& F) {
    F.writeLine(QStringLiteral("\tDigital filter : "));
    WriteGpsReceiveCodeLines(F, Recorder.RidImage);
}

void setSequenceFromRid(TRecorder& Recorder) {
    // Low byte first: 210 in register 43 and 4 in register 44 give 210 + 1024 = 1234. This changes
    // the recorder object, which is why writeReport cannot take it as const.
    Recorder.MidSequenceNumber = static_cast<uint16_t>(reg(Recorder, 43) + 256 * reg(Recorder, 44));
    Recorder.MidSequenceText = QString::number(Recorder.MidSequenceNumber);
}

// CurrentLogger is used here without a test, as WriteRitFile has made it. FromFile says that the
// data come from an opened file and not from a connected recorder, which changes the times, the
// sequence number and the battery lines.
void writeReport(TRecorder& Recorder, TextWriter& F, const QString& fileName, bool FromFile) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const int nr = static_cast<int>(m);
    const TDecodingRules rules = DecodingRulesOf(m, CurrentLogger->Firmware);
    const TMBC_RES& r = EstimateResultsBase().NmsCalcResult;

    int32_t measurements = 0;
    int32_t bytes = 0;
    ReportMemoryCapacity(Recorder, measurements, bytes);
    TDateTime firstMeasurement = 0;
    // Returns the initiation time and hands back the first measurement's through its last
    // argument; both are needed again for the sequence description at the end.
    const TDateTime initiation = GetStartTimes(SourceRidImage, true, firstMeasurement);
    // An opened file shows its own sequence, not the one loaded before it.
    if (FromFile)
        setSequenceFromRid(Recorder);

    WriteReportHead(F, fileName, QStringLiteral("File creation Date & Time"), 54, 27);
    F.writeLine(QStringLiteral("\tMemory capacity (Meas/Byte): ") + Num(measurements) +
                QStringLiteral(" / ") + Num(bytes));
    F.writeLine(QStringLiteral("\tMeasurement sequence number: ") + Recorder.MidSequenceText);
    if (rules.ArticProgram)
        F.writeLine(QStringLiteral("\tArtic program: ") + CurrentRecorder().ArticProgramText);
    F.writeLine();
    F.writeLine(Dashes(54));
    F.writeLine(QStringLiteral("\tRecorder was started from PC  : ") + TimeText(initiation));
    F.writeLine(QStringLiteral("\tPC Connection Time            : ") +
                (FromFile ? Recorder.RidFileDateText : Recorder.ConnectionTimeText));

    const uint8_t state = reg(Recorder, 45);
    // A sleeping recorder gets no status, measurement times or measurement table; battery,
    // power-down and CRC lines are written in either state.
    const bool sleeping = state == 1;
    WriteModeLines(F, state, initiation, LabelWidth);

    if (!sleeping) {
        F.writeLine(statusLine(reg(Recorder, 47)));
        if (FromFile) {
            F.writeLine();
            F.writeLine(QStringLiteral("\t                Last known settings                   "));
            F.writeLine(Dashes(54));
            F.writeLine(Dashes(54));
            setSequenceFromRid(Recorder);
        }
        WriteMeasurementTimeLines(F);
        if (rules.SoundLevelReference) {
            F.writeLine(QStringLiteral("\tLevel reference number        : ") + Num(reg(Recorder, 60)));
            F.writeLine();
        }
        measurementBlock(Recorder, F, rules);
        if (rules.WrappingMemory)
            WriteRecycleLines(F);
    }

    F.writeLine();
    F.writeLine(QStringLiteral("\tEstimated battery life calculations"));
    F.writeLine(QStringLiteral("\t       At initiation time (%) : ") + Num(r.BatteryAtStart));
    // For a file the connection lies in the past, so its figure is listed apart from the present
    // one.
    if (FromFile)
        F.writeLine(QStringLiteral("\t       At connection time (%) : ") + Num(r.BatteryAtConnection));
    F.writeLine(QStringLiteral("\t            Remaining now (%) : ") + Num(r.BatteryNow));

    powerDownLines(Recorder, F, m, rules);

    // The CRC test lines are written by the condition itself, so this call must stay first in it;
    // the extra line needs its true result as well as the flag.
    if (WriteCrcTestLines(F, QStringLiteral("RID")) && Recorder.CrcFailButReadsEqual)
        F.writeLine(QStringLiteral("\tCRC fault, passed on compare 2xRID"));

    // The hook may be empty, after a reset for instance; the radio block is then left out.
    if (CurrentLogger->IsRadioType() && groupInfoHook)
        groupInfoHook(F);

    // The one case left out is a sleeping model 0 recorder of the legacy protocol. The GPS lines
    // lie inside the block and go with it.
    if (!(nr == 0 && Recorder.LegacyProtocol && state == 1)) {
        F.writeLine();
        // The block's start time is the first measurement's, and the start delay counts
        // from the initiation.
        WriteSequenceDescription(F, Recorder.RidImage, firstMeasurement, initiation);
        if (rules.GpsCodes)
            gpsLines(Recorder, F);
    }
}

} // namespace


// --- Shared with the retrieval report ------------------------------------------------------

QString RecorderVersionText(const TRecorder& Recorder) {
    // Each firmware threshold reached adds or changes a mark. With firmware text 7.1, 9600 baud
    // and no threshold reached the result is "7.1  CRC8/9600"; the bank and CRC16 thresholds make
    // it "7.1  DM/CRC16/9600". CurrentLogger must be set.
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const uint8_t fw = CurrentLogger->Firmware;
    QString s = Recorder.FirmwareText;
    s += FirmwareAtLeast(fw, LoggerBank64KMinFirmware[m]) ? QStringLiteral("  DM/") : QStringLiteral("  ");
    s += FirmwareAtLeast(fw, LoggerCrc16MinFirmware[m]) ? QStringLiteral("CRC16/") : QStringLiteral("CRC8/");
    s += Num(Form2.ComBaudRate);
    if (FirmwareAtLeast(fw, LoggerFirmwareMinA[m]))
        s += QStringLiteral("/MSO");
    if (FirmwareAtLeast(fw, LoggerFirmwareMinB[m]))
        s += QStringLiteral("/RST");
    if (DecodingRulesOf(m, fw).BurstFirmware && Recorder.Type0BurstFirmware)
        s += QStringLiteral("/HighRes");
    return s;
}

QString RecorderMeasuresText(const TRecorder& Recorder) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    // Models without variants have one fixed text. For the others VariantIndex decides, and an
    // index not listed below, 0 and 1 included, counts as temperature only.
    if (!CurrentLogger->IsTVariant())
        return LoggerSensorNames[m];
    switch (Recorder.VariantIndex) {
    case 3:
    case 4:
        return QStringLiteral("Temperature and Conductivity");
    case 2:
        return QStringLiteral("Pressure only");
    default:
        return QStringLiteral("Temperature only");
    }
}

void ReportMemoryCapacity(const TRecorder& Recorder, int32_t& Measurements, int32_t& Bytes) {
    // The general capacity comes first, then variants 3 and 4 replace the measurement count while
    // Bytes keeps the general value. For variant 4 the EEPROM flag doubles 4194304 to 8388608.
    // Without a current logger the general values stand.
    GetMemoryCapacity(Measurements, Bytes);
    if (CurrentLogger && CurrentLogger->IsTVariant()) {
        if (Recorder.VariantIndex == 3)
            Measurements = 65374;
        else if (Recorder.VariantIndex == 4)
            Measurements = Recorder.EepromExtFlags[EepromExtModel25] ? 8388608 : 4194304;
    }
}

QString EstimateGroupLine(int Group) {
    const TMBC_RES& r = EstimateResultsBase().NmsCalcResult;
    // Group 1 is the first group; any other number gives the second. After the tab come 23
    // characters of name, 7 of count and a gap of 8, so the percentage starts 38 characters in
    // when the texts fit.
    return QStringLiteral("\t") + PadRight(Group == 1 ? r.Name1 : r.Name2, 23) +
           PadRight(Num(Group == 1 ? r.Count1 : r.Count2), 7) + QString(8, u' ') +
           PadRight(Num(Group == 1 ? r.Percent1 : r.Percent2), 7);
}

void WriteGpsReceiveCodeLines(TextWriter& F, std::span<const uint8_t> Image) {
    // Works on the image passed in, so a caller can give its own. A register outside it reads as
    // 0, which here means S, W and the global position code.
    const auto at = [Image](int r) -> uint8_t { return ImageByte(Image, r).value_or(0); };
    const uint8_t filter = at(59);
    // The bit of value 2 wins over that of value 1, so 3 gives "Three equal codes" just as 2 does.
    // Other bits are ignored: 4 gives "Sync and parity OK".
    F.writeLine(QStringLiteral("\tGood definition: ") + ((filter & 2) ? QStringLiteral("Three equal codes")
                                                         : (filter & 1)
                                                             ? QStringLiteral("Two equal codes")
                                                             : QStringLiteral("Sync and parity OK")));
    // Serial numbers up to 645 get the fixed global position text, and registers 25..29 are not
    // looked at.
    if (CurrentLogger->SerialNumber <= 645) {
        F.writeLine(QStringLiteral("\tPrim. receive code: Global position"));
        F.writeLine(QStringLiteral("\tResolution approx.: 1220 (m)"));
        return;
    }
    const QString ns = at(25) > 0 ? QStringLiteral("N") : QStringLiteral("S");
    const QString ew = at(26) > 0 ? QStringLiteral("E") : QStringLiteral("W");
    auto hemispheres = [&] {
        F.writeLine(QStringLiteral("\tLatitude hemisphere : ") + ns);
        F.writeLine(QStringLiteral("\tLongitude hemisphere: ") + ew);
    };
    // The code decides how much is printed: 1 adds the hemispheres, 2 also the sector from
    // registers 27 and 28. A code above 3 adds no lines.
    switch (at(29)) {
    case 0:
        F.writeLine(QStringLiteral("\tPrim. receive code: Global position"));
        F.writeLine(QStringLiteral("\tResolution approx.: 1220(m)"));
        break;
    case 1:
        F.writeLine(QStringLiteral("\tPrim. receive code  : FPS-1. Known N/S and E/W"));
        F.writeLine(QStringLiteral("\tResolution approx.  : 610(m)"));
        hemispheres();
        break;
    case 2:
        F.writeLine(QStringLiteral("\tPrim. receive code  : FPS-2. Known N/S, E/W and sector"));
        F.writeLine(QStringLiteral("\tResolution approx.  : 70(m)"));
        hemispheres();
        F.writeLine(QStringLiteral("\tSector:"));
        F.writeLine(QStringLiteral("\t   Latitude         : ") + Num(at(27)));
        F.writeLine(QStringLiteral("\t   Longitude        : ") + Num(at(28)));
        break;
    case 3:
        F.writeLine(QStringLiteral("\tPrim. receive code: Fixed FPS-ID code"));
        break;
    default:
        break;
    }
}

void SetRitGroupInfoHook(TRitGroupInfoHook Hook) {
    // Replaces the former hook; an empty one takes the radio block out of later reports.
    groupInfoHook = std::move(Hook);
}

bool WriteRitFile(TRecorder& Recorder, bool FromFile) {
    // Cleared first, so that the error text belongs to this call and not to an earlier one.
    lastError.clear();
    if (!CurrentLogger || Recorder.RidBase.isEmpty()) {
        lastError = QStringLiteral("No recorder for the report");
        return false;
    }
    const QString fileName = Recorder.RidBase + QStringLiteral(".RIT");
    // The name is used twice: as the path to write and, through the lambda, in the report's head.
    return WriteReportFile(
        fileName, [&](TextWriter& F) { writeReport(Recorder, F, fileName, FromFile); }, lastError);
}

QString RecorderReportErrorText() {
    return lastError;
}

void ResetRecorderReport() {
    // This text belongs to the recorder object, but writeReport prints it; left in place, it could
    // turn up in the next recorder's report.
    CurrentRecorder().ArticProgramText.clear();
    groupInfoHook = nullptr;
    lastError.clear();
}
