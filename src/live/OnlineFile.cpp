/*
 * Builds the header, data and memo texts of an online polling run and writes them to its text
 * file, with the samples packed to 12 bits in a companion file. The names from OnlineFileNames go
 * to TOnlineFiles::Open, which has to succeed before the header and the sample lines are written.
 * TDadPacker turns the same counts into the bytes for AppendDadBytes. The text builders work from
 * their arguments, while TOnlineUnits::Current and WriteOnlineHeader read the program's present
 * settings, recorder and clock. Both files share one error string, and once it is set the write
 * methods refuse.
 */
#include "live/OnlineFile.h"

#include "conversion/ConversionSettings.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/DataFileTags.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "core/VornUtils.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/MemoryImages.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Takes a copy, so texts built from it keep their units and decimals when the settings change
// later.
TOnlineUnits TOnlineUnits::Current() {
    TOnlineUnits u;
    u.TempUnit = TempUnitSetting.Unit;
    u.TempDecimals = TempUnitSetting.Decimals;
    u.PressUnit = PressUnitSetting.Unit;
    u.PressDecimals = PressUnitSetting.Decimals;
    u.LightUnit = LightUnitSetting.Unit;
    u.LightDecimals = LightUnitSetting.Decimals;
    u.SalUnit = SalUnitSetting.Unit;
    // The leading :: is needed: inside this class the plain name finds the member, which a static
    // function cannot use without an object.
    u.AngleDecimals = ::AngleDecimals;
    u.AsBin = ConversionSettings().OnlineAsBin;
    return u;
}

// Two fixed columns, the number and the date with time, plus one for each value: 3D has 2 + 4 = 6,
// the Moorlin CTD 2 + 5 = 7. A change here has to go with one in channelLines and in the values
// given to OnlineDataLine.
int OnlineColumnCount(TOnlineRoutine Routine) {
    switch (Routine) {
    case TOnlineRoutine::Temp:
    case TOnlineRoutine::Load:
        return 3;
    case TOnlineRoutine::ThreeD:
        return 6;
    case TOnlineRoutine::TempDepth:
    case TOnlineRoutine::TempLight:
        return 4;
    case TOnlineRoutine::Ctd:
        return 5;
    case TOnlineRoutine::MoorlinCtd:
        return 7;
    }
    // Reached only by a value outside the enumeration, since every routine returns above.
    return 0;
}

int OnlineTrendType(TOnlineRoutine Routine) {
    switch (Routine) {
    case TOnlineRoutine::Load:
        return 2;
    case TOnlineRoutine::MoorlinCtd:
        return 11;
    default:
        return 1;
    }
}

namespace {

// Temperature in °C with one decimal gives "#9", "Channel 1:", "Temperature(°C)", "Temp(°C)", "1",
// "1", with a TAB between them. The captions must hold no "%5" or "%6", because the later arg
// calls also search the text already filled in.
QString channelLine(int tag, int channel, const QString& caption, const QString& shortCaption, int decimals,
                    int axis) {
    return QStringLiteral("#%1\tChannel %2:\t%3\t%4\t%5\t%6")
        .arg(tag)
        .arg(channel)
        .arg(caption, shortCaption)
        .arg(decimals)
        .arg(axis);
}

const QString reconversionLine = DataFileTags::Reconversion.line(u"0");

QString temperatureLine(const TOnlineUnits& u) {
    const bool f = u.TempUnit == 1;
    return channelLine(9, 1, f ? QStringLiteral("Temperature(°F)") : QStringLiteral("Temperature(°C)"),
                       f ? QStringLiteral("Temp(°F)") : QStringLiteral("Temp(°C)"), u.TempDecimals, 1);
}

// The two depth units go out with axis 2, the two pressure units with axis 1. An unknown unit is
// labelled bar, which matches OnlinePressure leaving the value in bar for it.
QString pressureLine(const TOnlineUnits& u) {
    switch (u.PressUnit) {
    case 1:
        return channelLine(10, 2, QStringLiteral("Depth(m)"), QStringLiteral("Depth(m)"), u.PressDecimals, 2);
    case 2:
        return channelLine(10, 2, QStringLiteral("Depth(fthm)"), QStringLiteral("Depth(fthm)"), u.PressDecimals,
                           2);
    case 3:
        return channelLine(10, 2, QStringLiteral("Pressure(psi)"), QStringLiteral("Press(psi)"), u.PressDecimals,
                           1);
    default:
        return channelLine(10, 2, QStringLiteral("Pressure(Bar)"), QStringLiteral("Press(Bar)"), u.PressDecimals,
                           1);
    }
}

QString lightLine(const TOnlineUnits& u) {
    // Any unit but 0 counts as foot-candles, the same test OnlineLight applies to the value, so
    // caption and number agree.
    if (u.LightUnit == 0)
        return channelLine(10, 2, QStringLiteral("Light(Lux)"), QStringLiteral("Light(lx)"), u.LightDecimals, 1);
    return channelLine(10, 2, QStringLiteral("Light(Footcandle)"), QStringLiteral("Light(lm/sqft)"),
                       u.LightDecimals, 1);
}

// Channels 1 to 5 carry the tags 9, 10, 14, 18 and 22. The reconversion line follows the last
// channel, except for 3D and the CTD, where it stands right after channel 2 and the further
// channels come behind it.
void channelLines(TOnlineRoutine r, const TOnlineUnits& u, QStringList& out) {
    switch (r) {
    case TOnlineRoutine::Temp:
        out << temperatureLine(u) << reconversionLine;
        break;
    case TOnlineRoutine::Load:
        out << channelLine(9, 1, QStringLiteral("Load (kg)"), QStringLiteral("Load(kg)"), 2, 1) << reconversionLine;
        break;
    case TOnlineRoutine::ThreeD:
        out << temperatureLine(u)
            << channelLine(10, 2, QStringLiteral("X-Tilt Angle(°)"), QStringLiteral("X-tilt"), u.AngleDecimals, 1)
            << reconversionLine
            << channelLine(14, 3, QStringLiteral("Y-tilt(°)"), QStringLiteral("Y-tilt(°)"), u.AngleDecimals, 1)
            << channelLine(18, 4, QStringLiteral("Z-tilt(°)"), QStringLiteral("Z-tilt(°)"), u.AngleDecimals, 1);
        break;
    case TOnlineRoutine::TempDepth:
        out << temperatureLine(u) << pressureLine(u) << reconversionLine;
        break;
    case TOnlineRoutine::TempLight:
        out << temperatureLine(u) << lightLine(u) << reconversionLine;
        break;
    case TOnlineRoutine::Ctd:
        // Only the raw conductivity count is at hand online: it is never called mS/cm or PSU.
        out << temperatureLine(u) << pressureLine(u) << reconversionLine
            << channelLine(14, 3, QStringLiteral("Cond-bin"), QStringLiteral("Cond-bin"), 0, 1);
        break;
    case TOnlineRoutine::MoorlinCtd:
        // The order here is T, P, C, Ti, Cr, while OnlineMoorlinCtdWords delivers Ti, T, C, Cr, P:
        // values for a data line have to be rearranged to stand under these captions. They are raw
        // counts, so the unit settings play no part and the decimals are 0.
        out << channelLine(9, 1, QStringLiteral("Temp"), QStringLiteral("T"), 0, 1)
            << channelLine(10, 2, QStringLiteral("Press"), QStringLiteral("P"), 0, 1)
            << channelLine(14, 3, QStringLiteral("Cond"), QStringLiteral("C"), 0, 1)
            << channelLine(18, 4, QStringLiteral("Tin"), QStringLiteral("Ti"), 0, 1)
            << channelLine(22, 5, QStringLiteral("Cref"), QStringLiteral("Cr"), 0, 1) << reconversionLine;
        break;
    }
}

} // namespace

QStringList OnlineHeaderLines(TOnlineRoutine Routine, const TOnlineUnits& Units,
                              const TDataFileFormatSettings& Formats, const FormatSettings& Settings,
                              TDateTime Created, const QString& RecorderText, int Channels) {
    QStringList out;
    // Tags with a computed value are first asked for a line holding "%1", which arg then fills in.
    out << DataFileTags::DateTime.opening() + FormatDateTime(u"ddddd tt", Created, Settings)
        << DataFileTags::Recorder.opening() + RecorderText << DataFileTags::FileType.line(u"1")
        << DataFileTags::Columns.line(u"%1").arg(OnlineColumnCount(Routine))
        << DataFileTags::Channels.line(u"%1").arg(Channels) << DataFileTags::FieldSeparation.line(u"0")
        << DataFileTags::DecimalPoint.line(u"%1").arg(Formats.DP)
        << DataFileTags::DateDef.line(u"%1\t%2").arg(Formats.DF).arg(Formats.DS)
        << DataFileTags::TimeDef.line(u"%1").arg(Formats.TS);
    channelLines(Routine, Units, out);
    out << DataFileTags::TrendType.line(u"%1").arg(OnlineTrendType(Routine));
    return out;
}

bool WriteOnlineHeader(TextWriter& File, TOnlineRoutine Routine) {
    if (!File.isOpen())
        return false;
    QString recorder = CurrentRecorder().MidSequenceText;
    int channels = 0;
    // Without a current logger the header is still written, with the sequence text alone as the
    // recorder and 0 channels.
    if (CurrentLogger) {
        recorder += CurrentLogger->RecorderName;
        channels = LoggerTypeTable[static_cast<std::size_t>(CurrentLogger->GetLoggerType())].Channels;
    }
    const QStringList lines = OnlineHeaderLines(Routine, TOnlineUnits::Current(), DataFileFormatSettings(),
                                                DataFileFormat().Settings, Now(), recorder, channels);
    for (const QString& l : lines)
        File.writeLine(l);
    return File.flush();
}

bool WriteOnlTempHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::Temp); }
bool WriteOnlLoadHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::Load); }
bool WriteOnl3DHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::ThreeD); }
bool WriteOnlTempDepthHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::TempDepth); }
bool WriteOnlTempLightHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::TempLight); }
bool WriteOnlMoorlinCtdHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::MoorlinCtd); }
bool WriteOnlCtdHeader(TextWriter& File) { return WriteOnlineHeader(File, TOnlineRoutine::Ctd); }

// --- Value texts ---------------------------------------------------------------------------------

QString OnlineWidth7Text(Extended Value, int Decimals, QChar DecimalSeparator) {
    // The clamp comes before the narrowing cast: a setting of -1 would otherwise wrap to 255
    // decimals.
    QString s = FloatToStrW7(static_cast<uint8_t>(std::clamp(Decimals, 0, MaxFixedDecimals)),
                             static_cast<double>(Value));
    FixDecimalSeparator(s, DecimalSeparator);
    return s;
}

QString OnlineAngleText(Extended Value, int Decimals, QChar DecimalSeparator) {
    QString s = FormatValue(Decimals, Value);
    PadLeftSpaces(7, s);
    FixDecimalSeparator(s, DecimalSeparator);
    return s;
}

QString OnlinePlainText(Extended Value, int Decimals, QChar DecimalSeparator) {
    QString s = FormatValue(Decimals, Value);
    FixDecimalSeparator(s, DecimalSeparator);
    return s;
}

// Counts are whole numbers, so no decimal separator is asked for.
QString OnlineRawText(int64_t Raw, bool Pad7) {
    QString s = QString::number(Raw);
    if (Pad7)
        PadLeftSpaces(7, s);
    return s;
}

// Date and time share one column, joined by a blank. A line with n values therefore has n + 2
// columns, the number OnlineColumnCount announces in the header.
QString OnlineDataLine(int Number, TDateTime PcTime, const FormatSettings& Settings,
                       std::span<const QString> Values) {
    QString s = QString::number(Number);
    PadLeftSpaces(5, s);
    s += u'\t';
    s += FormatDateTime(Settings.ShortDateFormat, PcTime, Settings);
    s += u' ';
    s += FormatDateTime(Settings.LongTimeFormat, PcTime, Settings);
    for (const QString& v : Values) {
        s += u'\t';
        s += v;
    }
    return s;
}

// --- Memo lines ------------------------------------------------------------------------------------

QString OnlineFailureMemoLine(int FailureNumber) {
    return QString::number(FailureNumber) + QStringLiteral("\tCom. Fault.");
}

QString OnlineSingleMemoLine(int Number, const QString& Value) {
    return QString::number(Number) + QStringLiteral("\t\t") + Value;
}

QString OnlineTimedMemoLine(int Number, const QString& TimeText, std::span<const QString> Values) {
    QString s = QString::number(Number) + QStringLiteral("\t\t") + TimeText;
    for (const QString& v : Values) {
        s += u'\t';
        s += v;
    }
    return s;
}

// Spaced with blanks, not TABs, so the columns line up only when the four texts have a constant
// width, as OnlineWidth7Text and OnlineAngleText give with their padding to 7.
QString Online3DMemoLine(int Number, const QString& T, const QString& X, const QString& Y, const QString& Z) {
    return QString::number(Number) + SpaceString(10) + T + SpaceString(9) + X + SpaceString(7) + Y +
           SpaceString(6) + Z;
}

// Takes the words in the order of the recorder's answer, not in that of the file's channel lines.
QString OnlineMoorlinMemoLine(int Number, const QString& TimeText, int Ti, int T, int C, int Cr, int P) {
    const QString gap = SpaceString(3);
    return QString::number(Number) + SpaceString(15) + TimeText + SpaceString(5) + Int64ToStrWidth(4, Ti) + gap +
           Int64ToStrWidth(5, T) + gap + Int64ToStrWidth(5, C) + gap + Int64ToStrWidth(5, Cr) + gap +
           Int64ToStrWidth(5, P);
}

QString OnlineTempColumnTitle(bool ThreeD, uint8_t TempUnit) {
    const bool f = TempUnit == 1;
    if (ThreeD)
        return f ? QStringLiteral("Temp.(°F)  X-ang(°)  Y-ang(°)  Z-ang(°)")
                 : QStringLiteral("Temp.(°C)  X-ang(°)  Y-ang(°)  Z-ang(°)");
    return f ? QStringLiteral("   Temperature(°F)") : QStringLiteral("   Temperature(°C)");
}

// --- Raw companion file ---------------------------------------------------------------------------

std::array<uint8_t, 3> PackTwoChannels(uint16_t Channel1, uint16_t Channel2) {
    const std::array<uint8_t, 4> src{static_cast<uint8_t>(Channel1 & 0xFF), static_cast<uint8_t>(Channel1 >> 8),
                                     static_cast<uint8_t>(Channel2 & 0xFF), static_cast<uint8_t>(Channel2 >> 8)};
    std::array<uint8_t, 3> dst{};
    TUtilConv::Pack12BitB(src, dst);
    return dst;
}

// Six counts of 12 bits fill exactly nine bytes. Each sample's first two channels share a triple,
// and the third channels of both samples share the last, which is why nothing can be written until
// the second sample is there.
std::array<uint8_t, 9> PackThreeChannelPair(std::array<uint16_t, 3> First, std::array<uint16_t, 3> Second) {
    std::array<uint8_t, 9> out{};
    const auto put = [&out](int at, std::array<uint8_t, 3> b) {
        for (int i = 0; i < 3; ++i)
            out[static_cast<std::size_t>(at + i)] = b[static_cast<std::size_t>(i)];
    };
    put(0, PackTwoChannels(First[0], First[1]));
    put(3, PackTwoChannels(Second[0], Second[1]));
    put(6, PackTwoChannels(First[2], Second[2]));
    return out;
}

// Two channels fill whole bytes by themselves, so each sample is written at once and the held
// state stays untouched.
void TDadPacker::AddTwoChannel(uint16_t T, uint16_t P, std::vector<uint8_t>& Out) const {
    const auto b = PackTwoChannels(T, P);
    Out.insert(Out.end(), b.begin(), b.end());
}

void TDadPacker::AddThreeChannel(std::array<uint16_t, 3> Sample, std::vector<uint8_t>& Out) {
    // The first sample of a pair is only stored and Out stays as it was; the second one completes
    // the nine bytes.
    if (!pending_) {
        held_ = Sample;
        pending_ = true;
        return;
    }
    const auto b = PackThreeChannelPair(held_, Sample);
    Out.insert(Out.end(), b.begin(), b.end());
    // held_ keeps its old contents; pending_ alone tells whether they still count.
    pending_ = false;
}

// Uses the same held_ and pending_ as AddThreeChannel, so one packer must serve one kind of
// recorder for a whole run: mixed calls would pair a temperature with a sample of the other kind.
void TDadPacker::AddTemperature(uint16_t T, std::vector<uint8_t>& Out) {
    if (!pending_) {
        held_[0] = T;
        pending_ = true;
        return;
    }
    const std::array<uint8_t, 4> src{static_cast<uint8_t>(held_[0] & 0xFF), static_cast<uint8_t>(held_[0] >> 8),
                                     static_cast<uint8_t>(T & 0xFF), static_cast<uint8_t>(T >> 8)};
    std::array<uint8_t, 3> dst{};
    // This layout differs from the one PackTwoChannels uses, and the two cannot be exchanged:
    // first 123 and second 456 hex give 56 23 14, with the later sample's low byte in front.
    TUtilConv::Pack12Bit(src, dst);
    Out.insert(Out.end(), dst.begin(), dst.end());
    pending_ = false;
}

// --- Files of one run -----------------------------------------------------------------------------

TOnlineFileNames OnlineFileNames(TOnlineRoutine Routine, const QString& MidFileName, const QString& RidFileName) {
    TOnlineFileNames n;
    switch (Routine) {
    case TOnlineRoutine::Temp:
    case TOnlineRoutine::Load:
    case TOnlineRoutine::ThreeD:
    case TOnlineRoutine::TempLight: {
        // An empty name is passed on as an empty result, which TOnlineFiles::Open turns into an
        // error text.
        if (MidFileName.isEmpty())
            return n;
        const QFileInfo mid(MidFileName);
        // completeBaseName drops only the last suffix, so "run.1.mid" gives "run.1.ONL".
        n.Onl = QDir(mid.path()).filePath(mid.completeBaseName() + QStringLiteral(".ONL"));
        return n;
    }
    case TOnlineRoutine::TempDepth:
    case TOnlineRoutine::Ctd:
    case TOnlineRoutine::MoorlinCtd: {
        if (RidFileName.isEmpty())
            return n;
        const QFileInfo rid(RidFileName);
        // A recorder file "data/12.rid" gives "data/012.ONL" and "data/012.DAD". Both names share
        // one base, and Open relies on that for its backup.
        const QString base = QDir(rid.path()).filePath(QStringLiteral("0") + rid.completeBaseName());
        n.Onl = base + QStringLiteral(".ONL");
        n.Dad = base + QStringLiteral(".DAD");
        return n;
    }
    }
    return n;
}

// Keeps the first error: a later one never replaces it. The result speaks for the whole run, so it
// is false after a failure of the other file even when File itself has no error.
bool TOnlineFiles::check(TextWriter& File) {
    if (error_.isEmpty() && !File.errorText().isEmpty())
        error_ = File.errorText();
    return error_.isEmpty();
}

bool TOnlineFiles::Open(const TOnlineFileNames& Names) {
    names_ = Names;
    // Clearing the old error lets the same object start a new run after a failed one.
    error_.clear();
    if (Names.Onl.isEmpty()) {
        error_ = QStringLiteral("No file name for the online data: open a recorder or measurement first");
        return false;
    }
    const QFileInfo onl(Names.Onl);
    QStringList extensions{QStringLiteral(".ONL")};
    if (!Names.Dad.isEmpty())
        extensions << QStringLiteral(".DAD");
    QString reason;
    // Has to come before the files are created, because Truncate would empty the earlier data.
    // Both extensions go in one call with the path and base name of the .ONL file.
    if (!TQvFile::BackupExisting(onl.path(), onl.completeBaseName(), extensions, &reason)) {
        error_ = reason;
        return false;
    }
    const auto create = [this](TextWriter& file, const QString& path) {
        if (file.open(path, TextWriter::Mode::Truncate))
            return true;
        // The fallback text matters: Failed() only looks at whether error_ is empty, so a failure
        // without a text would pass for success.
        error_ = file.errorText().isEmpty() ? QStringLiteral("Cannot create \"%1\"").arg(path) : file.errorText();
        return false;
    };
    // The .DAD file is not touched when the .ONL file could not be created, and an empty .DAD name
    // counts as success.
    return create(onl_, Names.Onl) && (Names.Dad.isEmpty() || create(dad_, Names.Dad));
}

bool TOnlineFiles::WriteHeader(TOnlineRoutine Routine) {
    if (Failed())
        return false;
    WriteOnlineHeader(onl_, Routine);
    return check(onl_);
}

// Takes finished lines, so a caller can write a header made by OnlineHeaderLines from the units
// copied at the start of the run; WriteHeader uses the settings of the moment.
bool TOnlineFiles::WriteHeaderLines(const QStringList& Lines) {
    if (Failed())
        return false;
    for (const QString& l : Lines)
        onl_.writeLine(l);
    onl_.flush();
    return check(onl_);
}

bool TOnlineFiles::AppendLine(const QString& Line) {
    if (Failed())
        return false;
    onl_.writeLine(Line);
    onl_.flush();
    return check(onl_);
}

bool TOnlineFiles::AppendDadBytes(std::span<const uint8_t> Bytes) {
    // A run without a .DAD file is no failure: the bytes are dropped and the result is true, so
    // callers need not ask which routine is running.
    if (Failed() || !dad_.isOpen())
        return !Failed();
    // Each byte becomes a decimal number on its own line: 23 56 41 hex is written as 35, 86 and
    // 65.
    for (uint8_t b : Bytes)
        dad_.writeLine(QString::number(b));
    dad_.flush();
    return check(dad_);
}

// Does not stop at an earlier error, so both files are closed in any case. The result covers the
// whole run: a write that failed long before also makes it false.
bool TOnlineFiles::Close() {
    bool ok = true;
    if (onl_.isOpen())
        ok = onl_.close() && ok;
    // Asked after closing, so that an error raised by the close itself still reaches ErrorText.
    check(onl_);
    if (dad_.isOpen())
        ok = dad_.close() && ok;
    check(dad_);
    return ok && error_.isEmpty();
}
