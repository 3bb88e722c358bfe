#pragma once
// Decoding of the programmed sequence held in the ID-memory images: initiation and start
// times, the start delay, the two-interval schedule, per-interval channel flags, memory
// pointers and capacity, and the estimate record filled from them.
//
// Registers are read through ImageByte: a register the image does not hold reads as 0, so a
// short or empty image gives zeros and replaced values, never a read past its end.
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "core/RecorderBase.h"
#include "recorder/MidSchedule.h"

#include <QString>
#include <cstdint>
#include <span>

struct TRecorder;

// Where the ID-memory image comes from: DecodeStartDateTime and GetStartTimes take these.
inline constexpr uint8_t SourceRidImage = 1;
inline constexpr uint8_t SourceMidImage = 2;
inline constexpr uint8_t SourceRbdImage = 3;

// The flag byte and the count of interval definition i (1..7) in a settings image.
inline constexpr int IntervalFlagRegister(int i) { return 66 + 7 * (i - 1); }
inline constexpr int IntervalCountRegister(int i) { return 71 + 7 * (i - 1); }
inline constexpr int IntervalOrderFirstRegister = 115;
inline constexpr int IntervalOrderLength = 14;

uint8_t ByteInRangeOrLow(uint8_t Value, uint8_t Low, uint8_t High);
Extended DhmsToSeconds(uint16_t Days, uint16_t Hours, uint16_t Minutes, uint16_t Seconds);

void SetRecorderDateTime(TRecorderDateTime& R, uint8_t Year, uint8_t Month, uint8_t Day, uint8_t Hour,
                         uint8_t Minute, uint8_t Second);
// Year + 2000; a date or time that does not encode gives 0 for that part.
TDateTime RecorderDateTimeToDateTime(const TRecorderDateTime& R);
// Years from 2000 on are stored less 2000; seconds are set to 0.
void DateTimeToRecorderDateTime(TRecorderDateTime& R, TDateTime DatePart, TDateTime TimePart);

// The start delay of registers 62-65 of an image, by the current recorder's encoding.
struct TStartDelay {
    uint16_t Days = 0;
    uint16_t Hours = 0; // 0..23
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
};
TStartDelay DecodeStartDelay(std::span<const uint8_t> Image);
// Below feature B the first measurement falls on a whole minute: the seconds to add to
// initiation + delay (negative when the initiation second and the delay's seconds pass 60).
// Every start taken from registers 18-23 and the delay applies it.
int WholeMinuteCorrection(int StartSecond, int DelaySeconds);

// The start date of registers 18, 19, 20 (day, month, year - 2000), and of 26, 25, 24 from
// feature B, as every decoder of a start from them takes it: a month or day out of its
// register's range (1-12, 1-31) as 1, and a date no calendar has (31 April, 29 February outside
// a leap year) as the 1st of its month, where the conversion's calendar stamps the first
// measurement.
struct TStartDate {
    int Year = 2000; // the whole year
    int Month = 1;
    int Day = 1;
    bool OutOfRange = false; // the month or the day register was out of its range
    bool NoSuchDate = false; // each in range, but no calendar has the date
    TDateTime Date() const;  // always a date
};
TStartDate StartDateOf(int Year, int Month, int Day);
// StartDateOf registers 18-20 of Image, the year as register 20 + 2000.
TStartDate DecodeStartDate(std::span<const uint8_t> Image);

// Fills MidSchedule from MidImage for the current recorder. Below feature B a start register
// (18-23) out of its range is read as its low end, and the date as DecodeStartDate takes it;
// with ShowErrors one box names the .MID, each such register and the value it held, and a date
// no calendar has.
void DecodeMidSchedule(bool ShowErrors);
// Start date and time of registers 24-29 of the image Source names; 0 for another source. A
// year beyond next year is taken as this year, the date as StartDateOf takes it, an hour,
// minute or second out of its range as 0; with ShowError any of these is told in one box.
TDateTime DecodeStartDateTime(uint8_t Source, bool ShowError);
// Returns the initiation time (registers 18-23) and sets the start of the first measurement. A
// year beyond next year is taken as this year; the date then as StartDateOf takes it.
TDateTime GetStartTimes(uint8_t Source, bool ShowErrors, TDateTime& MeasurementStart);
// Days right-aligned in 3 characters and ":" (four blanks for 0 days), then the time of day
// in the long time format.
void DurationText(QString& S, TDateTime ToTime, TDateTime FromTime,
                  const FormatSettings& Settings = FormatSettings::System());
// Measurements stored up to memory pointer Which (1: registers 33-35, else 36-38) of
// RidImage (Source 1) or MidImage; at least "1".
void MeasurementsAtAddressText(uint8_t Source, uint8_t Which, QString& S);

// Memory capacity of the current recorder (0, 0 before CurrentLogger exists).
void GetMemoryCapacity(int32_t& Measurements, int32_t& Bytes);
int32_t GetMemoryCapacityBytes();

// The estimate's settings for a sequence starting at StartTime. On line, the battery left is
// read from registers 16-17 of Image: the start report passes the image it has just written.
void FillTcdSet(TDateTime StartTime, std::span<const uint8_t> Image = RecorderBase().RidImage);
void FillTcdSetDefaults();
// 3 on line, 2 with a sequence number, 1 for a recorder read from a file, 0 without one.
uint8_t GetRecorderDataSource();

bool HasIntervalChannelFlags();
// The interval channel flags of Recorder (IntervalChannels, HeartBurstFirst): cleared, or
// decoded from a settings image. The recorder is named, never implied: a conversion decodes
// into the recorder its converters read.
void ClearIntervalChannels(TRecorder& Recorder);
void DecodeIntervalChannels(TRecorder& Recorder, std::span<const uint8_t> Settings);
// HasIntervalChannelFlags, then the flags of Settings decoded into Recorder, then
// SequenceUsesMarkedInterval.
bool CheckIntervalChannels(TRecorder& Recorder, std::span<const uint8_t> Settings,
                           std::span<const uint8_t> Order);
// An order entry 1..7 names a definition marked in Recorder's IntervalChannels; other entries
// are skipped.
bool SequenceUsesMarkedInterval(const TRecorder& Recorder, std::span<const uint8_t> Order);

// Registers 16/17 at the factory value 1000 with a sequence number below 2 become 255/255
// and the ID-memory CRC is stored again. True when the image was changed; an image the CRC
// cannot be computed for is left as it is.
bool FixDefaultBpRegisters(std::span<uint8_t> Image);
// The receive-code (radio) settings of a recorder without data.
void SetDefaultRfSettings();
void SetMagneticBatteryConstants(Extended& A, Extended& B, Extended& C, Extended& D, Extended& E);

// Back to the start values. For tests.
void ResetIdDecoding();
