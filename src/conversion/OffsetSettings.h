#pragma once
// Offsets of the converted quantities: the record (TConversionSettings holds one per quantity,
// TempOffset .. LightOffset), its keys in the recorder's settings file, and the rules of the
// offset frame (src/conversion/ui/OffsetFrame.h), kept here as plain data so they can be
// checked without a window.
#include "platform/Extended.h"

#include <QString>
#include <cstdint>

class IniFile;

// The per-recorder settings file's section for offsets and linear estimation (spelled so).
inline constexpr char MeasurmentsSection[] = "Measurments";

struct TOffsetRecord {
    // Subtracted from each converted value of the quantity; an offset to add is kept negated.
    Extended Value = 0;
    bool AdjustOn = false;   // apply it in a reconversion
    bool AtRetrieve = false; // apply it at the next data retrieval of this recorder
    // First measurement number it applies to (the salinity offset only).
    int32_t FromPoint = 1;
};

// The five records of ConversionSettings() back to their start values (called by
// ResetConversionSettings).
void ResetOffsetSettings();

// Keys Prefix + "AdjustOffsetOn", Name + "Adjust", Prefix + "AdjusAtRetrieve" and, with
// WithFromPoint, Prefix + "OffsetFromPoint" in section "Measurments". A key that is missing or
// not a number gives False, 0, False, 1; without WithFromPoint FromPoint keeps its value.
// The value is written with "." and read with "." or ",", so a changed decimal-point setting
// does not lose it.
void ReadOffsetSettings(TOffsetRecord& Rec, const IniFile& Ini, const QString& Prefix, bool WithFromPoint,
                        const QString& Name);
void WriteOffsetSettings(const TOffsetRecord& Rec, IniFile& Ini, const QString& Prefix, bool WithFromPoint,
                         const QString& Name);

// --- The offset frame's controls as plain data ---------------------------------------------

enum class TCheckState : uint8_t { Unchecked, Checked, Grayed };

inline constexpr int OffsetThousandthsMax = 99999; // ZA
inline constexpr int OffsetFromPointMin = 1;       // CondOffsetFromPoint
inline constexpr int OffsetFromPointMax = 999999;

struct TOffsetFrameView {
    bool NoAdjustChecked = true; // ZAdRbt "No offset adjustment"
    bool AdjustChecked = false;  // AdRbt "Offset adjustment value"
    int Thousandths = 0;         // ZA
    bool ThousandthsEnabled = true;
    bool SignBoxVisible = true; // PMGBox
    bool SignBoxEnabled = true;
    bool SubtractChecked = true; // PMSub "Subtract the value"
    bool AddChecked = false;     // PMAdd "Add the value"
    // Label4 "Start in point nr." and CondOffsetFromPoint share these.
    bool FromPointVisible = true;
    bool FromPointEnabled = true;
    int FromPoint = 1;
    TCheckState AtRetrieve = TCheckState::Checked; // CB2
    bool AtRetrieveEnabled = true;
};

// The controls for a record (TOffSetFrame.ShowRecord).
TOffsetFrameView ShowOffsetRecord(const TOffsetRecord& Rec, bool ShowFromPoint);
// The record the controls give (TOffSetFrame.ReadRecord).
TOffsetRecord ReadOffsetRecord(const TOffsetFrameView& View);
// "Offset adjustment value" clicked (AdRbtClick).
void OffsetAdjustClick(TOffsetFrameView& View);
// "No offset adjustment" clicked (ZAdRbtClick): the retrieval box turns grayed.
void OffsetNoAdjustClick(TOffsetFrameView& View);
// The offset in whole thousandths as the frame shows it: |Value| x 1000 truncated, within
// 0..Max (the field's maximum). Binary noise below a millionth is not truncated away, so 0.123
// read back from a file shows as 123, not 122.
int OffsetThousandths(Extended Value, int Max = OffsetThousandthsMax);
