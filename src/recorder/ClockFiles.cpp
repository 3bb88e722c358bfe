/*
 * Moves the recorder's clock record between the recorder value and its 24-byte .CLK file, and
 * turns the same data into text reports. Reading runs through readClk, which hands over a record
 * only after DecodeClkRecord has accepted the bytes. Writing encodes the record or builds the
 * report lines, then passes the bytes to SaveFileAtomically. The reports take their values from
 * CurrentRecorder(), so the clock records, the PrevRidClkRead and PrevMidClkRead flags and the
 * drift texts must be set before a report is written.
 */
#include "recorder/ClockFiles.h"

#include "core/EventLog.h"
#include "core/ProgramTitle.h"
#include "core/VornUtils.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "recorder/Recorder.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cmath>


namespace {

// Set on each failing path and not cleared by a later success, so it has meaning only right after
// a function returned false.
QString lastError;

QString clkName(bool mid) {
    return (mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase) + QStringLiteral(".CLK");
}

// "ddddd tt" is the short date and long time of the system settings, so the report text varies
// with the user's locale.
QString formatTime(TDateTime t) {
    return FormatDateTime(u"ddddd tt", t, FormatSettings::System());
}

QString dashes(int n) {
    return QLatin1Char('\t') + QString(n, u'-');
}

// The name to write: an existing file in whatever case it has, else the name as given.
QString writeTarget(const QString& fileName) {
    // Where file names are case-sensitive, writing the name as given could leave abc.ccd and
    // abc.CCD side by side.
    const QString existing = TQvFile::FindExisting(fileName);
    return existing.isEmpty() ? fileName : existing;
}

bool exists(const QString& fileName) {
    return !TQvFile::FindExisting(fileName).isEmpty();
}

// Without this test an empty base would give a bare ".CLK" or ".CCT", a file in the working
// directory.
bool baseSet(bool mid) {
    if ((mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase).isEmpty()) {
        lastError = QStringLiteral("No base name for the clock file");
        return false;
    }
    return true;
}

// Reads <base>.CLK into record. Missing: false quietly. Anything but a regular file at the
// name (a link, a FIFO, a folder, a device) or a damaged file: false, logged with its name.
bool readClk(bool mid, TClkRecord& record) {
    if (!baseSet(mid))
        return false;
    const QString real = TQvFile::FindExisting(clkName(mid));
    if (real.isEmpty()) {
        // The reason is kept but no log line is written, unlike in the two refusals below.
        lastError = QStringLiteral("File not found '%1'.").arg(clkName(mid));
        return false;
    }
    QFile f;
    QString problem;
    std::optional<TClkRecord> decoded;
    if (!OpenForReading(f, real, problem)) {
        lastError = QStringLiteral("%1: %2").arg(real, problem);
        EventLog::Write(QStringLiteral("Clock file ignored: ") + lastError);
        return false;
    }
    // The size is tested before reading; a longer file would otherwise pass on the strength of its
    // first 24 bytes.
    if (f.size() != ClkRecordSize) {
        problem = QStringLiteral("%1 bytes instead of %2").arg(f.size()).arg(ClkRecordSize);
    } else {
        std::array<uint8_t, ClkRecordSize> bytes{};
        // Whether the size, the read or the decoding fails, decoded stays empty and problem holds
        // the cause, so one test below handles all three.
        if (f.read(reinterpret_cast<char*>(bytes.data()), ClkRecordSize) != ClkRecordSize)
            problem = f.errorString();
        else if (!(decoded = DecodeClkRecord(bytes)))
            problem = QStringLiteral("the PC time is not a valid date");
    }
    if (!decoded) {
        lastError = QStringLiteral("%1: %2").arg(real, problem);
        EventLog::Write(QStringLiteral("Damaged clock file ignored: ") + lastError);
        return false;
    }
    // The only assignment to record, which is why a caller keeps its earlier values after a
    // failure.
    record = *decoded;
    return true;
}

bool writeText(const QString& fileName, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = Cp1252::fromUnicode(text);
    QString error;
    if (!SaveFileAtomically(fileName,
                            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())),
                            &error)) {
        lastError = error;
        return false;
    }
    return true;
}

QStringList head(const QString& fileName) {
    return {QStringLiteral("\tFilename: ") + fileName, QLatin1Char('\t') + ProgramTitle(),
            QStringLiteral("\tDate & Time: ") + formatTime(Now()), dashes(52)};
}

// Writes the PC time alone under the heading; CctText adds the register lines itself.
void appendConnection(QStringList& lines, const QString& heading, const TClkRecord& record) {
    lines << QString() << QLatin1Char('\t') + heading << dashes(42)
          << QStringLiteral("\tPC-connetion time: ") + formatTime(record.PcTime);
}

void appendDrift(QStringList& lines) {
    // Without a valid drift the whole section is left out, so texts of an earlier calculation
    // cannot reach a report.
    if (!CurrentRecorder().ClockDriftValid)
        return;
    lines << QString() << QStringLiteral("\tDrift calculations based on Recorder-Meas.Time v.s. PC-time\"")
          << dashes(60) << QStringLiteral("\tRecorder clock drift [sec]    : ") + CurrentRecorder().ClockDriftSecondsText
          << QStringLiteral("\tRecorder clock drift [ppm]    : ") + CurrentRecorder().ClockDriftPpmText;
}

bool writeCct(bool mid) {
    if (!baseSet(mid))
        return false;
    const QString name = (mid ? CurrentRecorder().MidBase : CurrentRecorder().RidBase) + QStringLiteral(".CCT");
    return writeText(name, CctText(writeTarget(name), mid));
}

} // namespace

// The byte order is second, minute, hour, and bytes 10 to 15 stay 0 from the initialiser.
// DecodeClkRecord mirrors these offsets, so change both together.
std::array<uint8_t, ClkRecordSize> EncodeClkRecord(const TClkRecord& Record) {
    std::array<uint8_t, ClkRecordSize> b{};
    b[0] = Record.Year;
    b[1] = Record.Month;
    b[2] = Record.Day;
    b[3] = Record.Second;
    b[4] = Record.Minute;
    b[5] = Record.Hour;
    b[6] = Record.Control1;
    b[7] = Record.Control2;
    b[8] = Record.Trim;
    b[9] = Record.ReadOk;
    // Shifting makes the file little-endian on any host. A PcTime of 1.0 has the bits
    // 3FF0000000000000 hex, so byte 22 becomes F0, byte 23 becomes 3F and bytes 16 to 21 are 0.
    const uint64_t bits = std::bit_cast<uint64_t>(Record.PcTime);
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(16 + i)] = static_cast<uint8_t>(bits >> (8 * i));
    return b;
}

// Only the PC time is tested. The ten register bytes are taken over as they stand, so a caller
// cannot rely on, say, Month lying in 1 to 12.
std::optional<TClkRecord> DecodeClkRecord(const std::array<uint8_t, ClkRecordSize>& Bytes) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t{Bytes[static_cast<std::size_t>(16 + i)]} << (8 * i);
    const double pcTime = std::bit_cast<double>(bits);
    // Any eight bytes form some double, including NaN and infinity, which have no calendar date
    // and must be stopped before DecodeDate.
    if (!std::isfinite(pcTime))
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    DecodeDate(pcTime, y, m, d);
    // DecodeDate maps anything outside its range to 1899, so that fails here too.
    if (y < 1900 || y > 9999)
        return std::nullopt;
    TClkRecord r;
    r.Year = Bytes[0];
    r.Month = Bytes[1];
    r.Day = Bytes[2];
    r.Second = Bytes[3];
    r.Minute = Bytes[4];
    r.Hour = Bytes[5];
    r.Control1 = Bytes[6];
    r.Control2 = Bytes[7];
    r.Trim = Bytes[8];
    r.ReadOk = Bytes[9];
    r.PcTime = pcTime;
    return r;
}

bool ReadRidClkFile() {
    return readClk(false, CurrentRecorder().CurrentClk);
}
bool ReadMidClkFile() {
    return readClk(true, CurrentRecorder().CurrentClk);
}
// Returns its result without setting PrevRidClkRead, the flag CcdText tests before it prints
// PreviousClk.
bool ReadPrevRidClkFile() {
    return readClk(false, CurrentRecorder().PreviousClk);
}
bool ReadPrevMidClkFile() {
    return readClk(true, CurrentRecorder().PreviousClk);
}

bool WriteClkFile(bool ToMid) {
    if (!baseSet(ToMid))
        return false;
    const QString name = clkName(ToMid);
    // An existing measurement file counts as a failure here, with its own reason text. The test
    // finds the file in whatever case its name has.
    if (ToMid && exists(name)) {
        lastError = QStringLiteral("%1 exists and is kept").arg(name);
        return false;
    }
    const auto bytes = EncodeClkRecord(CurrentRecorder().CurrentClk);
    QString error;
    if (!SaveFileAtomically(name, bytes, &error)) {
        lastError = error;
        return false;
    }
    return true;
}

bool WriteRidCctFile() {
    return writeCct(false);
}
bool WriteMidCctFile() {
    return writeCct(true);
}

bool WriteCcdFiles(bool AlsoMid) {
    if (!baseSet(false))
        return false;
    // The target is resolved before the text is built, so the Filename line in the report names
    // the file that is really replaced.
    const QString ridName = writeTarget(CurrentRecorder().RidBase + QStringLiteral(".CCD"));
    if (!writeText(ridName, CcdText(ridName, AlsoMid)))
        return false;
    // An empty MidBase is no error here, unlike in WriteMcdFile: the RID file has been written and
    // the result is true. The same holds when the MID file already exists and is kept.
    if (AlsoMid && !CurrentRecorder().MidBase.isEmpty()) {
        const QString midName = CurrentRecorder().MidBase + QStringLiteral(".CCD");
        if (!exists(midName))
            return writeText(midName, CcdText(midName, true));
    }
    return true;
}

bool WriteMcdFile() {
    if (!baseSet(true))
        return false;
    const QString name = writeTarget(CurrentRecorder().MidBase + QStringLiteral(".MCD"));
    return writeText(name, McdText(name));
}

QStringList CctText(const QString& FileName, bool Mid) {
    QStringList lines = head(FileName);
    appendConnection(lines,
                     Mid ? QStringLiteral("MID connection time and recorder CLK data")
                         : QStringLiteral("RID connection time and recorder CLK data"),
                     CurrentRecorder().CurrentClk);
    // The values are printed in decimal just as the record holds them: a byte of 12 hex appears as
    // 18.
    const std::pair<const char*, uint8_t> registers[] = {
        {"\tCLK-Year reg.    : ", CurrentRecorder().CurrentClk.Year},     {"\tCLK-Month reg.   : ", CurrentRecorder().CurrentClk.Month},
        {"\tCLK-Day reg.     : ", CurrentRecorder().CurrentClk.Day},      {"\tCLK-Hour reg.    : ", CurrentRecorder().CurrentClk.Hour},
        {"\tCLK-Minute reg.  : ", CurrentRecorder().CurrentClk.Minute},   {"\tCLK-Second reg.  : ", CurrentRecorder().CurrentClk.Second},
        {"\tCLK-Contr1 reg.  : ", CurrentRecorder().CurrentClk.Control1}, {"\tCLK-Contr2 reg.  : ", CurrentRecorder().CurrentClk.Control2},
        {"\tCLK-Trim reg.    : ", CurrentRecorder().CurrentClk.Trim},
    };
    for (const auto& [caption, value] : registers)
        lines << QString::fromLatin1(caption) + QString::number(value);
    return lines;
}

QStringList CcdText(const QString& FileName, bool AlsoMid) {
    QStringList lines = head(FileName);
    // PreviousClk is one record shared by the RID and MID readers. The flag of the source asked
    // for decides whether it is printed; otherwise the report starts with the current connection.
    if (AlsoMid ? CurrentRecorder().PrevMidClkRead : CurrentRecorder().PrevRidClkRead)
        appendConnection(lines, QStringLiteral("Last connection time and recorder CLK data"), CurrentRecorder().PreviousClk);
    appendConnection(lines, QStringLiteral("Current connection time and recorder CLK data"), CurrentRecorder().CurrentClk);
    appendDrift(lines);
    return lines;
}

QStringList McdText(const QString& FileName) {
    QStringList lines = head(FileName);
    appendConnection(lines, QStringLiteral("MID connection time and recorder CLK data"), CurrentRecorder().CurrentClk);
    appendDrift(lines);
    return lines;
}

QString ClockFilesErrorText() {
    return lastError;
}

// Clears the clock fields of the recorder value only; RidBase and MidBase stay, so files can still
// be read and written afterwards.
void ResetClockFiles() {
    CurrentRecorder().CurrentClk = {};
    CurrentRecorder().PreviousClk = {};
    CurrentRecorder().PrevRidClkRead = CurrentRecorder().PrevMidClkRead = false;
    CurrentRecorder().ClockDriftValid = false;
    CurrentRecorder().ClockDriftSecondsText.clear();
    CurrentRecorder().ClockDriftPpmText.clear();
    lastError.clear();
}
