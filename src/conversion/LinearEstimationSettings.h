#pragma once
// The switches of the linear estimation outside the calibration range: the record
// (TConversionSettings holds one per quantity, TempLinearEstimation .. LightLinearEstimation)
// and its keys in the recorder's settings file. The frame that edits one record is
// src/conversion/ui/LinearEstimationFrame.h; it shows the two switches as they are.
#include <QString>

class IniFile;

struct TLinearEstimationRecord {
    bool On = false;         // use the linear estimation outside the calibration range
    bool AtRetrieve = false; // use it at the next data retrieval of this recorder
};

// The four records of ConversionSettings() back to their start values (called by
// ResetConversionSettings).
void ResetLinearEstimationSettings();

// Keys Prefix + "OCRLinCalcOn" and Prefix + "OCRLinCalcAtRetrieve" in section "Measurments";
// a key that is missing or not a number reads as False.
void ReadLinearEstimationSettings(TLinearEstimationRecord& Rec, const IniFile& Ini, const QString& Prefix);
void WriteLinearEstimationSettings(const TLinearEstimationRecord& Rec, IniFile& Ini, const QString& Prefix);
