#pragma once
// The reading layer under the conversion pass: the raw data file (.DAD/.DAR, one decimal byte
// per line) read group by group into the pass's byte cells, the bytes that end each memory bank
// skipped so that records stay aligned, the raw listing (.DAC) written as it goes, and the ECG
// bursts of the heart-rate recorders.
//
//     TRawInput input;                       // opened by the pass's file set-up
//     TRawReader reader(state.RawReader, input, dacWriter, {model, firmware, Type0BurstFirmware});
//     while (!reader.AtEnd()) {
//         state.RawReader.RecordFilled = true;
//         if (!reader.ReadRawGroup3(false)) break;   // end of data inside the group
//         ... convert state.RawReader.RawBytes ...
//         reader.EndDacLine(MeasurementNumber);
//         reader.BankStep();
//     }
//
// A line that is not a byte value ends the pass: every reader throws TRawDataError naming the
// file, the line number and the line's text. Listing writes go to the pass's TextWriter, whose
// close() reports a failed write.
//
// This header must not include ConversionState.h, which holds TRawReaderState.
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "platform/AppError.h"
#include "platform/DateTime.h"
#include "recorder/BankStep.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class QFile;
class TextWriter;

// A raw line that is not a decimal byte value: empty, not a number, above 255, or longer than
// TRawInput::MaxLineLength characters. text() is the message the pass shows (caption
// "Conversion Error").
class TRawDataError : public AppError {
public:
    TRawDataError(const QString& FileName, int64_t LineNumber, const QString& LineText);
    const QString& FileName() const { return fileName_; }
    int64_t LineNumber() const { return lineNumber_; }
    // Bytes of the file read as lines so far, and the file's size (0 and 0 when not open).
    int64_t BytesRead() const;
    int64_t SizeBytes() const;
    // The line as read; an over-long line only by its first MaxLineLength characters and "...".
    const QString& LineText() const { return lineText_; }

private:
    QString fileName_;
    int64_t lineNumber_;
    QString lineText_;
};

// The raw data file, read in large chunks and scanned line by line (lines end at CR LF, LF or
// CR; an unterminated last line is still a line). A line is never held longer than
// MaxLineLength + 2 bytes, however long it is in the file.
class TRawInput {
public:
    // Longer lines are not byte values (a byte needs 3 digits; this leaves room for blanks).
    static constexpr int MaxLineLength = 16;

    TRawInput();
    ~TRawInput();
    TRawInput(const TRawInput&) = delete;
    TRawInput& operator=(const TRawInput&) = delete;

    // False when the file cannot be opened; errorText() says why. Path is the name the
    // raw-data errors give.
    bool open(const QString& Path);
    void close();
    bool isOpen() const;

    // No further line (also when not open).
    bool AtEnd();
    // The next line as a byte value: blanks or tabs, one to three digits of at most 255, blanks
    // or tabs, nothing else. False at the end of the file; TRawDataError for a line that is not
    // a byte value; AppError for a read error of the file.
    bool ReadByte(uint8_t& Value) {
        // The usual line, one to three digits and its line end, read here without a call; any
        // other line, or one near the buffer's end, takes readByteLine.
        if (end_ - pos_ >= MaxLineLength + 2) {
            const char* p = buffer_.data() + pos_;
            unsigned v = 0;
            std::size_t n = 0;
            while (n < 3 && p[n] >= '0' && p[n] <= '9')
                v = v * 10 + static_cast<unsigned>(p[n++] - '0');
            if (n > 0 && (p[n] == '\r' || p[n] == '\n') && v <= 255) {
                ++lineNumber_;
                Value = static_cast<uint8_t>(v);
                pos_ += (p[n] == '\r' && p[n + 1] == '\n') ? n + 2 : n + 1;
                return true;
            }
        }
        return readByteLine(Value);
    }
    // Count usual lines (as ReadByte reads them without a call) into Values, all or none: false,
    // with nothing read, when any of them is another line or lies near the buffer's end.
    // A group's bytes in one go, without storing the position after each.
    bool ReadUsualBytes(uint16_t* Values, int Count) {
        if (end_ - pos_ < static_cast<std::size_t>(Count) * (MaxLineLength + 2))
            return false;
        const char* p = buffer_.data() + pos_;
        const char* const start = p;
        for (int i = 0; i < Count; ++i) {
            unsigned v = 0;
            std::size_t n = 0;
            while (n < 3 && p[n] >= '0' && p[n] <= '9')
                v = v * 10 + static_cast<unsigned>(p[n++] - '0');
            if (n == 0 || (p[n] != '\r' && p[n] != '\n') || v > 255)
                return false;
            Values[i] = static_cast<uint16_t>(v);
            p += (p[n] == '\r' && p[n + 1] == '\n') ? n + 2 : n + 1;
        }
        pos_ += static_cast<std::size_t>(p - start);
        lineNumber_ += Count;
        return true;
    }
    // Lines read so far (the number of the line last read).
    int64_t LineNumber() const { return lineNumber_; }
    // Bytes of the file read as lines so far, and the file's size (0 and 0 when not open).
    int64_t BytesRead() const;
    int64_t SizeBytes() const;
    const QString& FileName() const { return path_; }
    QString errorText() const { return error_; }

private:
    // Makes at least Want bytes available from pos_, or all that is left of the file. False
    // when nothing is left.
    bool available(std::size_t Want);
    // ReadByte of any line, the file's reading included.
    bool readByteLine(uint8_t& Value);

    std::unique_ptr<QFile> file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = true;
    int64_t lineNumber_ = 0;
    QString path_;
    QString error_;
};

// The reader's per-pass state. A value-initialised record is the state at the start of a pass.
struct TRawReaderState {
    // The bytes of the current group, b0..b9; each group read overwrites from b0 upward.
    std::array<uint16_t, 10> RawBytes{};
    // Position inside the current memory bank: counted before every byte a group reader tries
    // to read (also when that attempt meets the end of the file), 0 at each bank end.
    int32_t RawByteCount = 0;
    // Bytes taken into groups and bank ends since the start of the pass (shown in the listing).
    int64_t DacBytePosition = 0;
    // Number of the current memory bank, from 1 (shown in the listing's section lines).
    int32_t DacSectionNumber = 1;
    // Listing text of the current measurement, not yet written.
    QString DacLine;
    // Measurement number at which the current listing line was started.
    int32_t DacLineMeasNr = 0;
    // Last bank-end byte read, and its decimal text.
    uint16_t BankEndByte = 0;
    QString BankEndText;
    // Set by the converters before a fixed-size record; cleared when the record is erased
    // (all bytes 255).
    bool RecordFilled = true;
    // Set at the start of a pass; the first ECG burst clears it.
    bool HeartFirstBurst = true;
    // Running time of the .HAS samples, in whole seconds since 1899-12-30: whole seconds keep a
    // pass of a million samples free of the drift that adding 1/86400 day would bring.
    int64_t HeartBurstTime = 0;
};

// The listing's section line of bank N: "------------  N  -----------------------------------".
QString DacSectionLine(int N);

// What one ECG burst needs of the pass: the current measurement and its time, the data-file
// format, and the two ECG files.
struct THeartBurstContext {
    int32_t MeasurementNumber = 0;
    // Calendar of the current measurement: two-digit year, month, day, hour, minute, second.
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    QString DateTimeText;
    TDataFileFormat Format;
    TextWriter* Hat = nullptr; // ".HAT": samples numbered within the burst
    TextWriter* Has = nullptr; // ".HAS": samples on a running clock
};

class TRawReader {
public:
    TRawReader(TRawReaderState& State, TRawInput& Input, TextWriter& Listing, const TRawReaderSetup& Setup);

    // No further raw line.
    bool AtEnd() { return input_.AtEnd(); }

    // Buffer.size() bytes, listed as one group; stops at the end of the file and returns the
    // count read so far (then nothing is listed). RawByteCount is not touched.
    int ReadRawBytes(std::span<uint8_t> Buffer, bool Append);

    // Groups of 2..6 bytes into b0 upward. False at the end of the file (the bytes already
    // read stay in their cells; nothing is listed). The 4- and 6-byte groups of the 3-axis
    // recorders take the 3-axis bank step inside (after b2 and after b3, or b2 and b5).
    bool ReadRawGroup2(bool Append);
    bool ReadRawGroup3(bool Append);
    bool ReadRawGroup4(bool Append);
    bool ReadRawGroup5(bool Append);
    bool ReadRawGroup6(bool Append);
    // Fixed-size records (b0..b5, b0..b7 with b8 = b9 = 0, b0..b9); an erased record (all its
    // bytes 255) clears RecordFilled.
    bool ReadRawRecord6();
    bool ReadRawRecord8();
    bool ReadRawRecord10();

    // One raw line for the readers of special records (flag and status bytes); counts nothing.
    bool ReadRawByte(uint8_t& Value) { return input_.ReadByte(Value); }

    // Writes the measurement's listing text and clears it.
    void EndDacLine(int32_t MeasurementNumber);

    // Memory-bank bookkeeping after a record; each acts only when RawByteCount has reached the
    // bank's end.
    void BankStepRegular();
    void BankStepLogic();
    void BankStepLogic64K();
    void BankStepBurst();
    void BankStep64KTwoTrailer();
    void BankStep64KOneTrailer();
    void BankStepModel4();
    void BankStepSound(bool ReadFiller);
    void BankStep3D();
    // The step SelectBankStep chooses for this reader's model and map; each step closes its
    // banks where BankEndsOf says.
    void BankStep(bool SoundReadFiller = true);

    // Reads one ECG burst (150 five-byte groups, 600 samples) into the .HAT and .HAS files.
    // False when the raw data ends inside the burst; the samples already written stay.
    bool ConvertHeartBurst(const THeartBurstContext& Context);

    // Raw listing output for the pass's own lines.
    void WriteDac(QStringView Text);
    void WriteDacLine(QStringView Text = {});
    // Listing text already in the file's code page (ASCII built as bytes), written as it is.
    void WriteDacEncoded(std::string_view Bytes);

    const TRawReaderSetup& Setup() const { return setup_; }

private:
    bool readGroup(int Count, bool Append, int StepAfterA = -1, int StepAfterB = -1);
    void listGroup(int Count, bool Append);
    bool readBankEndByte();
    void listBankEndByte();
    void bankSwitch();
    void endMark();
    void sectionLine();
    void takeBankEndByte();
    void takeTwoBankEndBytes();
    void switchAfterEndByte(QStringView Lead);
    void laterBank32K();
    void step64K();
    void logicStep(int32_t FirstEnd, int32_t LaterEnd);
    bool allBytes255(int Count) const;

    TRawReaderState& s_;
    TRawInput& input_;
    TextWriter& dac_;
    TRawReaderSetup setup_;
    bool bank64K_ = false;
    TBankStep bankStep_ = TBankStep::Regular; // chosen once: BankStep runs after every record
    TBankEnds ends_;                          // where each step closes a bank, and on what
};
