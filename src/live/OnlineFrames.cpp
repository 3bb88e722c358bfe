/*
 * Maps a frame kind to its command, answer length and file extensions, and decodes the answers of
 * that kind by fixed byte offsets. TOnlineFrameCore owns the files and shares the two tables:
 * Begin must succeed first, AddAnswer then runs once per poll, and End saves. AddAnswer checks the
 * length against OnlineFrameSpec before OnlineFrameSample picks the words out, so the decoding
 * itself does no length checks. The conversion record and the packer are handed in by reference
 * and carry over between answers, so answers have to be added in the order they arrive.
 */
#include "live/OnlineFrames.h"

#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/VornUtils.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <utility>

namespace {

// Narrows to double and wraps the result, so a converted value can stand in the same row type as a
// missing one. The result is never empty.
std::optional<double> v(Extended x) {
    return static_cast<double>(x);
}

// The span must hold at least n bytes. AddAnswer's length check ensures this, since the n passed
// for each kind equals that kind's AnswerBytes.
void appendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> a, std::size_t n) {
    out.insert(out.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
}

QString logLine(TDateTime pcTime, std::span<const uint8_t> packet) {
    QString s = FormatDateTime(u"ddddd tt", pcTime, FormatSettings::System());
    s += u'\t';
    for (uint8_t b : packet)
        s += ByteToHex(b);
    return s;
}

// Temperature and pressure of the acoustic frames: 7.101's conversions, temperature in the
// table's unit.
void vriskRows(uint16_t t, uint16_t p, TFrameConversion& c, TFrameSample& s) {
    const Extended celsius = OnlineTemperatureC(t, c.State);
    s.HasRawRow = s.HasConvRow = true;
    s.RawRow = {double(t), double(p)};
    s.ConvRow = {v(OnlineTemperatureInUnit(celsius, c.TempUnit)), v(OnlinePressure(p, celsius, c.State, c.Pressure))};
}

} // namespace

// The first extension must be the raw text file's, because Begin opens that one for writing.
// Fields a case leaves alone keep the struct's defaults, such as Command 0 for the two command
// frames.
TOnlineFrameSpec OnlineFrameSpec(TOnlineFrameKind Kind) {
    const QStringList base{QStringLiteral("DAD"), QStringLiteral("ONB"), QStringLiteral("ONL")};
    TOnlineFrameSpec s;
    s.Extensions = base;
    switch (Kind) {
    case TOnlineFrameKind::VriskBinaryTP:
        s.Command = 1;
        s.AnswerBytes = 8;
        break;
    case TOnlineFrameKind::VriskTransmitEcho:
        s.Extensions << QStringLiteral("TXD");
        s.Command = 40;
        s.AnswerBytes = 10;
        break;
    case TOnlineFrameKind::VriskRxTransmitEcho:
        s.Extensions << QStringLiteral("RXD");
        // The same command as the transmit frame, but the answer is the six packet bytes alone,
        // without the four bytes of temperature and pressure before them.
        s.Command = 40;
        s.AnswerBytes = 6;
        break;
    case TOnlineFrameKind::VriskCommand1:
        s.AnswerBytes = 6;
        s.RefreshChart = false;
        s.Activation = 1;
        break;
    case TOnlineFrameKind::VriskCommand2:
        s.AnswerBytes = 2;
        s.RefreshChart = false;
        s.Activation = 2;
        break;
    case TOnlineFrameKind::MoorlinTD:
        s.Command = 1;
        s.AnswerBytes = 6;
        break;
    case TOnlineFrameKind::MoorlinGTES:
        s.Command = 2;
        s.AnswerBytes = 6;
        break;
    case TOnlineFrameKind::T:
        s.Command = 2;
        s.AnswerBytes = 2;
        break;
    case TOnlineFrameKind::TD:
        s.Command = 2;
        s.AnswerBytes = 4;
        break;
    case TOnlineFrameKind::FumaroPrimary:
        s.Command = 1;
        s.AnswerBytes = 8;
        s.StartCommands = {35, 42};
        break;
    case TOnlineFrameKind::FumaroSecondary:
        // Assigned, not appended: the secondary frame shares no extension with the primary one, so
        // both can use the same file base without overwriting each other.
        s.Extensions = {QStringLiteral("DAD2"), QStringLiteral("ONB2"), QStringLiteral("ONL2")};
        s.Command = 43;
        s.AnswerBytes = 8;
        s.StartCommands = {35, 42};
        break;
    }
    return s;
}

std::optional<TOnlineFrameKind> OnlineFrameForModel(int Model, bool TVariant) {
    switch (Model) {
    case 33:
    case 34:
        return TOnlineFrameKind::VriskBinaryTP;
    case 31:
        return TOnlineFrameKind::MoorlinTD;
    case 1:
    case 30:
        return TOnlineFrameKind::MoorlinGTES;
    case 32:
        return TOnlineFrameKind::FumaroPrimary;
    case 2:
    case 4:
    case 5:
    case 16:
        // TVariant matters for these four models only; the other cases ignore it.
        return TVariant ? TOnlineFrameKind::T : TOnlineFrameKind::TD;
    default:
        return std::nullopt;
    }
}

QString OnlineFrameFileBase(const QString& RidFileName) {
    if (RidFileName.isEmpty())
        return {};
    const QFileInfo rid(RidFileName);
    // Only the last suffix is dropped: data/M42.A.RID gives data/0M42.A. An empty name gives an
    // empty base.
    return QDir(rid.path()).filePath(QStringLiteral("0") + rid.completeBaseName());
}

// Call it after State holds the calibration and before the first answer, since the reference
// temperature is computed from State's coefficients.
void TFrameConversion::Begin() {
    TempOor.Dv.LastGood = 1000;
    TempOor.Uv.LastGood = 15.0;
    PressOor.Dv.LastGood = 1000;
    PressOor.Uv.LastGood = 10.0;
    // Without a current recorder this is false and the samples take the tic route. It has to be
    // set before the next statement, which chooses its coefficients by it.
    PlainGt = CurrentLogger && CurrentLogger->GetLoggerType() == MoorlinGTnr && CurrentLogger->Firmware < 2;
    // The reference must be on the same scale as the temperature later given to ConvertPressure. A
    // plain GT reads its pressure at the inner temperature, so its reference comes from the inner
    // temperature's polynomial.
    State.ReferenceTemperature =
        EvalCalibPolynomial(PlainGt ? State.TiCoeffs : State.TempCoeffs, 5, State.PressTrefCoeffs[0]);
}

// The answer must hold at least the kind's AnswerBytes. Each case fills only the parts its frame
// has, and AddAnswer writes a part only when its flag is set or its content is not empty.
TFrameSample OnlineFrameSample(TOnlineFrameKind Kind, std::span<const uint8_t> a, TDateTime PcTime, int Rows,
                               TFrameConversion& c, TDadPacker& Packer) {
    TFrameSample s;
    const std::optional<double> missing;
    switch (Kind) {
    case TOnlineFrameKind::VriskBinaryTP: {
        // Offsets count bytes: temperature is in bytes 0 and 1, pressure in 4 and 5. The rest of
        // the eight-byte answer is not used.
        const uint16_t t = OnlineAnswerWord(a, 0);
        const uint16_t p = OnlineAnswerWord(a, 4);
        vriskRows(t, p, c, s);
        // Low T, low P, (high P shl 4) or high T: the memory's packing of the two codes.
        Packer.AddTwoChannel(t, p, s.RawFileBytes);
        break;
    }
    case TOnlineFrameKind::VriskTransmitEcho: {
        const uint16_t t = OnlineAnswerWord(a, 0);
        const uint16_t p = OnlineAnswerWord(a, 2);
        vriskRows(t, p, c, s);
        Packer.AddTwoChannel(t, p, s.RawFileBytes);
        // Bytes 0 to 3 were the two measured words; the remaining six of the ten are the echoed
        // packet, logged as received.
        s.LogLine = logLine(PcTime, a.subspan(4, 6));
        break;
    }
    case TOnlineFrameKind::VriskRxTransmitEcho: {
        TMesPacket m;
        (void)DecodeMesPacket(m, a.first(6));
        // Number and time as every other row (a wrapping packet ID would break the time
        // order); the packet in the four columns "Command 1" fills.
        s.HasConvRow = true;
        s.ConvRow = {double(m.Code), double(m.Value1), double(m.Value2), double(m.Value3)};
        s.LogLine = logLine(PcTime, a.first(6));
        break;
    }
    case TOnlineFrameKind::VriskCommand1: {
        TMesPacket m;
        (void)DecodeMesPacket(m, a.first(6));
        s.HasConvRow = true;
        s.ConvRow = {double(m.Code), double(m.Value1), double(m.Value2), double(m.Value3)};
        break;
    }
    case TOnlineFrameKind::VriskCommand2:
        s.HasConvRow = true;
        // The two bytes go in undecoded, and two zeros fill the row to the four columns that
        // Command 1 also has.
        s.ConvRow = {double(a[0]), double(a[1]), 0.0, 0.0};
        break;
    case TOnlineFrameKind::MoorlinTD: {
        // The inner temperature comes first in this answer, while the GTES answer has it last.
        // Both raw rows use the order temperature, pressure, inner temperature; the raw file keeps
        // the order of the answer.
        const uint16_t ti = OnlineAnswerWord(a, 0), t = OnlineAnswerWord(a, 2), p = OnlineAnswerWord(a, 4);
        TTdTicRecord r;
        // Rows is the count before this answer, so Rows + 1 is the number its row will get: with 4
        // rows present, this is measurement 5.
        ConvertTdTicRecord(ti, t, p, r, c.TiLinearOn, c.TempLinearOn, c.TiOffsetOn, c.PressOffsetOn, c.TempOffsetOn,
                           nullptr, false, c.TiOor, c.PressOor, c.TempOor, false, Rows + 1, false, c.State);
        s.HasRawRow = s.HasConvRow = true;
        s.RawRow = {double(t), double(p), double(ti)};
        s.ConvRow = {v(r.Temperature.Value), v(r.Pressure.Value), v(r.Ti)};
        appendBytes(s.RawFileBytes, a, 6);
        break;
    }
    case TOnlineFrameKind::MoorlinGTES: {
        const uint16_t t = OnlineAnswerWord(a, 0), p = OnlineAnswerWord(a, 2), ti = OnlineAnswerWord(a, 4);
        s.HasRawRow = s.HasConvRow = true;
        s.RawRow = {double(t), double(p), double(ti)};
        appendBytes(s.RawFileBytes, a, 6);
        // The raw row and raw bytes are already set above, so the two branches differ only in how
        // the converted row is made.
        if (c.PlainGt) {
            TTemperatureSample ts;
            ConvertTemperatureSample(false, nullptr, Rows + 1, ts, c.TempLinearOn, c.TempOffsetOn, c.TempOor, false, t,
                                     c.State);
            Extended tiC = 0;
            uint8_t uv = 0, dv = 0;
            // Gives two results: the returned value goes into the table, while tiC receives the
            // temperature that the pressure below is corrected with.
            const Extended tiV = ConvertTiSample(ti, tiC, c.State.TiCoeffs, c.TiLinearOn, c.TiOffsetOn, uv, dv,
                                                 c.TiOor, false, c.State);
            // The pressure gets the limited inner temperature, not the raw tiC. ts must already be
            // converted too, because its DvOut goes into the pressure conversion.
            const Extended tcorr = TUtilConv::LimitTemperature(Rows + 1, c.UseFreeze, tiC, c.State);
            TPressureResult pr;
            TUtilConv::ConvertPressure(ts.DvOut, c.State.PressTrefCoeffs, p, c.State.ReferenceTemperature, tcorr,
                                       c.State.PressCoeffs, false, c.PressOffsetOn, c.PressOor, pr, c.State);
            s.ConvRow = {v(ts.Value), v(pr.Value), v(tiV)};
            // Leaves the switch, so the tic conversion below does not run and replace this row.
            break;
        }
        TTicRecord r;
        ConvertTicRecord(ti, t, p, r, c.TiLinearOn, c.TiOffsetOn, c.PressOffsetOn, c.TempOffsetOn, false, c.TiOor,
                         c.PressOor, c.TempOor, c.State);
        s.ConvRow = {v(r.T), v(r.Pressure.Value), v(r.Ti)};
        break;
    }
    case TOnlineFrameKind::T:
    // The temperature step is common to both kinds. T must leave before the word at offset 2 is
    // read, because its answer is only two bytes long.
    case TOnlineFrameKind::TD: {
        const uint16_t t = OnlineAnswerWord(a, 0);
        TTemperatureSample ts;
        ConvertTemperatureSample(false, nullptr, Rows + 1, ts, c.TempLinearOn, c.TempOffsetOn, c.TempOor, false, t,
                                 c.State);
        s.HasRawRow = s.HasConvRow = true;
        if (Kind == TOnlineFrameKind::T) {
            s.RawRow = {double(t)};
            s.ConvRow = {v(ts.Value)};
            Packer.AddTemperature(t, s.RawFileBytes);
            break;
        }
        const uint16_t p = OnlineAnswerWord(a, 2);
        // Takes ts.Celsius and not ts.Value, the figure shown in the row, so the correction does
        // not depend on how the temperature is displayed.
        const Extended tcorr = TUtilConv::LimitTemperature(Rows + 1, c.UseFreeze, ts.Celsius, c.State);
        TPressureResult pr;
        TUtilConv::ConvertPressure(ts.DvOut, c.State.PressTrefCoeffs, p, c.State.ReferenceTemperature, tcorr,
                                   c.State.PressCoeffs, false, c.PressOffsetOn, c.PressOor, pr, c.State);
        s.RawRow = {double(t), double(p)};
        s.ConvRow = {v(ts.Value), v(pr.Value)};
        Packer.AddTwoChannel(t, p, s.RawFileBytes);
        break;
    }
    case TOnlineFrameKind::FumaroPrimary: {
        // The answer has the inner temperature first; the raw row moves it to third place, while
        // the raw file keeps all eight bytes in the order received.
        const uint16_t ti = OnlineAnswerWord(a, 0), t = OnlineAnswerWord(a, 2), p = OnlineAnswerWord(a, 4), l = OnlineAnswerWord(a, 6);
        s.HasRawRow = s.HasConvRow = true;
        s.RawRow = {double(t), double(p), double(ti), double(l)};
        // No conversion of these samples is defined: missing values, never zeros.
        s.ConvRow = {missing, missing, missing, missing};
        appendBytes(s.RawFileBytes, a, 8);
        break;
    }
    case TOnlineFrameKind::FumaroSecondary: {
        s.HasRawRow = s.HasConvRow = true;
        s.RawRow = {double(OnlineAnswerWord(a, 0)), double(OnlineAnswerWord(a, 2)), double(OnlineAnswerWord(a, 4)), double(OnlineAnswerWord(a, 6))};
        // A row of missing values is still added, so the converted table grows in step with the
        // raw one.
        s.ConvRow = {missing, missing, missing, missing};
        appendBytes(s.RawFileBytes, a, 8);
        break;
    }
    }
    return s;
}

// Touches no file. Both table pointers must be set, since AddAnswer and End use them without a
// check.
TOnlineFrameCore::TOnlineFrameCore(TOnlineFrameKind Kind, std::shared_ptr<TData> RawData,
                                   std::shared_ptr<TData> ConvData, QString FileBase, QString LogFileName)
    : kind_(Kind), raw_(std::move(RawData)), conv_(std::move(ConvData)), fileBase_(std::move(FileBase)),
      logFile_(std::move(LogFileName)) {}

bool TOnlineFrameCore::Begin() {
    const TOnlineFrameSpec spec = OnlineFrameSpec(kind_);
    const QFileInfo base(fileBase_);
    QStringList extensions;
    for (const QString& e : spec.Extensions)
        extensions << u'.' + e;
    QString reason;
    // Has to come before the open below, which truncates: in the other order the earlier raw text
    // would be lost before it could be kept.
    if (!TQvFile::BackupExisting(base.path(), base.fileName(), extensions, &reason)) {
        error_ = reason;
        return false;
    }
    if (!rawFile_.open(fileBase_ + u'.' + spec.Extensions.first(), TextWriter::Mode::Truncate)) {
        error_ = rawFile_.errorText();
        return false;
    }
    // Set only once the backup and the open have both succeeded. End saves the tables on this
    // flag, so a failed start cannot overwrite earlier ones.
    begun_ = true;
    return true;
}

void TOnlineFrameCore::AddAnswer(std::span<const uint8_t> Answer, TDateTime PcTime, TFrameConversion& Conv) {
    if (Answer.size() < OnlineFrameSpec(kind_).AnswerBytes)
        return; // a short answer adds nothing
    // The row count is read before the new row is added, so the number used in the conversion
    // matches the one the row gets below.
    const TFrameSample s = OnlineFrameSample(kind_, Answer, PcTime, conv_->RowCount(), Conv, packer_);
    if (s.HasConvRow)
        conv_->AddRow(s.MeasNr.value_or(static_cast<uint32_t>(conv_->RowCount() + 1)), s.ConvRow, s.Time.value_or(PcTime));
    if (s.HasRawRow)
        raw_->AddRow(static_cast<uint32_t>(raw_->RowCount() + 1), s.RawRow, PcTime);
    if (rawFile_.isOpen() && !s.RawFileBytes.empty()) {
        // Each byte becomes one decimal line, so 0x1A is written as 26. The flush after each
        // answer hands its lines over at once instead of leaving them buffered until End.
        for (uint8_t b : s.RawFileBytes)
            rawFile_.writeLine(QString::number(b));
        rawFile_.flush();
        // Only the first error text is kept, here and below. A write error does not stop later
        // answers from being added to the tables.
        if (error_.isEmpty() && !rawFile_.errorText().isEmpty())
            error_ = rawFile_.errorText();
    }
    if (!s.LogLine.isEmpty() && !logFile_.isEmpty()) {
        TextWriter log;
        // Opened in append mode and closed again for each line, so earlier log content stays and
        // the file is not held open between polls. An empty log name turns logging off.
        if (log.open(logFile_, TextWriter::Mode::Append)) {
            log.writeLine(s.LogLine);
            log.close();
        }
        if (error_.isEmpty() && !log.errorText().isEmpty())
            error_ = log.errorText();
    }
}

bool TOnlineFrameCore::End(const QString& Separator, const FormatSettings& Settings) {
    // A repeated call saves nothing again and only reports whether an error text is held.
    if (ended_)
        return error_.isEmpty();
    ended_ = true;
    if (rawFile_.isOpen() && !rawFile_.close() && error_.isEmpty())
        error_ = rawFile_.errorText();
    if (!begun_)
        return false; // nothing to keep: earlier tables stay as they are
    bool ok = true;
    if (!conv_->SaveToFile(Separator, Settings)) {
        ok = false;
        if (error_.isEmpty())
            error_ = conv_->errorText();
    }
    // The raw table is saved even when the converted one failed, so one bad file does not cost the
    // other.
    if (!raw_->SaveToFile(Separator, Settings)) {
        ok = false;
        if (error_.isEmpty())
            error_ = raw_->errorText();
    }
    // An earlier write error from AddAnswer also makes the result false, even if both tables were
    // saved.
    return ok && error_.isEmpty();
}
