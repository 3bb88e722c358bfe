/*
 * Formats the lines the two reports have in common and saves a finished report. The small builders
 * return text, while the Write functions send lines to the TextWriter they are given. Register
 * values come from the image passed in; estimate results, counts and flags are read from
 * CurrentLogger, CurrentRecorder() and EstimateResultsBase(), so these must describe the same
 * recorder as the image. WriteReportFile runs the caller's function against a memory buffer and
 * passes the bytes on for saving.
 */
#include "operations/ReportLines.h"

#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/ProgramTitle.h"
#include "core/SequenceServices.h"
#include "core/CurrentLogger.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "recorder/RegisterDumps.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/EstimateRecords.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QString>
#include <cstdint>
#include <span>

namespace ReportLines {

namespace {

// A register outside the image counts as 0, so a short image gives zeros in the lines rather than
// stopping the report.
uint8_t at(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}

} // namespace

QString Num(long long Value) {
    return QString::number(Value);
}

QString Dashes(int N) {
    return QStringLiteral("\t") + QString(N, u'-');
}

QString PadRight(const QString& Text, uint8_t Width) {
    // PadRightSpaces works on its argument in place, hence the copy.
    QString s = Text;
    PadRightSpaces(Width, s);
    return s;
}

QString TimeText(TDateTime Time) {
    return FormatDateTime(u"ddddd tt", Time);
}

// The label "Recorder mode" has 13 characters, so at width 25 it gets 12 spaces before the colon.
// An empty label gives a continuation line whose value stands under the one above.
QString Labelled(const QString& Label, uint8_t LabelWidth, const QString& Value) {
    return QStringLiteral("\t") + PadRight(Label, LabelWidth) + QStringLiteral(": ") + Value;
}

QString StatusLine(uint8_t Value, uint8_t LabelWidth) {
    QString text;
    switch (Value) {
    case 0:
        text = QStringLiteral("Initiated without starting");
        break;
    case 1:
        text = QStringLiteral("Started but no meas. taken");
        break;
    case 2:
        text = QStringLiteral("Eeprom data memory full");
        break;
    case 7:
        text = QStringLiteral("Measuring OK");
        break;
    case 8:
        text = QStringLiteral("Fatal address write error");
        break;
    case 9:
        text = QStringLiteral("Initiation fault in SNMS");
        break;
    case 10:
        text = QStringLiteral("Restart fault: CLK error");
        break;
    case 11:
        text = QStringLiteral("POR before start measuring");
        break;
    default:
        // Leaves before Labelled adds its tab and colon, so the caller can tell an unknown code by
        // isEmpty().
        return QString();
    }
    return Labelled(QStringLiteral("Status (") + Num(Value) + QStringLiteral(")"), LabelWidth, text);
}

// Initiation is used for mode 1 alone, where it is printed as the time the recorder was put to
// sleep.
void WriteModeLines(TextWriter& F, uint8_t Mode, TDateTime Initiation, uint8_t LabelWidth) {
    const QString mode = QStringLiteral("Recorder mode");
    switch (Mode) {
    case 1:
        F.writeLine(Labelled(QStringLiteral("Recorder was last in"), LabelWidth,
                             QStringLiteral("Power saving sleep mode")));
        F.writeLine(Labelled(QStringLiteral("Recorder was put to sleep"), LabelWidth, TimeText(Initiation)));
        break;
    case 2:
        F.writeLine(Labelled(mode, LabelWidth, QStringLiteral("Sleep mode")));
        F.writeLine(Labelled(QString(), LabelWidth, QStringLiteral("Data already retrieved")));
        break;
    case 3:
        F.writeLine(Labelled(mode, LabelWidth, QStringLiteral("Sleep mode")));
        F.writeLine(Labelled(QString(), LabelWidth, QStringLiteral("Data NOT retrieved")));
        break;
    // Every other value counts as measuring, 0 included, which is also what a register missing
    // from the image reads as.
    default:
        F.writeLine(Labelled(mode, LabelWidth, QStringLiteral("Measurement mode")));
        break;
    }
}

// Type, number and version describe CurrentLogger and CurrentRecorder(), not an argument, so
// CurrentLogger must be set. The time printed is the moment of writing.
void WriteReportHead(TextWriter& F, const QString& FileName, const QString& DateLabel, int RuleLength,
                     uint8_t IdLabelWidth) {
    F.writeLine(QStringLiteral("\tFilename: ") + FileName);
    F.writeLine(QStringLiteral("\t") + ProgramTitle());
    F.writeLine(QStringLiteral("\t") + DateLabel + QStringLiteral(": ") + TimeText(Now()));
    F.writeLine(Dashes(RuleLength));
    F.writeLine(Labelled(QStringLiteral("Recorder type"), IdLabelWidth, CurrentLogger->GetDisplayName()));
    F.writeLine(Labelled(QStringLiteral("Recorder number"), IdLabelWidth, CurrentLogger->RecorderName));
    F.writeLine(Labelled(QStringLiteral("Recorder version"), IdLabelWidth, RecorderVersionText(CurrentRecorder())));
    F.writeLine(Labelled(QStringLiteral("Recorder measures"), IdLabelWidth, RecorderMeasuresText(CurrentRecorder())));
}

void WriteMeasurementTable(TextWriter& F, TMeasurementTable Table, std::span<const uint8_t> Image,
                           bool DashesUnderEveryHead) {
    // The estimate flag forces the dashes for the estimate's table; the other tables follow
    // DashesUnderEveryHead.
    const auto head = [&F, DashesUnderEveryHead](bool estimate) {
        F.writeLine(QStringLiteral("\tMeasurements           Number    Mem.used(%)"));
        if (DashesUnderEveryHead || estimate)
            F.writeLine(Dashes(46));
    };
    switch (Table) {
    case TMeasurementTable::Sonic:
        head(false);
        F.writeLine(EstimateGroupLine(1));
        WriteSonicLines(F);
        break;
    case TMeasurementTable::Gps:
        // The counts stand above the table head, unlike the sonic lines, which continue the table
        // after group 1.
        WriteGpsCountLines(F, Image);
        head(false);
        F.writeLine(EstimateGroupLine(1));
        F.writeLine(EstimateGroupLine(2));
        break;
    case TMeasurementTable::Logic:
        WriteLogicCountLines(F, Image);
        break;
    case TMeasurementTable::Estimate: {
        head(true);
        // Kind 1 prints group 1 and kind 2 prints both groups; with any other kind the table is a
        // head and dashes without rows.
        const uint8_t kind = SequenceServices().NmsEstimateParams().GroupKind;
        if (kind == 1 || kind == 2)
            F.writeLine(EstimateGroupLine(1));
        if (kind == 2)
            F.writeLine(EstimateGroupLine(2));
        break;
    }
    }
}

// The counts are stored low byte first, three bytes for TD and two for the others. Registers 191
// to 193 holding 16, 39 and 0 give 16 + 256 * 39 = 10000.
void WriteGpsCountLines(TextWriter& F, std::span<const uint8_t> Image) {
    F.writeLine(QStringLiteral("\tNumber of TD measurements     : ") +
                Num(at(Image, 191) + 256 * at(Image, 192) + 65536 * at(Image, 193)));
    F.writeLine(QStringLiteral("\tNumber of GPS measurements    : ") + Num(at(Image, 161) + 256 * at(Image, 162)));
    F.writeLine(QStringLiteral("\tNumber of GOOD GPS meas.      : ") + Num(at(Image, 163) + 256 * at(Image, 164)));
}

// Only the pressure limit is read from Image; the taken count is the estimate's and the saved
// count the recorder's. The limit is stored high byte first, the reverse of the GPS counts: 2 in
// register 59 and 88 in register 60 give 600.
void WriteLogicCountLines(TextWriter& F, std::span<const uint8_t> Image) {
    F.writeLine(QStringLiteral("\tNumber of measurements taken  : ") +
                Num(EstimateResultsBase().NmsCalcResult.TakenCount));
    F.writeLine(QStringLiteral("\tNumber of measurements saved  : ") + Num(CurrentRecorder().MeasurementCount));
    F.writeLine(QStringLiteral("\tPressure limit (decimal)      : ") + Num(256 * at(Image, 59) + at(Image, 60)));
}

void WriteSonicLines(TextWriter& F) {
    const TMBC_RES& r = EstimateResultsBase().NmsCalcResult;
    F.writeLine(QStringLiteral("\t") + PadRight(r.Name2, 23) + PadRight(Num(r.Count2), 7));
    F.writeLine(QStringLiteral("\tSonic Recordings       ") + PadRight(Num(r.SonicCount), 7) + QString(8, u' ') +
                PadRight(Num(r.Percent2), 7));
}

void WriteRecycleLines(TextWriter& F) {
    F.writeLine(QStringLiteral("\tNumber of memory recycles     : ") + Num(CurrentRecorder().Type3MemoryWrapped));
    // Three bytes make one measurement, and the integer division drops an unfinished one: 301
    // bytes give 100.
    F.writeLine(QStringLiteral("\tCurrent no. / pos. of meas.   : ") + Num(CurrentRecorder().ConversionByteCount / 3));
}

void WriteMeasurementTimeLines(TextWriter& F) {
    const TMBC_RES& r = EstimateResultsBase().NmsCalcResult;
    F.writeLine(QStringLiteral("\tMeasurement time (days:hours) : ") + Num(r.Days) + QStringLiteral(":") +
                Num(r.Hours));
    F.writeLine(QStringLiteral("\tMemory used Byte / (%)        : ") + Num(r.UsedBytes) + QStringLiteral("  /  ") +
                Num(r.UsedPercent));
}

// Meant to follow the caller's own power-down count line. The RAM detection is reported only while
// the count in register 57 is 0, so it never appears beside a counted power-down. The lines for
// register 39 are independent of that and need a box-family model.
void WritePowerDownTail(TextWriter& F, TLoggerType Model, std::span<const uint8_t> Image) {
    if (at(Image, 57) == 0 && CurrentRecorder().PowerDownRegistered)
        F.writeLine(QStringLiteral("\tPower-down occured   : RAM detection"));
    if (LoggerBoxFamily[Model] && at(Image, 39) > 0) {
        F.writeLine(QStringLiteral("\tPower-down when connecting to PC"));
        F.writeLine(QStringLiteral("\t   Possibly caused by   : Expired battery"));
    }
}

// The MDD comparison is printed only when the CRC test is off, and its mismatch count only when an
// MDD file was found.
bool WriteCrcTestLines(TextWriter& F, const QString& ImageName) {
    const QString head = QStringLiteral("\tCRC test on ") + ImageName + QStringLiteral("          : ");
    if (RidCrcTest) {
        F.writeLine(head + QStringLiteral("Enabled"));
        return true;
    }
    F.writeLine(head + QStringLiteral("Disabled"));
    if (CurrentRecorder().MddFileFound)
        F.writeLine(QStringLiteral("\t") + ImageName + QStringLiteral(" v.s. MDD mismatches  : ") +
                    Num(CurrentRecorder().MedMddMismatchCount));
    else
        F.writeLine(QStringLiteral("\t                         : MDD file not found"));
    return false;
}

// Write is called once, before this function returns, so it may capture the caller's locals by
// reference. It produces the whole text in memory; FileName is first touched by the save at the
// end.
bool WriteReportFile(const QString& FileName, const std::function<void(TextWriter&)>& Write, QString& Error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextWriter writer;
    writer.open(&buffer);
    Write(writer);
    // Closing comes before the buffer is read, so that text the writer still holds is in it. A
    // writer failure ends here with the file name put before the reason.
    if (!writer.close()) {
        Error = FileName + QStringLiteral(": ") + writer.errorText();
        return false;
    }
    const QByteArray& bytes = buffer.data();
    return SaveFileAtomically(FileName,
                              std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                       static_cast<std::size_t>(bytes.size())),
                              &Error);
}

TMeasurementTable MeasurementTableOf(TRetrievalTable Table) {
    switch (Table) {
    case TRetrievalTable::Sonic:
        return TMeasurementTable::Sonic;
    case TRetrievalTable::Gps:
        return TMeasurementTable::Gps;
    case TRetrievalTable::Logic:
        return TMeasurementTable::Logic;
    // Estimate leaves the switch for the final return, which also gives a value outside the enum a
    // table.
    case TRetrievalTable::Estimate:
        break;
    }
    return TMeasurementTable::Estimate;
}

} // namespace ReportLines

