/*
 * Gathers the numerical results of a conversion and keeps the files that carry them consistent.
 * Channel statistics run in three steps on one shared set: reset, accumulate per sample, then
 * finish to derive means and middles. Separate helpers word the out-of-range summary, convert raw
 * words and fit a line. TSscSummary is a fixed-size byte record whose accessors read and write at
 * set offsets, so its file image does not depend on compiler layout. RepairSampleCountHeader
 * rewrites a text file whose header count disagrees with its lines.
 */
#include "core/Statistics.h"

#include "core/Formatting.h"
#include "core/VornMessage.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QFile>
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include <cmath>
#include <limits>

namespace {

TChannelStatisticsSet& statisticsSet() {
    static TChannelStatisticsSet s;
    return s;
}

// ErrorText is optional throughout; a null pointer means the caller does not want the reason.
void setError(QString* errorText, const QString& text) {
    if (errorText)
        *errorText = text;
}

// --- .SSC layout ---
constexpr int ValidPos = 0;
// A short string is a length byte followed by its characters, so this one fills bytes 1 to 21 and
// the next field starts at 22.
constexpr int SerialTextPos = 1;  // short string of 20
constexpr int SerialNumberPos = 22;
constexpr int MeasurementNumberPos = 24;
constexpr int TimeTextPos = 28;  // short string of 20
constexpr int ProcessorVersionPos = 49;
constexpr int FlagsPos = 50;
constexpr int NamesPos = 54;  // four short strings of 50 (51 bytes each)
// One length byte plus 50 characters. Four slots from 54 end before byte 258, which leaves two
// unused bytes ahead of the integers.
constexpr int NameSlot = TSscSummary::MaxNameLength + 1;
constexpr int IntegersPos = 260;
constexpr int WordsPos = 276;
constexpr int ShortTextLength = 20;
// The offsets are part of the file format. These checks stop the build if a change of entry count
// or name length makes names run into the integers or the record end elsewhere than after the last
// word.
static_assert(NamesPos + TSscSummary::EntryCount * NameSlot <= IntegersPos);
static_assert(WordsPos + TSscSummary::EntryCount * 2 == TSscSummary::RecordSize);

// The int parameter lets a negative index be rejected as well.
bool entryIndexOk(int i) { return i >= 0 && i < TSscSummary::EntryCount; }

// Low byte first whatever the processor: bytes 34 12 (hex) give 0x1234.
uint16_t getWord(const std::array<uint8_t, TSscSummary::RecordSize>& b, int pos) {
    return uint16_t(b[pos] | (b[pos + 1] << 8));
}

void putWord(std::array<uint8_t, TSscSummary::RecordSize>& b, int pos, uint16_t v) {
    b[pos] = uint8_t(v & 0xFF);
    b[pos + 1] = uint8_t(v >> 8);
}

int32_t getInt(const std::array<uint8_t, TSscSummary::RecordSize>& b, int pos) {
    // Assembled unsigned, because shifting a high byte of 128 or more into the sign bit of an int
    // is best avoided; FF FF FF FF becomes -1 in the final cast.
    const uint32_t u = uint32_t(b[pos]) | (uint32_t(b[pos + 1]) << 8) | (uint32_t(b[pos + 2]) << 16) |
                       (uint32_t(b[pos + 3]) << 24);
    return int32_t(u);
}

void putInt(std::array<uint8_t, TSscSummary::RecordSize>& b, int pos, int32_t v) {
    const auto u = uint32_t(v);
    for (int k = 0; k < 4; ++k)
        b[pos + k] = uint8_t(u >> (8 * k));
}

QString getShortString(const std::array<uint8_t, TSscSummary::RecordSize>& b, int pos, int maxLen) {
    // The stored length is limited to the field, so a damaged length byte cannot make the read run
    // on into the following fields.
    const int len = std::min<int>(b[pos], maxLen);
    return Cp1252::toUnicode(QByteArrayView(reinterpret_cast<const char*>(b.data()) + pos + 1, len));
}

void putShortString(std::array<uint8_t, TSscSummary::RecordSize>& b, int pos, int maxLen, const QString& text) {
    // Cut after conversion, because the limit counts bytes of the code page and not QString
    // characters.
    QByteArray bytes = Cp1252::fromUnicode(text).left(maxLen);
    b[pos] = uint8_t(bytes.size());
    // The rest of the field is zeroed, so a shorter text leaves nothing of a longer one behind and
    // equal contents give equal bytes.
    for (int k = 0; k < maxLen; ++k)
        b[pos + 1 + k] = k < bytes.size() ? uint8_t(bytes[k]) : 0;
}

}  // namespace

// --- Channel statistics -----------------------------------------------------------------

TChannelStatisticsSet& ChannelStatistics() { return statisticsSet(); }

// Starts a new run. Captions describe the channel and not its samples, so they are moved aside and
// put back while everything else returns to its initial value.
void ResetChannelStatistics() {
    for (auto& c : statisticsSet().Channel) {
        QString caption = std::move(c.Caption);
        QString binCaption = std::move(c.BinCaption);
        c = TChannelStatistics{};
        c.Caption = std::move(caption);
        c.BinCaption = std::move(binCaption);
    }
}

// Adds one sample. Channels are numbered from 1 and used directly as the index, so element 0
// receives no samples; a channel outside the range is ignored.
void AccumulateChannelStatistics(uint8_t Channel, uint16_t Raw, Extended Value) {
    if (Channel < 1 || Channel > MaxStatisticsChannels)
        return;
    auto& c = statisticsSet().Channel[Channel];
    ++c.Count;
    c.RawSum += Raw;
    c.ValueSum += Value;
    c.RawMin = std::min(c.RawMin, Raw);
    c.RawMax = std::max(c.RawMax, Raw);
    // A NaN fails both comparisons, so it cannot become a limit.
    if (Value < c.ValueMin)
        c.ValueMin = Value;
    if (Value > c.ValueMax)
        c.ValueMax = Value;
}

// Call it after the last sample. It reads the sums without changing them, so it may run again
// after further samples. Raw words 10, 20 and 40 give a RawMean of 23 and a RawMid of 25, the
// middle between the smallest and the largest.
void FinishChannelStatistics() {
    for (auto& c : statisticsSet().Channel) {
        // Avoids dividing by zero; a channel without samples keeps the derived values it had.
        if (c.Count > 0) {
            c.ValueMean = c.ValueSum / c.Count;
            c.ValueMid = (c.ValueMax + c.ValueMin) / 2;
            // The mean of 16-bit words is itself within 0..65535.
            c.RawMean = uint16_t(std::clamp<int64_t>(RoundHalfEven(c.RawSum / c.Count), 0, 65535));
            c.RawMid = uint16_t((unsigned(c.RawMin) + unsigned(c.RawMax)) >> 1);
            // One and a half bytes per sample, rounded down: 7 samples give 105 / 10 = 10. The
            // 64-bit product cannot overflow, and the result is capped before it is narrowed.
            const int64_t bytes = int64_t(c.Count) * 15 / 10;
            c.BytesUsed = int32_t(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
        }
        // Done for channels without samples too, so the captions have a common width in a table.
        PadRightSpaces(20, c.Caption);
        PadRightSpaces(20, c.BinCaption);
    }
}

// --- Out-of-range summary -----------------------------------------------------------------

QString OorSummaryText(int CalibrationRangeCount, int UnitValueRangeCount) {
    // An empty text means there is nothing to report, and ShowOorSummary relies on that. With
    // counts 3 and 0 the text has the calibration line, an empty line and the hint; the Unit Value
    // line is left out.
    if (CalibrationRangeCount <= 0 && UnitValueRangeCount <= 0)
        return {};
    QString text;
    if (CalibrationRangeCount > 0)
        text += QStringLiteral("There are ") + QString::number(CalibrationRangeCount) +
                QStringLiteral(" measurements outside calibration range") + u'\r';
    if (UnitValueRangeCount > 0)
        text += QStringLiteral("There are ") + QString::number(UnitValueRangeCount) +
                QStringLiteral(" measurements outside Unit Value range") + u'\r';
    text += u'\r';
    text += QStringLiteral("For more information, please view the") + u'\r' + QStringLiteral("OOR- and the CIT- files");
    return text;
}

// Shows the box only when at least one count is above zero.
void ShowOorSummary(int CalibrationRangeCount, int UnitValueRangeCount) {
    const QString text = OorSummaryText(CalibrationRangeCount, UnitValueRangeCount);
    if (!text.isEmpty())
        VornMessageBox(text, QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION);
}

// --- Raw words and line fit ---------------------------------------------------------------

int32_t FlipSignBitMinusBase(uint16_t Base, Extended Raw) {
    // Handled first, since a NaN has no meaningful integer result.
    if (std::isnan(Raw))
        return 0;
    // For whole words this equals toggling bit 15, but it also works for averages with a fraction.
    // Raw 32778 becomes 10, so Base 4 gives 6; Raw 100 becomes 32868.
    const Extended flipped = Raw >= 32768 ? Raw - 32768 : Raw + 32768;
    const Extended v = flipped - Base;
    // Results at or below the base count as 0, never as a negative number.
    if (!(v > 0))
        return 0;
    // Saturates before rounding, because converting a value beyond the int32_t range would be
    // undefined.
    if (v >= Extended(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(RoundHalfEven(v));
}

// Least-squares line through three points. X 0, 1, 2 with Y 1, 3, 5 gives denominator 6 and
// numerator 12, so Slope is 2 and Intercept (9 - 2 * 3) / 3 = 1. On false both outputs keep their
// previous values.
bool FitLineThreePoints(std::span<const Extended, 3> X, std::span<const Extended, 3> Y,
                        Extended& Intercept, Extended& Slope) {
    // 3*Sxx - Sx*Sx and 3*Sxy - Sx*Sy written as sums over the pairs: the same values, but
    // exactly 0 for three equal x instead of a rounding remainder.
    const Extended d01 = X[0] - X[1], d02 = X[0] - X[2], d12 = X[1] - X[2];
    const Extended denominator = d01 * d01 + d02 * d02 + d12 * d12;
    const Extended numerator = d01 * (Y[0] - Y[1]) + d02 * (Y[0] - Y[2]) + d12 * (Y[1] - Y[2]);
    // Written as a negated comparison so that a NaN is refused along with 0, the case of three
    // equal x.
    if (!(denominator > 0) || !std::isfinite(denominator))
        return false;
    const Extended slope = numerator / denominator;
    const Extended intercept = ((Y[0] + Y[1] + Y[2]) - slope * (X[0] + X[1] + X[2])) / 3;
    // Finite inputs can still overflow in the division or the sums, so the results are checked
    // before they are handed out.
    if (!std::isfinite(slope) || !std::isfinite(intercept))
        return false;
    Slope = slope;
    Intercept = intercept;
    return true;
}

// --- .SSC -----------------------------------------------------------------------------------

bool TSscSummary::Valid() const { return Bytes[ValidPos] != 0; }
void TSscSummary::SetValid(bool v) { Bytes[ValidPos] = v ? 1 : 0; }

// Entries are numbered from 0. In this and the other entry accessors a read outside the range
// gives false, an empty text or 0, and a write there is dropped.
bool TSscSummary::EntryFlag(int i) const { return entryIndexOk(i) && Bytes[FlagsPos + i] != 0; }
void TSscSummary::SetEntryFlag(int i, bool v) {
    if (entryIndexOk(i))
        Bytes[FlagsPos + i] = v ? 1 : 0;
}

// Entry 2, for example, starts at 54 + 2 * 51 = 156.
QString TSscSummary::FileName(int i) const {
    return entryIndexOk(i) ? getShortString(Bytes, NamesPos + i * NameSlot, MaxNameLength) : QString();
}
// Names longer than 50 bytes are cut without notice, so a long path does not come back whole.
void TSscSummary::SetFileName(int i, const QString& name) {
    if (entryIndexOk(i))
        putShortString(Bytes, NamesPos + i * NameSlot, MaxNameLength, name);
}

int32_t TSscSummary::SampleCount(int i) const { return entryIndexOk(i) ? getInt(Bytes, IntegersPos + 4 * i) : 0; }
void TSscSummary::SetSampleCount(int i, int32_t v) {
    if (entryIndexOk(i))
        putInt(Bytes, IntegersPos + 4 * i, v);
}

// Two bytes per entry: entry 3 is read from 276 + 6 = 282, the last word of the record.
uint16_t TSscSummary::Divisor(int i) const { return entryIndexOk(i) ? getWord(Bytes, WordsPos + 2 * i) : 0; }
void TSscSummary::SetDivisor(int i, uint16_t v) {
    if (entryIndexOk(i))
        putWord(Bytes, WordsPos + 2 * i, v);
}

QString TSscSummary::SerialText() const { return getShortString(Bytes, SerialTextPos, ShortTextLength); }
void TSscSummary::SetSerialText(const QString& text) { putShortString(Bytes, SerialTextPos, ShortTextLength, text); }
uint16_t TSscSummary::SerialNumber() const { return getWord(Bytes, SerialNumberPos); }
void TSscSummary::SetSerialNumber(uint16_t v) { putWord(Bytes, SerialNumberPos, v); }
int32_t TSscSummary::MeasurementNumber() const { return getInt(Bytes, MeasurementNumberPos); }
void TSscSummary::SetMeasurementNumber(int32_t v) { putInt(Bytes, MeasurementNumberPos, v); }
QString TSscSummary::TimeText() const { return getShortString(Bytes, TimeTextPos, ShortTextLength); }
void TSscSummary::SetTimeText(const QString& text) { putShortString(Bytes, TimeTextPos, ShortTextLength, text); }
uint8_t TSscSummary::ProcessorVersion() const { return Bytes[ProcessorVersionPos]; }
void TSscSummary::SetProcessorVersion(uint8_t v) { Bytes[ProcessorVersionPos] = v; }

// Empties the record for reuse but leaves the serial text in bytes 1 to 21 as it is.
void ClearSscSummary(TSscSummary& S) {
    S.SetValid(false);
    for (int i = 0; i < TSscSummary::EntryCount; ++i) {
        S.SetEntryFlag(i, false);
        S.SetFileName(i, QString());
        S.SetSampleCount(i, 0);
        S.SetDivisor(i, 0);
    }
    // Bytes 22 to 27 are the serial and measurement numbers and 49 the processor version. Byte 28
    // is the length of the time text, so zeroing it makes that text read as empty even though
    // characters from 32 on remain.
    for (int pos : {22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 49})
        S.Bytes[pos] = 0;
}

// Loads the last complete record of the file. A failed open, seek or read leaves S unchanged. A
// record that is readable but not marked valid is still copied to S, and the function returns
// false without setting ErrorText.
bool ReadSscSummary(const QString& FileName, TSscSummary& S, QString* ErrorText) {
    QFile file;
    if (QString reason; !OpenForReading(file, FileName, reason)) {
        setError(ErrorText, FileName + QStringLiteral(": ") + reason);
        return false;
    }
    // Whole division ignores an incomplete tail: with 284-byte records a file of 600 bytes counts
    // as 2, and the one at offset 284 is read.
    const qint64 records = file.size() / TSscSummary::RecordSize;
    if (records < 1) {
        setError(ErrorText, FileName + QStringLiteral(": no complete summary record"));
        return false;
    }
    // Read into a local first, so a short read cannot leave S half overwritten.
    TSscSummary read;
    if (!file.seek((records - 1) * TSscSummary::RecordSize) ||
        file.read(reinterpret_cast<char*>(read.Bytes.data()), TSscSummary::RecordSize) != TSscSummary::RecordSize) {
        setError(ErrorText, FileName + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // The length bytes come from the file: keep every name inside its 51-byte slot.
    for (int i = 0; i < TSscSummary::EntryCount; ++i) {
        uint8_t& len = read.Bytes[NamesPos + i * NameSlot];
        len = std::min<uint8_t>(len, TSscSummary::MaxNameLength);
    }
    S = read;
    return S.Valid();
}

// Passes exactly one record to the writer, so nothing is appended to records already in the file.
bool WriteSscSummary(const QString& FileName, const TSscSummary& S, QString* ErrorText) {
    return WriteFileAtomically(FileName, std::span<const uint8_t>(S.Bytes.data(), TSscSummary::RecordSize), ErrorText);
}

// --- Sample-count header -------------------------------------------------------------------

bool RepairSampleCountHeader(const QString& FileName, QString* ErrorText) {
    QString countLine, totalLine, textLine;
    int64_t lines = 0;
    {
        // The block ends this reader's life before the file is opened a second time below.
        TextReader reader;
        if (!reader.open(FileName)) {
            setError(ErrorText, reader.errorText());
            return false;
        }
        if (!reader.readLine(countLine) || !reader.readLine(totalLine) || !reader.readLine(textLine)) {
            setError(ErrorText, reader.errorText().isEmpty()
                                    ? FileName + QStringLiteral(": fewer than three header lines")
                                    : reader.errorText());
            return false;
        }
        QString line;
        // Every line after the header counts as a sample, empty ones included.
        while (reader.readLine(line))
            ++lines;
        // readLine returns false at the end and on an error alike. Without this check a read that
        // broke off would pass for a shorter file and produce a wrong count.
        if (!reader.errorText().isEmpty()) {
            setError(ErrorText, reader.errorText());
            return false;
        }
    }

    bool countOk = false;
    const qlonglong count = countLine.trimmed().toLongLong(&countOk);
    // The total is written with the data-file decimal separator: read either, write it back.
    const QChar separator = totalLine.contains(u',') ? u',' : u'.';
    Extended total = 0;
    // Nothing is rewritten unless both numbers make sense; a negative count or a total that is not
    // finite would spoil the scaling below.
    if (!countOk || count < 0 || !TryStrToFloat(totalLine.trimmed(), total, separator) || !std::isfinite(total)) {
        setError(ErrorText, FileName + QStringLiteral(": unreadable sample count or total"));
        return false;
    }
    if (count == lines)
        return true;

    // A count of 0 gives no scale: the total stays as it was.
    const Extended newTotal = count == 0 ? total : Extended(lines) * (total / Extended(count));

    // A temporary of its own beside the file, renamed over it once complete: a file of any
    // fixed name there ("x" + the name is also what the sound conversion writes when it cannot
    // replace a file) stays as it is.
    TextReader reader;
    TextWriter writer;
    if (!reader.open(FileName) || !writer.open(FileName, TextWriter::Mode::Atomic)) {
        setError(ErrorText, reader.errorText().isEmpty() ? writer.errorText() : reader.errorText());
        return false;
    }
    QString line;
    // Skips the old header; its first two lines are replaced and the third is written back from
    // the first pass.
    for (int i = 0; i < 3; ++i)
        reader.readLine(line);
    writer.writeLine(QString::number(lines));
    writer.writeLine(FloatToStrGeneral(newTotal, separator));
    writer.writeLine(textLine);
    while (reader.readLine(line))
        writer.writeLine(line);
    const QString readError = reader.errorText();
    // Closed before the writer commits, since the rename replaces this very file and Windows, for
    // one, can refuse that while it is open.
    reader.close();
    // Checked before the commit, so a copy cut short by a read error does not replace the
    // original.
    if (!readError.isEmpty()) {
        setError(ErrorText, readError);
        return false; // the writer's temporary goes with it, uncommitted
    }
    // Closing is the step that commits the atomic write, so success can be reported only after it.
    if (!writer.close()) {
        setError(ErrorText, writer.errorText());
        return false;
    }
    return true;
}
