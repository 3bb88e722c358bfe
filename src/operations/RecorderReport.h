#pragma once
#include "recorder/Recorder.h"
// The recorder report (.RIT): a text file beside the recorder's ID file saying what the
// recorder is, how it was started, the state it was found in, what it measured, its battery
// estimate, power-downs, the ID-memory checks and the programmed sequence. Written from the
// recorder value a connection (or an opened ID file) left: its RidImage and connect flags,
// with CurrentLogger and the estimate's result.
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

class TextWriter;
struct TRecorder;

// Model 32's program text ("Artic program: " line) is the recorder value's ArticProgramText.

// Appends the recorder-group lines of a radio recorder's sequence to the report. Empty
// (nothing written) until the recorder groups register their writer.
using TRitGroupInfoHook = std::function<void(TextWriter& F)>;
void SetRitGroupInfoHook(TRitGroupInfoHook Hook);

// <RidBase>.RIT of Recorder. FromFile: built from an opened ID file rather than after a
// connection; the file's sequence number then becomes Recorder's (MidSequenceNumber and its
// text). The file is replaced only once complete: false (an earlier report untouched) when it
// cannot be written, with the reason for RecorderReportErrorText().
bool WriteRitFile(TRecorder& Recorder, bool FromFile);
QString RecorderReportErrorText();

// --- Lines the retrieval report (.MIT) shares with this one --------------------------------

// FirmwareText and the version suffixes: "  DM/" or "  ", "CRC16/" or "CRC8/", the baud rate,
// "/MSO", "/RST", "/HighRes".
QString RecorderVersionText(const TRecorder& Recorder);
// What the recorder measures; a temperature variant's own text.
QString RecorderMeasuresText(const TRecorder& Recorder);
// GetMemoryCapacity with the measurement counts of temperature variants 3 and 4.
void ReportMemoryCapacity(const TRecorder& Recorder, int32_t& Measurements, int32_t& Bytes);
// Group line 1 or 2 of the measurement table, from the estimate's result.
QString EstimateGroupLine(int Group);
// The GPS recorder's "Good definition" and receive-code lines from registers 25-29 and 59 of
// Image (the serial number and register 29 decide which).
void WriteGpsReceiveCodeLines(TextWriter& F, std::span<const uint8_t> Image);

// Every variable of this module back to its start value. For tests.
void ResetRecorderReport();
