#pragma once
// The GPS recorder's conversion (model 7 above firmware 9): its raw stream holds temperature
// and pressure triples and GPS acquisitions without time stamps, so the recorder's program is
// replayed (GpsConversion.h) to time every record. Writes the .DAT, .DAB, .DAC and .OOR as the
// general conversion does, and the .GPS, .POS and .AGF of the acquisitions; every output goes
// through one TConversionOutputs, so a failed or cancelled run replaces nothing.
//
// Runs on the calling thread, touches no widget (boxes through VornMessageBox); one run at a
// time. A cancel through Delay's abort flag ends the run with False.
#include "conversion/Conv.h"
#include "recorder/Recorder.h"

#include <QString>

class TConversionOutputs;
class TextWriter;

// The headers of the GPS recorder's .DAT (Captions receives its two channels) and .DAB: the
// general lines #0..#8, the two channels with the unit's decimals (at most 5), "#11" and the
// correction lines that apply.
void WriteGpsDatHeader(TextWriter& F, TDataFileCaptions& Captions, bool Reconversion, bool TempOffsetOn,
                       bool PressOffsetOn, const TDataFileFormatSettings& Formats);
void WriteGpsDabHeader(TextWriter& F, bool Reconversion, const TDataFileFormatSettings& Formats);

// The temperature, pressure and pressure-correction sets (six values each) from the image of
// CalibSource into State, with the reference temperature. False, after its box, when a set
// does not read.
bool CheckGpsCalibration(TConversionState& State);

// Converts the measurement's raw file (Args.SourceName, else MeasurementFileName with ".DAD")
// of Recorder.
// True when every output replaced its earlier file; ConversionResults() then holds the run's
// figures and GPS counters, and the group hand-off has been offered the .DAT.
bool ConvertGpsData(const TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor);
