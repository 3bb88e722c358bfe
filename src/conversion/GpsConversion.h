#pragma once
// Building blocks of the GPS recorder's conversion: the conversion's own clock (a two-digit
// year calendar advanced by whole seconds, as the recorder's program is replayed) and the raw
// stream read byte by byte across the memory banks with its listing (.DAC).
#include "conversion/Conv.h"
#include "conversion/GpsCodes.h"
#include "core/Formatting.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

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
};

// Data bytes of the first bank and of each further bank (each followed by two bytes that are
// not data) for the GPS recorder at this firmware.
struct TGpsBankSizes {
    int32_t First = 0;
    int32_t Others = 0;
};
TGpsBankSizes GpsBankSizes(uint8_t Firmware);

// The raw stream of a GPS conversion: every byte read is counted against its bank (the two
// bytes after a bank's data are dropped) and listed in the .DAC. None at the end of the file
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
    void entry(const QString& Text, int Width);

    TRawInput& input_;
    TextWriter* dac_;
    TGpsBankSizes sizes_;
    int32_t count_ = 0;
    int32_t bank_ = 1;
    int64_t entries_ = 0;
    int lineFill_ = 0;
    int singlesInGroup_ = 0;
    QString line_;
};

// Adds one acquisition to the report's counters.
void CountGpsAcquisition(TGpsConversionCounters& Counters, const TGpsAcquisitionResult& Acquisition);
