/*
 * Writes down how the start of a recorder went: an error report when it failed, a line in the log
 * of its logger type, and the full .MDT report. The error writers build their lines, replace the
 * report file and then append to the log. WriteMdtReport collects blocks of lines first and then
 * writes them in one pass. The figures come from the settings image, the current logger, the
 * sequence definition and the estimate results, so the image and the estimate have to be ready
 * beforehand. The functions that build the .MDT lines use CurrentLogger unchecked and need one to
 * be set.
 */
#include "sequence/StartReports.h"

#include "conversion/CalibrationConstants.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/Formatting.h"
#include "core/GroupUtils.h"
#include "core/LoggerGroup.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/ProgramTitle.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "recorder/families/Family.h"
#include "operations/RecorderReport.h"
#include "operations/RetrievalReport.h"
#include "operations/ReportLines.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "sequence/EstimateReport.h"
#include "sequence/EstimateStep.h"
#include "sequence/NMS.h"
#include "sequence/NmsDefinition.h"
#include "sequence/StartImage.h"
#include "recorder/Recorder.h"
#include "core/EstimateRecords.h"
#include "platform/Extended.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <span>

#include <cmath>

namespace {

const QString Rule = QStringLiteral("\t----------------------------------------------");
const QString CommLine = QStringLiteral("\t   A communication error occured when");
// Ends each report and each log entry, so that a printer starts a new page after it.
const QString FormFeed = QString(QChar(12));

QString nowText(TDateTime t) {
    return FormatDateTime(u"ddddd tt", t);
}

// Register 0 and registers past the end read as 0, so a short image gives default values in the
// report instead of a failure.
uint8_t reg(std::span<const uint8_t> image, int r) {
    return r > 0 && static_cast<std::size_t>(r) < image.size() ? image[static_cast<std::size_t>(r)] : 0;
}

// CR LF after every line, as every report of the program ends its lines.
QByteArray joined(const QStringList& lines) {
    // One byte per character in Latin-1; text outside that set does not survive.
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toLatin1();
        out += "\r\n";
    }
    return out;
}

// Passes a view of the bytes without copying them, which is enough because the view is used during
// the call only. The error text is optional.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr) {
    return WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()), error);
}

} // namespace

// Explains a result code in the words of the error report. Communication failures get a common
// first line followed by the step that failed. A code not listed, 0 included, gives an empty list,
// and the report then has no line for it.
QStringList SnmsErrorCodeLines(uint8_t Code, int BlockReached, int BlockLast) {
    const auto comm = [](const char* text) { return QStringList{CommLine, QString::fromLatin1(text)}; };
    const TEraseCounters& c = SequenceServices().EraseCounters();
    switch (Code) {
    case 1: return comm("\t   connecting to the DSP unit");
    case 2: return comm("\t   transmitting FBs from the PC to the Kvo.");
    case 3: return comm("\t   transmitting FBs from the Kvo to the DSP.");
    case 4: return comm("\t   echoing FBs from the DSP to the Kvo.");
    case 5: return comm("\t   echoing FBs from the Kvo to the PC");
    case 6: return {QStringLiteral("\t   The Sonic-FB Comparison test failed")};
    case 7: return comm("\t   transfering new settings to the recorder");
    case 8: return comm("\t   transfering new settings to the CLK");
    case 9: return comm("\t   retrieving the new RID from the recorder");
    case 10: return {QStringLiteral("\t   The RID comparison test failed !")};
    case 11: return comm("\t   clearing the RAM in the recorder");
    case 12: return comm("\t   starting the recorder in a New Measurement Sequnce");
    case 13: return {QStringLiteral("\t   Invalid Start Time")};
    case 14: return {QStringLiteral("\t   Start delay interrupted")};
    case 15: return comm("\t   retrieving the ID from the recorder");
    case 16: return {QStringLiteral("\t   The ID comparison test failed")};
    case 17: return comm("\t   testing the recorder CLK");
    case 18: return {QStringLiteral("\t   The CLK comparison test failed")};
    // The page and sector numbers come from the shared erase counters, so they must still be those
    // of the failed attempt. The block numbers of codes 21 and 23 come from the caller instead.
    case 19:
        return {QStringLiteral("\t   The Page Erase operation failed"),
                QStringLiteral("\t   on page %1 / %2").arg(c.ErasePage).arg(c.EraseLastPage)};
    case 20:
        return {QStringLiteral("\t   The Sector Erase operation failed"),
                QStringLiteral("\t   on sector %1 / %2").arg(c.EraseSector).arg(c.EraseLastSector)};
    case 21:
        return {QStringLiteral("\t   The Flash-1 Block Erase operation failed"),
                QStringLiteral("\t   on Block %1 / %2").arg(BlockReached).arg(BlockLast)};
    case 22: return {QStringLiteral("\t   The Flash-1 Total Erase operation failed")};
    case 23:
        return {QStringLiteral("\t   The Flash-2 Block Erase operation failed"),
                QStringLiteral("\t   on Block %1 / %2").arg(BlockReached).arg(BlockLast)};
    case 24: return {QStringLiteral("\t   The Flash-2 Total Erase operation failed")};
    default: return {};
    }
}

// The short form for one log line. Steps that the error report tells apart are merged here: 3 and
// 12 both read as a communication fault.
QString SnmsLogResultText(uint8_t Code) {
    switch (Code) {
    case 0: return QStringLiteral("OK");
    case 6: return QStringLiteral("Error   Sonic-FB Comparison test failed");
    case 10: return QStringLiteral("Error   RID Comparison test failed");
    // An interrupted start delay is logged with the same text as an invalid start time.
    case 13:
    case 14: return QStringLiteral("Error   Invalid start time");
    case 16: return QStringLiteral("Error   ID Comparison test failed");
    case 18: return QStringLiteral("Error   CLK Comparison test failed");
    case 19: return QStringLiteral("Error   Page Erase failed");
    case 20: return QStringLiteral("Error   Sector Erase failed");
    default:
        // Codes up to 17 without a case of their own are the ones SnmsErrorCodeLines describes as
        // communication errors.
        return Code <= 17 ? QStringLiteral("Error   Communication fault") : QString();
    }
}

// Only builds the lines and writes nothing. The time is a parameter, so the caller decides which
// moment the report shows.
QStringList SnmsErrorReportLines(uint8_t Code, const QString& RecorderName, uint16_t SequenceNumber, TDateTime Now,
                                 const QString& StateLine, int BlockReached, int BlockLast) {
    QStringList l;
    l << QStringLiteral("\t") << Rule;
    l << QStringLiteral("\tRecorder number             : ") + RecorderName;
    l << QStringLiteral("\tMeasurement sequence number : ") + QString::number(SequenceNumber);
    l << QStringLiteral("\tAttempted SNMS Date and Time: ") + nowText(Now);
    l << Rule << QStringLiteral("\t   There was an ERROR in the SNMS procedure") << Rule << QString();
    l << SnmsErrorCodeLines(Code, BlockReached, BlockLast);
    // The state line is optional; an empty one is left out so that it does not leave a blank line
    // above the rule.
    if (!StateLine.isEmpty())
        l << QStringLiteral("\t   ") + StateLine;
    l << Rule << QString();
    l << QStringLiteral("\tPlease note that the recorder was NOT started !");
    l << QStringLiteral("\t            Please try again.");
    l << FormFeed;
    return l;
}

// Each way through ends in one AppendSnmsLog call, so the attempt is logged whether or not the
// report could be written. Failures to write go to the event log and are not returned to the
// caller.
void WriteSnmsErrorReportFor(const QString& BasePath, uint16_t SequenceNumber, uint8_t Code,
                             const QString& StateLine, int BlockReached, int BlockLast) {
    // Without a logger the name stays empty. The report is still made, while AppendSnmsLog then
    // does nothing.
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    const QByteArray bytes =
        joined(SnmsErrorReportLines(Code, name, SequenceNumber, Now(), StateLine, BlockReached, BlockLast));
    // Without a measurement's base path the report would land in the working folder as ".MDT".
    if (BasePath.isEmpty()) {
        EventLog::Write(QStringLiteral("Start error report not written: no sequence path"));
        AppendSnmsLog(Code, SequenceNumber);
        return;
    }
    const QString mdt = BasePath + QStringLiteral(".MDT");
    QString error;
    // A report that cannot be replaced keeps the old one; the attempt is still logged.
    if (!writeAtomically(mdt, bytes, &error))
        EventLog::Write(QStringLiteral("Start error report not written: ") + error);
    AppendSnmsLog(Code, SequenceNumber);
    // The same bytes go to a second file under the recorder's RidBase. The test asks just whether
    // an .MDT is there, so an old one that could not be replaced also lets the new report through
    // to the .RDT.
    if (QFileInfo::exists(mdt) && !writeAtomically(CurrentRecorder().RidBase + QStringLiteral(".RDT"), bytes, &error))
        EventLog::Write(QStringLiteral("Start error report not written: ") + error);
}

// Fills in the base path and sequence number of the start in progress; both are shared values and
// must be set before this is called.
void WriteSnmsErrorReport(uint8_t Code, const QString& StateLine, int BlockReached, int BlockLast) {
    WriteSnmsErrorReportFor(StartBasePath, NmsDefinition().NewSequenceNumber, Code, StateLine, BlockReached,
                            BlockLast);
}

// 65534 is followed by 65535, and that by 1, so counting on from the highest 16-bit number does
// not produce 0.
uint16_t NextSequenceNumber(int Current) {
    return static_cast<uint16_t>(Current < 65535 ? Current + 1 : 1);
}

// The number and the recorder name are joined directly, so sequence 12 of a recorder named A7
// gives 12A7. No separator is added after the data path, which has to bring its own, and the file
// extension is left to the caller.
QString SequenceBasePath(uint16_t SequenceNumber) {
    return DataFolders().GetDataPath() + QString::number(SequenceNumber) +
           (CurrentLogger ? CurrentLogger->RecorderName : QString());
}

// The log is kept per logger type and not per recorder, so recorders of one type share a file and
// each line has to name its recorder.
QString SnmsLogFileName() {
    const QString code = CurrentLogger ? LoggerShortNames[CurrentLogger->GetLoggerType()] : QString();
    return AppPaths::logDir() + QLatin1Char('/') + code + QStringLiteral(".LOG");
}

// The widths are minimums. A longer value is not cut but pushes the rest of the line to the right,
// as a five-digit sequence number does in its column of four.
QString SnmsLogLine(const QString& RecorderName, uint16_t SequenceNumber, TDateTime Now, uint8_t Code) {
    return QStringLiteral("\t") + RecorderName.rightJustified(8, QLatin1Char(' ')) + QStringLiteral("     ") +
           QString::number(SequenceNumber).rightJustified(4, QLatin1Char(' ')) + QStringLiteral("  ") +
           nowText(Now).rightJustified(19, QLatin1Char(' ')) + QStringLiteral("   ") + SnmsLogResultText(Code);
}

void AppendSnmsLog(uint8_t Code) {
    AppendSnmsLog(Code, NmsDefinition().NewSequenceNumber);
}

// Adds one entry by reading the whole log, appending in memory and replacing the file atomically,
// so a failed write leaves the earlier entries in place. Without a logger there is no file name to
// write to, and nothing happens.
void AppendSnmsLog(uint8_t Code, uint16_t SequenceNumber) {
    if (!CurrentLogger)
        return;
    const QString code = LoggerShortNames[CurrentLogger->GetLoggerType()];
    const QString file = SnmsLogFileName();
    const QString line = SnmsLogLine(CurrentLogger->RecorderName, SequenceNumber, Now(), Code);
    // The event log gets the result first, so it is recorded there even when one of the returns
    // below skips the log file.
    EventLog::Write(QStringLiteral("Start New Measurement Sequence"));
    EventLog::Write(QStringLiteral("Recorder  Seq.Nr.  Date  ---&---  Time  Result   Description"));
    // Drops the leading tab, which belongs to the layout of the log file.
    EventLog::Write(line.mid(1));

    QByteArray contents;
    if (!QFileInfo::exists(file)) {
        // A folder that cannot be made shows in the write that follows.
        QString ignored;
        MakeFolder(AppPaths::logDir(), ignored);
        const QString old = AppPaths::root() + QLatin1Char('/') + code + QStringLiteral(".LOG");
        QFile oldFile;
        if (QString reason; OpenForReading(oldFile, old, reason)) {
            // An older log in the program folder moves in with its lines.
            contents = oldFile.readAll();
            // Closed before the removal further down, because Windows does not delete a file that
            // is still open.
            oldFile.close();
            // The old log is removed only after its lines are stored in the new place. If that
            // write fails, the old file stays and the next call tries the move again; the current
            // line is then in the event log alone.
            if (!writeAtomically(file, contents))
                return;
            QFile::remove(old);
        } else {
            // A new log begins with its name and the column headings. The entry itself is added
            // below, as for an existing log.
            contents = joined({QStringLiteral("\tFilename: ") + code + QStringLiteral(".LOG"), QString(),
                               QStringLiteral("\tRecorder  Seq.Nr.  Date  ---&---  Time  Result   Description"),
                               QStringLiteral("\t--------------------------------------------------------------------")});
        }
    } else {
        QFile f;
        if (QString reason; !OpenForReading(f, file, reason)) {
            // Stops here because going on with empty contents would replace the whole log by this
            // one line.
            EventLog::Write(QStringLiteral("Start log not readable: ") + file);
            return;
        }
        contents = f.readAll();
    }
    contents += joined({line, FormFeed});
    QString error;
    if (!writeAtomically(file, contents, &error))
        EventLog::Write(QStringLiteral("Start log not written: ") + error);
}

// Rebuilds the time that putReference stored in registers 18-23. Single fields out of range are
// replaced by usable values first, and Valid tells whether the date could then be encoded.
TDateTime MdtProgrammingTime(std::span<const uint8_t> Image, bool* Valid) {
    int day = reg(Image, 18);
    int month = reg(Image, 19);
    const int year = 2000 + reg(Image, 20);
    int second = reg(Image, 21);
    int minute = reg(Image, 22);
    int hour = reg(Image, 23);
    if (day == 0 || day > 31)
        day = 1;
    if (month == 0 || month > 12)
        month = 1;
    // February gets its own rule because the day check above lets 30 and 31 through; both become
    // 28.
    if (month == 2 && day > 29)
        day = 28;
    if (hour > 23)
        hour = 0;
    if (minute > 59)
        minute = 0;
    if (second > 59)
        second = 0;
    TDateTime date = 0;
    // Days that do not exist still get this far, such as 31 April. They fail here and the date
    // becomes 1 January 2000, with the time of day still added below.
    bool ok = TryEncodeDate(year, month, day, date);
    if (!ok)
        date = EncodeDate(2000, 1, 1);
    // Says nothing about the repairs above: a month of 0 is read as January and still counts as
    // valid.
    if (Valid)
        *Valid = ok;
    // Dividing by 86400.0 gives the fraction of a day: 6:00:00 is 21600 seconds and adds 0.25.
    return date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Returns the first block of the report and hands the programming time out through Programmed, so
// that the sequence description can use the same value. It may open a message box, so it is more
// than a formatter.
QStringList MdtReportHeadLines(const QString& FileName, std::span<const uint8_t> Image, TDateTime* Programmed) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    QStringList l;
    l << QStringLiteral("\tFilename: ") + FileName;
    l << QStringLiteral("\t") + ProgramTitle();
    l << Rule;
    l << QStringLiteral("\tRecorder type               : ") + CurrentLogger->GetDisplayName();
    l << QStringLiteral("\tRecorder number             : ") + CurrentLogger->RecorderName;
    l << QStringLiteral("\tRecorder version            : ") + RecorderVersionText(CurrentRecorder());
    QString sensors = RecorderMeasuresText(CurrentRecorder());
    Extended perMeasurement = ForecastBytesPerMeasurement(m, CurrentRecorder().Type0BurstFirmware);
    // For these variants both the sensor text and the bytes per measurement are replaced, so that
    // the memory line below agrees with the sensors named above it.
    if (CurrentLogger->IsTVariant()) {
        const TVariantReportFigures v = VariantReportFigures(m, CurrentRecorder().VariantIndex);
        sensors = v.Sensors;
        perMeasurement = v.BytesPerMeasurement;
    }
    l << QStringLiteral("\tRecorder measures           : ") + sensors;
    // The memory size is a result of the estimate, which must have run for this sequence. With 0
    // bytes per measurement the count is given as 0, which avoids a division by 0.
    const int32_t size = EstimateResults().NmsCalcData.MemorySize;
    // Round half to even, as the .NMS rounds the same figure.
    const int64_t measurements = perMeasurement > 0 ? RoundHalfEven(size / perMeasurement) : 0;
    l << QStringLiteral("\tRecorder memory(byte/meas.) : ") + QString::number(size) + QStringLiteral(" / ") +
             QString::number(measurements);
    l << QStringLiteral("\tMeasurement sequence number : ") +
             QString::number(NmsDefinition().NewSequenceNumber);
    bool valid = true;
    const TDateTime programmed = MdtProgrammingTime(Image, &valid);
    // The report goes on with the replacement date after the message.
    if (!valid)
        VornMessageBox(QStringLiteral("Error in recorder start date"), QStringLiteral("DateTime error"), MB_ICONSTOP);
    if (Programmed)
        *Programmed = programmed;
    l << QStringLiteral("\tRecorder started from PC    : ") + nowText(programmed);
    l << Rule << QString();
    l << (NmsDefinition().NmsMultiInterval
              ? QStringLiteral("\tMeasurement interval def.   : Multiple intervals")
              : QStringLiteral("\tMeasurement interval def.   : Single interval = ") +
                    NmsDefinition().NmsIntervalText);
    l << QString();
    // With this option putOptionBytes has stored the setting in register 60, and it is read back
    // from the image instead of the definition.
    if (CurrentSettingsImageLayout().OptionBytes == TOptionBytes::SonicSetting) {
        l << QStringLiteral("\tLevel referance number        : ") + QString::number(reg(Image, 60));
        l << QString();
    }
    return l;
}

namespace {

// The GPS recorder's receive settings (item after the sequence description).
void gpsReceiveLines(QStringList& l, std::span<const uint8_t> Image) {
    // BuildIntervalSettings stores the rule for good data in register 59 and the digital filter in
    // register 60 for GPS records. Bit 2 is tested before bit 1, so a value of 3 reads as three
    // equal codes.
    const uint8_t good = reg(Image, 59);
    l << QStringLiteral("\tDigital filter : ") + Int64ToStrWidth(2, reg(Image, 60));
    l << QStringLiteral("\tGood definition: ") + ((good & 0x02)   ? QStringLiteral("Three equal codes")
                                                  : (good & 0x01) ? QStringLiteral("Two equal codes")
                                                                  : QStringLiteral("Sync and parity OK"));
    // For serial numbers up to 645 the receive code is taken as global position, and registers
    // 25-29 are not looked at.
    if (CurrentLogger->SerialNumber <= 645) {
        l << QStringLiteral("\tPrim. receive code: Global position");
        l << QStringLiteral("\tResolution approx.: 1220 (m)");
        return;
    }
    // Shared by the two codes that depend on a known hemisphere. Any value other than 0 means
    // north in register 25 and west in register 26.
    const auto hemispheres = [&] {
        l << QStringLiteral("\tLatitude hemisphere : ") + (reg(Image, 25) != 0 ? QStringLiteral("N") : QStringLiteral("S"));
        l << QStringLiteral("\tLongitude hemisphere: ") + (reg(Image, 26) != 0 ? QStringLiteral("W") : QStringLiteral("E"));
    };
    // Each code adds what it needs: 1 the hemispheres, 2 the hemispheres and the sector from
    // registers 27 and 28. An unknown code adds no line, so the report stays silent about it.
    switch (reg(Image, 29)) {
    case 0:
        l << QStringLiteral("\tPrim. receive code: Global position");
        l << QStringLiteral("\tResolution approx.: 1220(m)");
        break;
    case 1:
        l << QStringLiteral("\tPrim. receive code  : FPS-1. Known N/S and E/W");
        l << QStringLiteral("\tResolution approx.  : 610(m)");
        hemispheres();
        break;
    case 2:
        l << QStringLiteral("\tPrim. receive code  : FPS-2. Known N/S, E/W and sector");
        l << QStringLiteral("\tResolution approx.  : 70(m)");
        hemispheres();
        l << QStringLiteral("\tSector:");
        l << QStringLiteral("\t   Latitude         : ") + QString::number(reg(Image, 27));
        l << QStringLiteral("\t   Longitude        : ") + QString::number(reg(Image, 28));
        break;
    case 3:
        l << QStringLiteral("\tPrim. receive code: Fixed FPS-ID code");
        break;
    default:
        break;
    }
}

} // namespace

// Reverses the scaling in putOptionBytes and adds the depth at the start of the pressure range.
// With offset 10 and factor 50 a count of 1010 gives 1000 * 50 / 100 = 500, to which ten times
// DepthAtMin is added.
uint16_t MdtLogicLevelDm(int Count) {
    // The recorder's word: the arithmetic wraps at 16 bits.
    const int64_t steps =
        std::llabs(static_cast<int64_t>(Count) - NmsDefinition().NmsOptionFlags.LogicLevelOffset) *
        SequenceServices().LogicLevelFactor() / 100;
    const Extended atMin = static_cast<Extended>(CurrentRecorder().PressCalRange.DepthAtMin) * 10;
    // A calibration value that is not finite or is far too large counts as 0, because converting
    // it to an integer would not be defined.
    const int64_t offset = std::isfinite(static_cast<double>(atMin)) && std::fabs(atMin) < 1e15L ? RoundHalfEven(atMin) : 0;
    // A sum of 70000 comes out as 4464, and -5 as 65531.
    return static_cast<uint16_t>(static_cast<uint64_t>(steps + offset) & 0xFFFFu);
}

// Adds the blocks that the model's layout calls for; a model with none of them gets an empty list.
QStringList MdtReportModelLines(std::span<const uint8_t> Image) {
    const TSettingsImageLayout layout = CurrentSettingsImageLayout();
    QStringList l;
    if (layout.GpsRecords)
        gpsReceiveLines(l, Image);
    if (layout.ExtraBlock == TExtraSettingsBlock::Argos && NmsDefinition().ArgosOrbitalKept)
        l << QStringLiteral("\tSatellite orbit data: the recorder's own kept (no ") +
                 QString::fromLatin1(ArgosOrbitalFileName) + QStringLiteral(")");
    if (layout.EraseCounterLines != TEraseCounterLines::None) {
        // These are the same shared counters the error report uses, so they have to be read before
        // another erase changes them.
        const TEraseCounters& c = SequenceServices().EraseCounters();
        l << QStringLiteral("\tErased data memory in recorder:");
        if (layout.EraseCounterLines == TEraseCounterLines::PagesAndSectors)
            l << QStringLiteral("\t     Pages:   ") + QString::number(c.ErasePage);
        l << QStringLiteral("\t     Sectors: ") + QString::number(c.EraseSector);
    }
    if (layout.OptionBytes == TOptionBytes::LogicLevel) {
        const int factoryReg = layout.LogicLevelRegister;
        // High byte first, as putOptionBytes writes it: 3 and 242 give 1010. When that function
        // kept the factory level it copied these two registers, and both lines of the report then
        // show the same value.
        const int used = reg(Image, 59) * 256 + reg(Image, 60);
        const int factory = reg(Image, factoryReg) * 256 + reg(Image, factoryReg + 1);
        l << QString();
        l << QStringLiteral("\tPressure logic limit:   (bin) / (dm)");
        l << QStringLiteral("\t          To be used:     ") + QString::number(used) + QStringLiteral(" / ") +
                 QString::number(MdtLogicLevelDm(used));
        l << QStringLiteral("\t             Factory:     ") + QString::number(factory) + QStringLiteral(" / ") +
                 QString::number(MdtLogicLevelDm(factory));
        l << QString();
    }
    return l;
}

// The heading is always written, but the figure below it depends on the family's battery
// calculation. A family with another kind of figure gets the heading alone.
QStringList MdtReportTailLines() {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const TBattCalcFigure figure = FamilyOf(m).BattCalc(m).Figure;
    QStringList l;
    l << QStringLiteral("\tEstimated time duration and battery usage for NMS");
    l << QStringLiteral("\t----------------------------------------------------");
    if (figure == TBattCalcFigure::GpsCount) {
        l << QStringLiteral("\tGPS mesurements scheduled  : ") +
                 QString::number(EstimateResults().NmsCalcData.GpsCount);
        l << QStringLiteral("\tSI Scheduled               : ") +
                 QString::number(EstimateResults().NmsCalcData.StdiRuns);
    } else if (figure == TBattCalcFigure::DeckPercent) {
        // The estimate holds the share of time on deck, so the time in water is what remains: 30
        // on deck is printed as 70.
        l << QStringLiteral("\tScheduled time (%) in water: ") +
                 QString::number(100 - EstimateResults().NmsCalcData.DeckPercent);
    }
    l << QString();
    return l;
}

void WriteMdtGroupLines(TextWriter& F) {
    // Only radio types are started in groups, so for others the report has no group lines.
    if (!CurrentLogger || !CurrentLogger->IsRadioType())
        return;
    // The member the start placed: the new sequence's.
    ForMemberOfSequence(NmsDefinition().NewSequenceNumber, static_cast<uint16_t>(CurrentLogger->SerialNumber),
                        CurrentLogger->GetLoggerType(),
                        [&F](TGroupMember& Member) { WriteMitGroupInfo(Member, F); });
}

// Builds the last block, from the battery figure to the form feed. Besides the lines it may show a
// warning, so calling it twice can ask the user twice.
QStringList MdtReportBatteryLines(const QString& FileName) {
    const TLoggerType m = CurrentLogger->GetLoggerType();
    QStringList l;
    // Type 4 with firmware below 9 has a capacity of its own in place of the table's. Being the
    // divisor, it changes the percentage: 7040 left of 14080 is 50.0.
    const int32_t capacity = (m == 4 && CurrentLogger->Firmware < 9) ? 14080 : LoggerTypeTable[m].BatteryCapacity;
    // A model without a capacity is shown with 0 percent, and a result above 100 is cut to 100.
    double percent = capacity > 0 ? EstimateResults().NmsCalcData.BatteryLeft * 100.0 / capacity : 0;
    percent = std::min(percent, 100.0);
    const QString percentText = QString::number(percent, 'f', 1).rightJustified(5, QLatin1Char(' '));
    // The box appears just for a report whose name ends in MDT, in either case, so a copy under
    // another extension does not repeat the warning.
    if (percent < 20 && QFileInfo(FileName).suffix().toUpper() == QStringLiteral("MDT"))
        VornMessageBox(QStringLiteral("Warning the logger has ") + percentText + QStringLiteral("% battery life left"),
                       QStringLiteral("Low battery"), MB_ICONWARNING);
    l << QStringLiteral("\tBattery energy at start (%): ") + percentText;
    l << QStringLiteral("\t----------------------------------------------------") << QString();
    // The forecast the start just made, printed again; none when it could not be made.
    if (EstimateResults().NmsReportData.MemoryFull.Reached) {
        l << EstimateTableLines(EstimateResults().NmsReportInput, EstimateResults().NmsReportData);
        l << EstimateBatteryOutLines(EstimateResults().NmsReportInput, EstimateResults().NmsReportData, true);
        l << EstimateMemoryFullLines(EstimateResults().NmsReportInput, EstimateResults().NmsReportData, true);
    }
    // The form feed closes the report, which is why this block has to be written last.
    l << FormFeed;
    return l;
}

// The four blocks are complete before the file is touched, so the message boxes in them do not
// hold up a half-written report. Returns false when the file could not be written, with the reason
// in the event log.
bool WriteMdtReport(const QString& FileName, std::span<const uint8_t> Image) {
    QString error;
    TDateTime programmed = 0;
    // Has to run before the writer, because it fills in programmed, which the sequence description
    // needs.
    const QStringList head = MdtReportHeadLines(FileName, Image, &programmed);
    const QStringList model = MdtReportModelLines(Image);
    const QStringList tail = MdtReportTailLines();
    const QStringList battery = MdtReportBatteryLines(FileName);
    const auto write = [&](TextWriter& F) {
        for (const QString& line : head)
            F.writeLine(line);
        // The definition keeps date and time apart; their sum is the planned start.
        WriteSequenceDescription(F, Image, NmsDefinition().NmsStartDate + NmsDefinition().NmsStartTime,
                                 programmed);
        for (const QStringList* part : {&model, &tail})
            for (const QString& line : *part)
                F.writeLine(line);
        // The group lines go straight to the writer instead of being collected, and stand between
        // the estimate heading and the battery block.
        WriteMdtGroupLines(F);
        for (const QString& line : battery)
            F.writeLine(line);
    };
    if (!ReportLines::WriteReportFile(FileName, write, error)) {
        EventLog::Write(QStringLiteral("Start report not written: ") + error);
        return false;
    }
    return true;
}
