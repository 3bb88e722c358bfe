#pragma once
// Per-channel statistics of a conversion, the out-of-range summary box, the sign-bit flip of
// raw words, the three-point line fit of the linear estimation, the summary file of the
// sound recordings (.SSC) and the repair of sample-count headers.
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

// --- Channel statistics -----------------------------------------------------------------

struct TChannelStatistics {
    int32_t Count = 0;
    Extended RawSum = 0;
    Extended ValueSum = 0;
    uint16_t RawMin = 65535;
    uint16_t RawMax = 0;
    Extended ValueMin = 20000000;
    Extended ValueMax = -20000000;
    // Set by FinishChannelStatistics for a channel with samples.
    Extended ValueMean = 0;
    Extended ValueMid = 0;
    uint16_t RawMean = 0;
    uint16_t RawMid = 0;
    int32_t BytesUsed = 0;
    // Share of the recorder memory, set by the report that prints it.
    Extended MemPercent = 0;
    // The channel's caption and raw caption, padded to 20 by FinishChannelStatistics.
    QString Caption;
    QString BinCaption;
};

// Channels are numbered from 1; entry 0 is not used.
inline constexpr int MaxStatisticsChannels = 15;

struct TChannelStatisticsSet {
    int ChannelCount = 0;  // channels of the current conversion
    std::array<TChannelStatistics, MaxStatisticsChannels + 1> Channel;
};

// Program-wide; written by the conversion (one at a time), read after it has ended.
TChannelStatisticsSet& ChannelStatistics();

// Every channel back to no samples: counts and sums 0, ValueMax -20000000, ValueMin
// +20000000, RawMin 65535, RawMax 0, and no mean or mid from an earlier conversion.
// The captions and the channel count are kept.
void ResetChannelStatistics();
// One sample; a channel number outside 1..MaxStatisticsChannels is ignored.
void AccumulateChannelStatistics(uint8_t Channel, uint16_t Raw, Extended Value);
// Means, mids and BytesUsed (Count * 1.5) of every channel with samples; every caption is
// padded on the right to 20.
void FinishChannelStatistics();

// --- Out-of-range summary -----------------------------------------------------------------

// The text of the box, empty when both counts are 0.
QString OorSummaryText(int CalibrationRangeCount, int UnitValueRangeCount);
// One information box ("Information") when either count is above 0.
void ShowOorSummary(int CalibrationRangeCount, int UnitValueRangeCount);

// --- Raw words and line fit ---------------------------------------------------------------

// Raw with bit 15 inverted (Raw >= 32768: Raw - 32768, else Raw + 32768), minus Base, rounded
// to an integer; 0 when negative or not a number.
int32_t FlipSignBitMinusBase(uint16_t Base, Extended Raw);

// Least-squares line through three (x, y) points. False, Intercept and Slope unchanged, when
// the x values are all equal (no line: no estimation).
bool FitLineThreePoints(std::span<const Extended, 3> X, std::span<const Extended, 3> Y,
                        Extended& Intercept, Extended& Slope);

// --- Sound-recording summary (.SSC) --------------------------------------------------------

// One 284-byte record, held as its bytes so that what this program does not interpret is
// written back as read. Multi-byte numbers are little-endian; texts are Windows-1252 short
// strings (a length byte, then the characters).
struct TSscSummary {
    static constexpr int RecordSize = 284;
    static constexpr int EntryCount = 4;
    static constexpr int MaxNameLength = 50;

    std::array<uint8_t, RecordSize> Bytes{};

    bool Valid() const;
    void SetValid(bool v);

    // Entries 0..3: present flag, file name (relative to the summary's folder), sample count
    // and kind divisor. An index outside 0..3 reads as empty and writes nothing.
    bool EntryFlag(int i) const;
    void SetEntryFlag(int i, bool v);
    QString FileName(int i) const;          // at most 50 characters
    void SetFileName(int i, const QString& name);  // cut to 50 characters
    int32_t SampleCount(int i) const;
    void SetSampleCount(int i, int32_t v);
    uint16_t Divisor(int i) const;
    void SetDivisor(int i, uint16_t v);

    // The measurement's header fields.
    QString SerialText() const;  // at most 20 characters
    void SetSerialText(const QString& text);
    uint16_t SerialNumber() const;
    void SetSerialNumber(uint16_t v);
    int32_t MeasurementNumber() const;
    void SetMeasurementNumber(int32_t v);
    QString TimeText() const;  // at most 20 characters
    void SetTimeText(const QString& text);
    uint8_t ProcessorVersion() const;
    void SetProcessorVersion(uint8_t v);
};

// Valid, the entries and bytes 22-23, 24-27, 28-31 and 49 to 0; other bytes kept.
void ClearSscSummary(TSscSummary& S);
// The last whole record of the file into S (name lengths above 50 cut to 50); the result is
// its valid flag. A missing or unreadable file, or one without a whole record, gives False
// and leaves S unchanged. ErrorText, when given, receives the reason for a failure.
bool ReadSscSummary(const QString& FileName, TSscSummary& S, QString* ErrorText = nullptr);
// The file afterwards holds exactly this record; an earlier file is replaced only once the
// new one is complete. False with ErrorText (path and reason) on failure.
bool WriteSscSummary(const QString& FileName, const TSscSummary& S, QString* ErrorText = nullptr);

// --- Sample-count header -------------------------------------------------------------------

// A sound sample file starts with a count line, a total line and a text line. When the lines
// after them are not as many as the count, the file is rewritten with the real count and the
// total scaled to it (kept when the count was 0), through a temporary of its own beside it
// (an atomic save, platform/AtomicFile) that replaces the file by a rename once complete. True when the count matched or the rewrite succeeded;
// False, the file unchanged, when the file is missing, shorter than three lines, its
// numbers are unreadable, or the rewrite failed (ErrorText says why).
bool RepairSampleCountHeader(const QString& FileName, QString* ErrorText = nullptr);
