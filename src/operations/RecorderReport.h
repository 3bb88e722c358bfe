#pragma once
// The recorder report (.RIT): a text file beside the recorder's ID file saying what the
// recorder is, how it was started, the state it was found in, what it measured, its battery
// estimate, power-downs, the ID-memory checks and the programmed sequence. Written from the
// state a connection (or an opened ID file) left: RidImage, CurrentLogger, the estimate's
// result and the connect flags.
#include <QString>
#include <functional>

class TextWriter;

// Model 32's program text ("Artic program: " line); empty by default.
extern QString ArticProgramText;

// Appends the recorder-group lines of a radio recorder's sequence to the report. Empty
// (nothing written) until the recorder groups register their writer.
using TRitGroupInfoHook = std::function<void(TextWriter& F)>;
void SetRitGroupInfoHook(TRitGroupInfoHook Hook);

// <RidBase>.RIT. FromFile: built from an opened ID file rather than after a connection.
// The file is replaced only once complete: false (an earlier report untouched) when it
// cannot be written, with the reason for RecorderReportErrorText().
bool WriteRitFile(bool FromFile);
QString RecorderReportErrorText();

// Every variable of this module back to its start value. For tests.
void ResetRecorderReport();
