#pragma once
// Converter of the sonic (type 13) and Yelka (type 21) recorders, format 8: temperature and
// pressure records, and the sound recordings (a status byte, then 80 five-byte groups of four
// 10-bit samples) that go to the measurement's files in <data folder>/<serial>/SSD: the sound
// data file (.SSD, every recording), one sample file per recording (.SFS) and the acoustic
// summary (.SSC). The sound files are temporaries of the pass's output set: a failed or
// cancelled conversion leaves the earlier ones as they were. A target that cannot be replaced
// takes the name with an "x" in front, after a box.
//
// The sound column holds SoundText: "-1" no recording, "0" nothing recorded, else the sum of
// +1 per valid and -10 per invalid recording (four valid: "4"; only the first: "-29").
#include "conversion/RecordFormats.h"

#include <QString>

void ConvertSoundRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// The second line of a sample file: 320 / Kind with 15 significant digits and a four-digit
// exponent (" 3.20000000000000E+0002").
QString SoundDivisorText(int Kind);
