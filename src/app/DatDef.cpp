/*
 * Translates between stored format indexes and dialog choices; an index other than 1 reads as
 * false for the yes/no choices.
 */
#include "app/DatDef.h"

TDatDefChoice DatDefChoiceFromSettings(const TDataFileFormatSettings& Settings) {
    TDatDefChoice c;
    c.MonthFirst = Settings.DF == 1;
    // An index outside 0..2, such as 7, becomes 0, the dot.
    c.DateSeparator = Settings.DS >= 0 && Settings.DS <= 2 ? Settings.DS : 0;
    c.TimeDot = Settings.TS == 1;
    c.SeparateDateTime = Settings.DTT == 1;
    c.FieldSpace = Settings.FS == 1;
    c.DecimalDot = Settings.DP == 1;
    return c;
}

TDataFileFormatSettings DatDefSettingsFromChoice(const TDatDefChoice& Choice) {
    TDataFileFormatSettings s;
    s.DF = Choice.MonthFirst ? 1 : 0;
    s.DS = Choice.DateSeparator;
    s.TS = Choice.TimeDot ? 1 : 0;
    // A blank between fields cannot also sit inside a joined date-and-time field.
    s.DTT = Choice.SeparateDateTime || Choice.FieldSpace ? 1 : 0;
    s.FS = Choice.FieldSpace ? 1 : 0;
    s.DP = Choice.DecimalDot ? 1 : 0;
    return s;
}
