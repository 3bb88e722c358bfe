#pragma once
// The switches of the linear estimation outside the calibration range: the program-wide
// records and their keys in the recorder's settings file. The frame that edits one record is
// src/conversion/ui/LinearEstimationFrame.h; it shows the two switches as they are.
#include <QString>

class IniFile;

struct TLinearEstimationRecord {
    bool On = false;         // use the linear estimation outside the calibration range
    bool AtRetrieve = false; // use it at the next data retrieval of this recorder
};

extern TLinearEstimationRecord TempLinearEstimation;
// The inner temperature's switches, beside the temperature's; not stored in the settings file.
extern TLinearEstimationRecord TiLinearEstimation;
// The pressure's switches, which the .DAT header announces.
extern TLinearEstimationRecord PressLinearEstimation;
// The light's switches (model 22).
extern TLinearEstimationRecord LightLinearEstimation;

// Back to the start values (called by ResetConversionSettings).
void ResetLinearEstimationSettings();

// Keys Prefix + "OCRLinCalcOn" and Prefix + "OCRLinCalcAtRetrieve" in section "Measurments";
// a key that is missing or not a number reads as False.
void ReadLinearEstimationSettings(TLinearEstimationRecord& Rec, const IniFile& Ini, const QString& Prefix);
void WriteLinearEstimationSettings(const TLinearEstimationRecord& Rec, IniFile& Ini, const QString& Prefix);
