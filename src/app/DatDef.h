#pragma once
// The "Data File Format" dialog's choices and the application settings' format indexes, both
// ways. Choosing a blank as field separator also chooses separate date and time columns.
#include "core/Formatting.h"

struct TDatDefChoice {
    bool MonthFirst = false;       // "mm dd yy"
    int DateSeparator = 0;         // 0 dot, 1 slash, 2 dash
    bool TimeDot = false;          // "Dot ( . )" of the time
    bool SeparateDateTime = false; // "Separate date and time"
    bool FieldSpace = false;       // " Space"
    bool DecimalDot = false;       // "Dot ( . )" of the decimals
};

TDatDefChoice DatDefChoiceFromSettings(const TDataFileFormatSettings& Settings);
TDataFileFormatSettings DatDefSettingsFromChoice(const TDatDefChoice& Choice);
