#pragma once
// Two services every record converter uses for each measurement it emits: whether the
// measurement belongs to the output at all (the convert window), and the lines of the
// out-of-range report (.OOR) for a channel whose tests found it out of range.
//
//     const TConvertWindow window = MakeConvertWindow(Reconversion);  // once per pass
//     TOorLineWriter oor(*outputs.File(TOutputFile::Oor), state.Time);
//     ...
//     if (InConvertWindow(window, MeasurementNumber, state.Time))
//         oor.WriteTempOorLine(MeasurementNumber, t.DvResult, t.UvResult, tempOor.Dv.ValueText,
//                              tempOor.Uv.Value, t.Raw, t.Value);
//
// A line is "\t" n "\t" date " " time "\t" name "\t" value "\t" "DV-"/"UV-" reason "\t"
// correction; the correction column stays empty when the matching correction mode
// (OorDvCorrection, OorUvCorrection) is "No Correction". A sample out of both its DV and its
// UV limits gives two lines, the DV line first.
#include "conversion/MeasurementTime.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>

class TextWriter;

// The words after "DV-" and "UV-" by test result (1 below, 2 above); entry 0 is unused.
extern const std::array<QString, 3> OorReasonNames;

// Which measurements of a pass are written: the range of a ranged reconversion, and the
// measurements stamped before the connection when future time stamps are disabled.
struct TConvertWindow {
    bool Ranged = false; // From..To applies (both ends included)
    int32_t From = 1;
    int32_t To = 1;
    bool BeforeConnectionOnly = false; // only measurements stamped before ConnectionTime
    TDateTime ConnectionTime = 0;
};

// The window of one pass from the settings: ConvertRange in a reconversion that does not
// convert all data, DisableFutureTimestamps with the connection time given. While the
// connection time is unknown (0 or less: no clock record of the connection) the time filter
// is left off, since it would drop every measurement.
TConvertWindow MakeConvertWindow(bool Reconversion, TDateTime ConnectionTime);
// The same with the time of the present connection (CurrentClk.PcTime).
TConvertWindow MakeConvertWindow(bool Reconversion);

// Where a measurement falls: written, outside the range, or (inside it) stamped at or after
// the connection time while the time filter is on.
enum class TWindowPlace { Written, OutsideRange, AtOrAfterConnection };
TWindowPlace ConvertWindowPlace(const TConvertWindow& Window, int32_t MeasurementNumber,
                                const TMeasurementTimeState& Time);
// True when the measurement is written: inside the range and, with the time filter, stamped
// (whole seconds of Time's calendar) earlier than the connection time.
bool InConvertWindow(const TConvertWindow& Window, int32_t MeasurementNumber,
                     const TMeasurementTimeState& Time);

// Appends out-of-range lines to the report. The correction modes and the unit settings are
// read when the writer is made (once per pass); the date and time texts and the decimal
// separator are Time's at the moment of writing.
//
// Every writer takes the sample's DV and UV results (0 writes no line of that kind), the DV
// replacement text of the channel's record (TTestOOR::ValueText), the tested engineering
// value before correction (TTestOORExt::Value; temperatures in °C), the raw code as read
// (after the dive shift, not the DV replacement, so that the report shows what the
// recorder stored) and the converted value after any correction, in the output unit.
class TOorLineWriter {
public:
    TOorLineWriter(TextWriter& File, const TMeasurementTimeState& Time);

    // "Temp"; the tested value in °F when the temperature unit is °F.
    void WriteTempOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                          const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value);
    // "Ti"; the tested value in °F when the inner-temperature unit is °F.
    void WriteTiOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason, const QString& DvText,
                        Extended UvValue, uint16_t Raw, Extended Value);
    // "Press".
    void WritePressOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                           const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value);
    // "Conduc" in both lines (the salinity unit setting selects conductivity).
    void WriteConducOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                            const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value);
    // "Conduc" in the DV line, "Salinty" in the UV line (the setting selects salinity).
    void WriteSalinityOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                              const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value);
    // "Light".
    void WriteLightOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
                           const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value);
    // The angle and axis channels ("Pitch", "Roll", "X-angle", "Compass-X", ...): the tested
    // value with AngleDecimals, the corrected value as the caller formatted it.
    void WriteNamedOorLine(int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason, const QString& Name,
                           Extended UvValue, uint16_t Raw, const QString& DvText, const QString& ValueText);

private:
    struct TChannel {
        QString DvName;
        QString UvName;
        int Decimals = 0;
        bool Fahrenheit = false;
    };
    void write(const TChannel& Channel, int32_t MeasurementNumber, uint8_t DvReason, uint8_t UvReason,
               const QString& DvText, Extended UvValue, uint16_t Raw, Extended Value,
               const QString* ValueText);
    void startLine(int32_t MeasurementNumber, const QString& Name);
    // The kind and reason columns, up to the correction column.
    void endLine(const char* Kind, uint8_t Reason);

    TextWriter& file_;
    const TMeasurementTimeState& time_;
    bool dvCorrection_;
    bool uvCorrection_;
    TChannel temp_, ti_, press_, conduc_, salinity_, light_;
    int angleDecimals_;
    // The line being built, as the Windows-1252 bytes it is written as.
    std::string line_;
};
