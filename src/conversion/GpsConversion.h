#pragma once
// Building blocks of the GPS recorder's conversion: the conversion's own clock (a two-digit
// year calendar advanced by whole seconds, as the recorder's program is replayed) and the raw
// stream read byte by byte across the memory banks with its listing (.DAC).
#include "conversion/Conv.h"
#include "conversion/GpsCodes.h"
#include "core/Formatting.h"
#include "core/SequenceServices.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class TRawInput;
class TextWriter;

struct TGpsClock {
    int Second = 0, Minute = 0, Hour = 0, Day = 1, Month = 1;
    int Year = 0; // two digits: 99 is followed by 0

    static TGpsClock FromDateTime(TDateTime Value);
    // Whole seconds: seconds, minutes and hours carried at 60, 60 and 24, days through the month
    // lengths (February 29 days in years divisible by 4), December into the next year.
    void Advance(int64_t Seconds);
    // Two digits each, in the data format's date order and separators.
    QString DateText(const TDataFileFormat& Format) const;
    QString TimeText(const TDataFileFormat& Format) const;
    // The same into Out's own buffer (once per line, without an allocation).
    void FillDateText(QString& Out, const TDataFileFormat& Format) const;
    void FillTimeText(QString& Out, const TDataFileFormat& Format) const;
};

// Data bytes of the first bank and of each further bank, and the bytes after each bank's data
// that are not data, for the GPS recorder at this firmware above 9, which the GPS stream reads
// (its rule of BankEndsOf).
struct TGpsBankSizes {
    int32_t First = 0;
    int32_t Others = 0;
    int EndBytes = 2;
};
TGpsBankSizes GpsBankSizes(uint8_t Firmware);

// The raw stream of a GPS conversion: every byte read is counted against its bank (the bytes
// after a bank's data are dropped) and listed in the .DAC. None at the end of the file
// (a read past the end ends the run); TRawDataError for a line that is no byte.
class TGpsByteStream {
public:
    TGpsByteStream(TRawInput& Input, TextWriter* Dac, TGpsBankSizes Sizes);

    std::optional<uint8_t> Byte();
    // A measurement triple, listed as one entry; none when the file ends inside it.
    std::optional<std::array<uint8_t, 3>> Triple();
    int32_t Bank() const { return bank_; }
    // Writes what is left of the listing line.
    void Finish();

private:
    std::optional<uint8_t> raw();
    void bankCheck();
    // Starts a listing line when none is open; after an entry of Width single entries, ends the
    // line when it is full.
    void beginEntry();
    void endEntry(int Width);

    TRawInput& input_;
    TextWriter* dac_;
    TGpsBankSizes sizes_;
    int32_t count_ = 0;
    int32_t bank_ = 1;
    int64_t entries_ = 0;
    int lineFill_ = 0;
    int singlesInGroup_ = 0;
    std::string line_; // ASCII
};

// Adds one acquisition to the report's counters.
void CountGpsAcquisition(TGpsConversionCounters& Counters, const TGpsAcquisitionResult& Acquisition);

// --- The recorder's program replayed ----------------------------------------------------------

// One interval type of the GPS program.
struct TGpsIntervalType {
    int64_t Seconds = 0;     // interval length
    int32_t Count = 0;       // measurements of a run of the type
    int32_t EveryNth = 0;    // secondary: every n-th slot (0 none)
    bool GpsPrimary = false; // the slot's acquisition comes first
    bool Stdi = false;       // special temperature-depth interval after a good acquisition
    bool StdiOnce = false;   // ... only once per run
    uint8_t AfterGood = 0;   // 0 continue, 1 swap primary and secondary, 2 cancel
    // STDI time correction applied when the next run starts after a special interval ran.
    uint8_t CorrHours = 0;
    uint8_t CorrMinutes = 0;
    uint16_t CorrCount = 0;
};

struct TGpsSchedule {
    std::array<TGpsIntervalType, 7> Types{};
    std::array<uint8_t, 14> Cycle{}; // type numbers; an entry outside 1..7 reads as 1
    int64_t StdiSeconds = 0;
    uint16_t StdiCount = 0; // 0 runs once
};

// What the replay asks of the conversion: each call reads from the raw stream at the clock's
// time and writes its lines. False or none at the end of the data: the run ends.
class IGpsReplaySink {
public:
    virtual ~IGpsReplaySink() = default;
    // One measurement triple; HalfMinute: its time shows 30 seconds.
    virtual bool Measurement(uint32_t MesNr, const TGpsClock& Clock, bool HalfMinute) = 0;
    // One acquisition, its start marker included.
    virtual std::optional<TGpsAcquisitionResult> Acquisition(uint32_t MesNr, const TGpsClock& Clock) = 0;
    virtual bool AtEnd() = 0;
};

struct TGpsReplayResult {
    uint32_t LastMesNr = 0;
    TGpsClock LastSlot; // the last slot's time
    TGpsClock NextSlot; // one interval later
};

// Replays the program from the first measurement at Start + StartOffset seconds, slot by slot,
// until the data end or (LastMeasurement > 0) the measurement number reached LastMeasurement.
// Below firmware 14 a GPS-primary slot with codes has no triple of its own.
TGpsReplayResult ReplayGpsProgram(const TGpsSchedule& Schedule, uint8_t Firmware, TGpsClock Start,
                                  int64_t StartOffset, uint32_t LastMeasurement, IGpsReplaySink& Sink);

// The program of the measurement's ID image: per type the interval (by the firmware's register
// layout), count, every-Nth value and the flag bits (8 GPS primary, 16 special interval, 128
// only once, 32 cancel, else 64 swap), the STDI time corrections (registers 133 + 4(k-1) ..
// 136 + 4(k-1)), the cycle (115..128) and the special interval (166, 168, 169, 170/171).
TGpsSchedule GpsScheduleFromImage(std::span<const uint8_t> Image, uint8_t Firmware);

// The program of the user's sequence definition, for a reconversion that does not take the
// measurement's intervals: per type the interval, count, every-Nth value (the secondary
// counter) and GPS options of Definition (the single interval for all seven types, count 65535,
// and a cycle of type 1 when it is not a multiple-interval definition), the special interval
// Stdi; the STDI time corrections stay those of the measurement's Image, as the recorder ran
// them.
TGpsSchedule GpsScheduleFromDefinition(const TSequenceDefinition& Definition, const TIntervalDefinition& Stdi,
                                       std::span<const uint8_t> Image);
