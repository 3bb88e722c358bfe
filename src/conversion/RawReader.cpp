#include "conversion/RawReader.h"

#include "core/DecimalText.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QLatin1StringView>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Large enough that the scanner refills rarely, small enough not to matter next to the outputs.
constexpr std::size_t kChunk = 1 << 20;

// "  0".."255": every listed byte goes through this table instead of a number formatter.
struct ByteTexts {
    std::array<std::array<char, 3>, 256> text{};
    constexpr ByteTexts() {
        for (int v = 0; v < 256; ++v) {
            text[v][0] = v >= 100 ? char('0' + v / 100) : ' ';
            text[v][1] = v >= 10 ? char('0' + v / 10 % 10) : ' ';
            text[v][2] = char('0' + v % 10);
        }
    }
};
constexpr ByteTexts kByteTexts;

// " ddd" of every byte in the listing's UTF-16, so that a listed byte is one 8-byte copy.
struct ListedBytes {
    std::array<std::array<char16_t, 4>, 256> text{};
    constexpr ListedBytes() {
        for (std::size_t v = 0; v < 256; ++v) {
            text[v][0] = u' ';
            for (std::size_t i = 0; i < 3; ++i)
                text[v][i + 1] = static_cast<char16_t>(kByteTexts.text[v][i]);
        }
    }
};
constexpr ListedBytes kListedBytes;

QLatin1StringView byte3(unsigned v) {
    return QLatin1StringView(kByteTexts.text[v & 0xFF].data(), 3);
}

constexpr QStringView kFourBlanks(u"    ");
constexpr QStringView kEndMark(u" ------------");

// Value right-aligned in Width characters.
void appendRight(QString& out, int64_t value, int width) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const int len = static_cast<int>(res.ptr - buf);
    for (int i = len; i < width; ++i)
        out += u' ';
    out += QLatin1StringView(buf, len);
}

// Value with at least Width digits, leading zeros.
void appendZeros(QString& out, int64_t value, int width) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const int len = static_cast<int>(res.ptr - buf);
    for (int i = len; i < width; ++i)
        out += u'0';
    out += QLatin1StringView(buf, len);
}

// Value right-aligned in Width characters at p (room for 20 + Width); returns the end.
char* putRight(char* p, int64_t value, int width) {
    return decimaltext::WriteRight(p, value, width);
}

// TAB + measurement number (5 wide) + blank + byte position (7 wide).
QString listingPrefix(int32_t measurementNumber, int64_t bytePosition) {
    QString s;
    s.reserve(16);
    s += u'\t';
    appendRight(s, measurementNumber, 5);
    s += u' ';
    appendRight(s, bytePosition, 7);
    return s;
}

int64_t floorMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

bool isOneOf(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

} // namespace

// ---------------------------------------------------------------- TRawDataError

TRawDataError::TRawDataError(const QString& FileName, int64_t LineNumber, const QString& LineText)
    : AppError(FileName + QStringLiteral(" line ") + QString::number(LineNumber) + QStringLiteral(": \"") +
               LineText + QStringLiteral("\" is not a byte value\rTerminating conversion!")),
      fileName_(FileName), lineNumber_(LineNumber), lineText_(LineText) {}

// ---------------------------------------------------------------- TRawInput

TRawInput::TRawInput() = default;
TRawInput::~TRawInput() = default;

bool TRawInput::open(const QString& Path) {
    close();
    path_ = Path;
    error_.clear();
    auto file = std::make_unique<QFile>();
    QString reason;
    // Unbuffered: the scanner reads in its own large chunks.
    if (!OpenForReading(*file, Path, reason, TLinks::Refuse, QIODevice::Unbuffered)) {
        error_ = QStringLiteral("Cannot open \"%1\": %2").arg(Path, reason);
        return false;
    }
    file_ = std::move(file);
    buffer_.resize(kChunk);
    pos_ = end_ = 0;
    eof_ = false;
    lineNumber_ = 0;
    return true;
}

void TRawInput::close() {
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
    pos_ = end_ = 0;
    eof_ = true;
}

bool TRawInput::isOpen() const {
    return file_ != nullptr;
}

bool TRawInput::available(std::size_t Want) {
    if (end_ - pos_ >= Want)
        return true;
    if (!eof_ && file_) {
        const std::size_t left = end_ - pos_;
        if (left > 0 && pos_ > 0)
            std::memmove(buffer_.data(), buffer_.data() + pos_, left);
        pos_ = 0;
        end_ = left;
        while (end_ < buffer_.size()) {
            const qint64 n = file_->read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
            if (n < 0) {
                error_ = QStringLiteral("Cannot read \"%1\": %2").arg(path_, file_->errorString());
                eof_ = true;
                throw AppError(error_);
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            end_ += static_cast<std::size_t>(n);
            if (end_ - pos_ >= Want)
                break;
        }
    }
    return end_ > pos_;
}

int64_t TRawInput::BytesRead() const {
    return file_ ? file_->pos() - static_cast<int64_t>(end_ - pos_) : 0;
}

int64_t TRawInput::SizeBytes() const {
    return file_ ? file_->size() : 0;
}

bool TRawInput::AtEnd() {
    return !available(1);
}

bool TRawInput::readByteLine(uint8_t& Value) {
    // A line of MaxLineLength characters and its CR LF are then in the buffer, unless the file
    // ends first.
    if (!available(MaxLineLength + 2))
        return false;
    const char* p = buffer_.data() + pos_;
    const std::size_t avail = end_ - pos_;
    // The usual line, one to three digits and its line end, read at once.
    {
        unsigned v = 0;
        std::size_t n = 0;
        while (n < 3 && n < avail && p[n] >= '0' && p[n] <= '9')
            v = v * 10 + static_cast<unsigned>(p[n++] - '0');
        if (n > 0 && n < avail && (p[n] == '\r' || p[n] == '\n') && v <= 255) {
            ++lineNumber_;
            Value = static_cast<uint8_t>(v);
            pos_ += n + 1;
            if (p[n] == '\r' && pos_ < end_ && buffer_[pos_] == '\n')
                ++pos_;
            return true;
        }
    }
    const std::size_t limit = std::min<std::size_t>(avail, MaxLineLength + 1);
    std::size_t n = 0;
    while (n < limit && p[n] != '\r' && p[n] != '\n')
        ++n;
    ++lineNumber_;
    if (n > static_cast<std::size_t>(MaxLineLength))
        throw TRawDataError(path_, lineNumber_,
                            Cp1252::toUnicode(QByteArrayView(p, MaxLineLength)) + QStringLiteral("..."));

    // Blanks, one to three digits of at most 255, blanks, and nothing else: "0xC0" or
    // "192.9e5" are no bytes, and reading their leading digits would make values up.
    const char* s = p;
    const char* lineEnd = p + n;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (s < lineEnd && blank(*s))
        ++s;
    unsigned v = 0;
    int digits = 0;
    while (s < lineEnd && *s >= '0' && *s <= '9' && digits < 4) {
        v = v * 10 + static_cast<unsigned>(*s++ - '0');
        ++digits;
    }
    while (s < lineEnd && blank(*s))
        ++s;
    if (digits == 0 || digits > 3 || v > 255 || s != lineEnd)
        throw TRawDataError(path_, lineNumber_,
                            Cp1252::toUnicode(QByteArrayView(p, static_cast<qsizetype>(n))));
    Value = static_cast<uint8_t>(v);

    pos_ += n;
    if (pos_ < end_) {
        if (buffer_[pos_] == '\r') {
            ++pos_;
            if (pos_ < end_ && buffer_[pos_] == '\n')
                ++pos_;
        } else {
            ++pos_; // LF
        }
    }
    return true;
}

QString DacSectionLine(int N) {
    return QStringLiteral("------------  ") + QString::number(N) +
           QStringLiteral("  -----------------------------------");
}

// ---------------------------------------------------------------- TRawReader

TRawReader::TRawReader(TRawReaderState& State, TRawInput& Input, TextWriter& Listing,
                       const TRawReaderSetup& Setup)
    : s_(State), input_(Input), dac_(Listing), setup_(Setup), bank64K_(UsesBank64KMap(Setup)),
      bankStep_(SelectBankStep(Setup)), ends_(BankEndsOf(Setup)) {}

void TRawReader::WriteDac(QStringView Text) {
    dac_.write(Text);
}

void TRawReader::WriteDacLine(QStringView Text) {
    dac_.writeLine(Text);
}

void TRawReader::WriteDacEncoded(std::string_view Bytes) {
    dac_.writeEncoded(Bytes);
}

void TRawReader::listGroup(int Count, bool Append) {
    // Four blanks, then the bytes three wide and a blank apart, written into the line's own
    // buffer (resized, not cleared, so that it is kept for the next record).
    const qsizetype at = Append ? s_.DacLine.size() : 0;
    s_.DacLine.resize(at + 3 + 4 * Count);
    QChar* p = s_.DacLine.data() + at;
    for (int i = 0; i < 3; ++i)
        *p++ = u' ';
    for (int i = 0; i < Count; ++i, p += 4)
        std::memcpy(p, kListedBytes.text[s_.RawBytes[static_cast<std::size_t>(i)] & 0xFF].data(),
                    4 * sizeof(char16_t));
}

bool TRawReader::readGroup(int Count, bool Append, int StepAfterA, int StepAfterB) {
    // The bytes up to each bank step inside the group (3-axis records straddle bank ends), or
    // to its end, in one piece when they are usual lines, else line by line.
    for (int i = 0; i < Count;) {
        int last = Count - 1;
        if (StepAfterA >= i && StepAfterA < last)
            last = StepAfterA;
        if (StepAfterB >= i && StepAfterB < last)
            last = StepAfterB;
        if (input_.ReadUsualBytes(s_.RawBytes.data() + i, last - i + 1)) {
            s_.RawByteCount += last - i + 1;
        } else {
            for (int j = i; j <= last; ++j) {
                ++s_.RawByteCount; // counted also when the file ends here
                uint8_t v = 0;
                if (!input_.ReadByte(v))
                    return false;
                s_.RawBytes[static_cast<std::size_t>(j)] = v;
            }
        }
        if (last == StepAfterA || last == StepAfterB)
            BankStep3D();
        i = last + 1;
    }
    listGroup(Count, Append);
    s_.DacBytePosition += Count;
    return true;
}

int TRawReader::ReadRawBytes(std::span<uint8_t> Buffer, bool Append) {
    if (!Append)
        s_.DacLine.resize(0);
    int count = 0;
    for (uint8_t& b : Buffer) {
        if (!input_.ReadByte(b))
            return count;
        ++count;
    }
    if (Buffer.empty())
        return 0;
    // As listGroup: into the line's own buffer, without an append per byte.
    const qsizetype at = s_.DacLine.size();
    s_.DacLine.resize(at + 4 + 4 * static_cast<qsizetype>(Buffer.size()) - 1);
    QChar* p = s_.DacLine.data() + at;
    for (int i = 0; i < 4; ++i)
        *p++ = u' ';
    for (std::size_t i = 0; i < Buffer.size(); ++i) {
        if (i > 0)
            *p++ = u' ';
        const auto& text = kByteTexts.text[Buffer[i]];
        *p++ = QLatin1Char(text[0]);
        *p++ = QLatin1Char(text[1]);
        *p++ = QLatin1Char(text[2]);
    }
    s_.DacBytePosition += count;
    return count;
}

bool TRawReader::ReadRawGroup2(bool Append) {
    return readGroup(2, Append);
}

bool TRawReader::ReadRawGroup3(bool Append) {
    return readGroup(3, Append);
}

bool TRawReader::ReadRawGroup4(bool Append) {
    return readGroup(4, Append, 2, 3);
}

bool TRawReader::ReadRawGroup5(bool Append) {
    return readGroup(5, Append);
}

bool TRawReader::ReadRawGroup6(bool Append) {
    return readGroup(6, Append, 2, 5);
}

bool TRawReader::allBytes255(int Count) const {
    return std::all_of(s_.RawBytes.begin(), s_.RawBytes.begin() + Count, [](uint16_t b) { return b == 255; });
}

bool TRawReader::ReadRawRecord6() {
    if (!ReadRawGroup5(false))
        return false;
    ++s_.RawByteCount;
    uint8_t v = 0;
    if (!input_.ReadByte(v))
        return false;
    s_.RawBytes[5] = v;
    s_.DacLine += u' ';
    s_.DacLine += byte3(v);
    ++s_.DacBytePosition;
    if (allBytes255(6))
        s_.RecordFilled = false;
    return true;
}

bool TRawReader::ReadRawRecord8() {
    if (!ReadRawGroup5(false))
        return false;
    std::array<uint16_t, 5> first{};
    std::copy_n(s_.RawBytes.begin(), 5, first.begin());
    if (!ReadRawGroup3(true))
        return false;
    std::copy_n(s_.RawBytes.begin(), 3, s_.RawBytes.begin() + 5);
    s_.RawBytes[8] = 0;
    s_.RawBytes[9] = 0;
    std::copy(first.begin(), first.end(), s_.RawBytes.begin());
    if (allBytes255(8))
        s_.RecordFilled = false;
    return true;
}

bool TRawReader::ReadRawRecord10() {
    if (!ReadRawGroup5(false))
        return false;
    std::array<uint16_t, 5> first{};
    std::copy_n(s_.RawBytes.begin(), 5, first.begin());
    if (!ReadRawGroup5(true))
        return false;
    std::copy_n(s_.RawBytes.begin(), 5, s_.RawBytes.begin() + 5);
    std::copy(first.begin(), first.end(), s_.RawBytes.begin());
    if (allBytes255(10))
        s_.RecordFilled = false;
    return true;
}

void TRawReader::EndDacLine(int32_t MeasurementNumber) {
    const TLoggerType m = setup_.Model;
    const bool linePerRecord = isOneOf(m, {1, 25, 30, 31});
    if (MeasurementNumber == 1) {
        // The group text brings its own four blanks: measurement 1 gets eight, as it always has.
        s_.DacLineMeasNr = 1;
        s_.DacLine =
            listingPrefix(MeasurementNumber, s_.DacBytePosition) + QStringLiteral("    ") + s_.DacLine;
    } else if (linePerRecord && MeasurementNumber > 1) {
        s_.DacLineMeasNr = MeasurementNumber;
        // The prefix listingPrefix gives, written as bytes before the line: no new text a record.
        char prefix[48];
        char* p = prefix;
        *p++ = '\t';
        p = putRight(p, MeasurementNumber, 5);
        *p++ = ' ';
        p = putRight(p, s_.DacBytePosition, 7);
        dac_.writeEncoded(std::string_view(prefix, static_cast<std::size_t>(p - prefix)));
    }

    if (isOneOf(m, {9, 10, 14})) {
        dac_.write(s_.DacLine);
    } else if (linePerRecord) {
        dac_.writeLine(s_.DacLine);
    } else {
        int perLine = (m == MoorlinMiniNr && setup_.Type0BurstFirmware) ? 10 : LoggerRawValuesPerLine[m];
        if (perLine < 1)
            perLine = 1;
        const int64_t since = int64_t{MeasurementNumber} - s_.DacLineMeasNr;
        if (since > 0 && since % perLine == 0) {
            dac_.writeLine();
            // The prefix listingPrefix gives, written as bytes without a string of its own.
            char prefix[48];
            char* p = prefix;
            *p++ = '\t';
            p = putRight(p, MeasurementNumber, 5);
            *p++ = ' ';
            p = putRight(p, s_.DacBytePosition, 7);
            dac_.writeEncoded(std::string_view(prefix, static_cast<std::size_t>(p - prefix)));
            dac_.write(s_.DacLine);
            s_.DacLineMeasNr = MeasurementNumber;
        } else {
            dac_.write(s_.DacLine);
        }
    }
    s_.DacLine.resize(0);
}

// ---------------------------------------------------------------- bank steps

bool TRawReader::readBankEndByte() {
    uint8_t v = 0;
    if (!input_.ReadByte(v))
        return false; // the end of the file keeps the previous value
    s_.BankEndByte = v;
    s_.BankEndText = QString::number(v);
    return true;
}

void TRawReader::listBankEndByte() {
    dac_.write(kFourBlanks);
    dac_.write(s_.BankEndText);
    dac_.write(u" ");
}

void TRawReader::bankSwitch() {
    s_.RawByteCount = 0;
    ++s_.DacSectionNumber;
}

void TRawReader::endMark() {
    dac_.writeLine(kEndMark);
}

void TRawReader::sectionLine() {
    dac_.writeLine(DacSectionLine(s_.DacSectionNumber));
}

// A bank-end byte read and counted in the listing position; the end of the file counts nothing.
void TRawReader::takeBankEndByte() {
    if (readBankEndByte())
        ++s_.DacBytePosition;
}

// Two bank-end bytes: the first listed, the second left for the closing line.
void TRawReader::takeTwoBankEndBytes() {
    takeBankEndByte();
    listBankEndByte();
    takeBankEndByte();
}

// The switch to the next bank, its closing line showing the last bank-end byte after Lead.
void TRawReader::switchAfterEndByte(QStringView Lead) {
    bankSwitch();
    if (!Lead.isEmpty())
        dac_.write(Lead);
    dac_.write(s_.BankEndText);
    endMark();
    sectionLine();
}

// The end of a later bank of the 32K map: one bank-end byte, shown on the closing line.
void TRawReader::laterBank32K() {
    takeBankEndByte();
    switchAfterEndByte(kFourBlanks);
}

// The 64K map: the first bank closes on its trailer byte(s), the later ones on none.
void TRawReader::step64K() {
    if (s_.DacSectionNumber == 1) {
        if (s_.RawByteCount < ends_.FirstEnd)
            return;
        if (ends_.FirstBytes == 2) {
            takeTwoBankEndBytes();
            switchAfterEndByte({});
        } else {
            takeBankEndByte();
            switchAfterEndByte(u"-- ");
        }
        return;
    }
    if (s_.RawByteCount >= ends_.LaterEnd) {
        bankSwitch();
        dac_.write(kFourBlanks);
        endMark();
        sectionLine();
    }
}

// Bank-end bytes at counts End and End + 1, each read and listed, then the switch.
void TRawReader::logicStep(int32_t FirstEnd, int32_t LaterEnd) {
    const int32_t end = s_.DacSectionNumber == 1 ? FirstEnd : LaterEnd;
    if (s_.RawByteCount < end)
        return;
    if (s_.RawByteCount == end) {
        takeBankEndByte();
        listBankEndByte();
        ++s_.RawByteCount;
    }
    if (s_.RawByteCount == end + 1) {
        takeBankEndByte();
        listBankEndByte();
    }
    bankSwitch();
    endMark();
    sectionLine();
}

void TRawReader::BankStepLogic() {
    logicStep(ends_.FirstEnd, ends_.LaterEnd);
}

void TRawReader::BankStepLogic64K() {
    logicStep(ends_.FirstEnd, ends_.LaterEnd);
}

void TRawReader::BankStep3D() {
    logicStep(ends_.FirstEnd, ends_.LaterEnd);
}

void TRawReader::BankStepBurst() {
    if (s_.DacSectionNumber == 1) {
        if (s_.RawByteCount >= ends_.FirstEnd) {
            bankSwitch();
            sectionLine();
        }
        return;
    }
    if (s_.RawByteCount >= ends_.LaterEnd)
        laterBank32K();
}

void TRawReader::BankStep64KTwoTrailer() {
    step64K();
}

void TRawReader::BankStep64KOneTrailer() {
    step64K();
}

void TRawReader::BankStepModel4() {
    if (s_.DacSectionNumber != 1 || s_.RawByteCount < ends_.FirstEnd)
        return;
    dac_.writeLine();
    dac_.write(u"----- Not used ------------");
    takeTwoBankEndBytes();
    dac_.writeLine(s_.BankEndText);
    bankSwitch();
    sectionLine();
}

void TRawReader::BankStepSound(bool ReadFiller) {
    const bool first = s_.DacSectionNumber == 1;
    const int64_t end = first ? ends_.FirstEnd : ends_.LaterEnd;
    if (s_.RawByteCount < end)
        return;
    dac_.writeLine(s_.DacLine);
    s_.DacLine.resize(0);
    QString filler;
    if (ReadFiller) {
        // Filler up to the bank's boundary. A mathematical modulo: the count is the distance to
        // the next 256-byte boundary, never negative.
        const int64_t boundary = first ? (bank64K_ ? 210 : 192) : 255;
        const int64_t count = floorMod(boundary - s_.RawByteCount, 256);
        for (int64_t i = 0; i < count; ++i) {
            uint8_t v = 0;
            if (!input_.ReadByte(v))
                continue; // a byte at the end of the file is skipped
            filler += u' ';
            filler += QString::number(v);
            ++s_.DacBytePosition;
        }
    }
    bankSwitch();
    dac_.writeLine(QStringLiteral("\t") + filler + QStringLiteral(" ------------  ") +
                   QString::number(s_.DacSectionNumber) +
                   QStringLiteral("  -----------------------------------"));
}

void TRawReader::BankStepRegular() {
    const TLoggerType m = setup_.Model;
    if (s_.DacSectionNumber != 1) {
        if (s_.RawByteCount >= ends_.LaterEnd)
            laterBank32K();
        return;
    }
    if (s_.RawByteCount < ends_.FirstEnd)
        return;
    if (ends_.FirstBytes == 2) {
        takeTwoBankEndBytes();
        switchAfterEndByte({});
        return;
    }
    bankSwitch();
    // Models 1, 30 and 35 close bank 1 without the end mark.
    if (!isOneOf(m, {1, 30, 35}))
        endMark();
    sectionLine();
}

void TRawReader::BankStep(bool SoundReadFiller) {
    switch (bankStep_) {
    case TBankStep::None:
        break;
    case TBankStep::Regular:
        BankStepRegular();
        break;
    case TBankStep::Logic:
        BankStepLogic();
        break;
    case TBankStep::Logic64K:
        BankStepLogic64K();
        break;
    case TBankStep::Burst:
        BankStepBurst();
        break;
    case TBankStep::TwoTrailer64K:
        BankStep64KTwoTrailer();
        break;
    case TBankStep::OneTrailer64K:
        BankStep64KOneTrailer();
        break;
    case TBankStep::Model4:
        BankStepModel4();
        break;
    case TBankStep::Sound:
        BankStepSound(SoundReadFiller);
        break;
    case TBankStep::ThreeD:
        BankStep3D();
        break;
    }
}

// ---------------------------------------------------------------- ECG bursts

namespace {

// Whole seconds since 1899-12-30 of a calendar whose fields may be out of range (they come
// from a recorder's registers): each field is held inside its range.
int64_t burstStartSeconds(const THeartBurstContext& c) {
    const int y = 2000 + std::clamp(c.Year, 0, 99);
    const int mo = std::clamp(c.Month, 1, 12);
    const int d = std::clamp(c.Day, 1, DaysInMonth(y, mo));
    TDateTime date = 0;
    TryEncodeDate(y, mo, d, date);
    const int64_t days = static_cast<int64_t>(date);
    return days * 86400 + std::clamp(c.Hour, 0, 23) * 3600 + std::clamp(c.Minute, 0, 59) * 60 +
           std::clamp(c.Second, 0, 59);
}

} // namespace

bool TRawReader::ConvertHeartBurst(const THeartBurstContext& Context) {
    dac_.writeLine();
    dac_.writeLine(QStringLiteral("  Burst-") + QString::number(Context.MeasurementNumber) +
                   QStringLiteral(" ---------------"));
    if (s_.HeartFirstBurst) {
        s_.HeartBurstTime = burstStartSeconds(Context);
        s_.HeartFirstBurst = false;
    }

    const TDataFileFormat& f = Context.Format;
    const bool monthFirst = f.Settings.Order() == FormatSettings::DateOrder::MDY;
    const QChar dateTimeGap = f.Joined ? QChar(u' ') : f.FieldSeparator;
    const QString hatHead = QString::number(Context.MeasurementNumber) + f.FieldSeparator +
                            Context.DateTimeText + f.DecimalSeparator;
    const QString hasHead = QString::number(Context.MeasurementNumber) + f.FieldSeparator;
    QString line;
    int k = 0;

    for (int i = 1; i <= 150; ++i) {
        if (!ReadRawGroup5(true))
            return false;
        const auto& b = s_.RawBytes;
        const std::array<int, 4> samples{((b[4] & 3) << 8) + b[3], ((b[4] & 12) >> 2 << 8) + b[2],
                                         ((b[4] & 48) >> 4 << 8) + b[1], ((b[4] & 192) >> 6 << 8) + b[0]};
        if (i % 5 == 0) {
            dac_.writeLine(s_.DacLine);
            s_.DacLine.resize(0);
        }
        for (const int sample : samples) {
            if (Context.Hat) {
                line = hatHead;
                appendZeros(line, k, 3);
                line += f.FieldSeparator;
                line += QString::number(sample);
                Context.Hat->writeLine(line);
            }
            ++s_.HeartBurstTime;
            if (Context.Has) {
                const int64_t days = s_.HeartBurstTime / 86400;
                const int64_t secs = s_.HeartBurstTime % 86400;
                int y = 0, mo = 0, d = 0;
                DecodeDate(static_cast<TDateTime>(days), y, mo, d);
                line = hasHead;
                appendZeros(line, monthFirst ? mo : d, 2);
                line += f.DateSeparator;
                appendZeros(line, monthFirst ? d : mo, 2);
                line += f.DateSeparator;
                appendZeros(line, y, 4);
                line += dateTimeGap;
                appendZeros(line, secs / 3600, 2);
                line += f.TimeSeparator;
                appendZeros(line, secs / 60 % 60, 2);
                line += f.TimeSeparator;
                appendZeros(line, secs % 60, 2);
                line += f.FieldSeparator;
                line += QString::number(sample);
                Context.Has->writeLine(line);
            }
            ++k;
        }
    }
    dac_.writeLine(u"----------------------");
    return true;
}
