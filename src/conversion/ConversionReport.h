#pragma once
#include "recorder/Recorder.h"
// The conversion report (.CIT): a readable text file beside the converted data file that
// says which recorder and sequence the data came from, how the conversion was set up
// (interval and constants source, units, offsets, corrections, separators), the
// out-of-range limits and results, and the statistics per channel.
//
//     args.WithReport = true;                 // the conversion writes it with its files
//     ConvertData(CurrentRecorder(), args, oor);
//
// (CreateConversionReport writes one on its own, from the last conversion's results.)
//
// It reads what the last conversion left: ConversionResults() (counts, pasteurisation texts,
// captions, format), the channel statistics, the measurement-time counters, the recorder it is
// given (the one the conversion read: its MidImage, counts, switches) and the program-wide
// settings the conversion read (current model, unit, format and conversion settings). The switches and out-of-range records are the ones the caller gave
// ConvertData. Dates are written "ddddd tt" in the data-file format; every line starts with a
// blank, texts are Windows-1252 with CR LF.
#include <QString>

class TConversionOutputs;
class TextWriter;
struct TConvertDataArgs;
struct TConversionOorRecords;
struct TRecorder;

// Writes DatFileName with the extension ".CIT" (an existing report of that name in whatever
// case it exists). The earlier report is replaced only by a complete new one: False, the
// earlier report as it was and ErrorText (path and reason) set, when the file cannot be
// created, written or renamed into place. The conversion's result does not depend on it.
bool CreateConversionReport(const TRecorder& Recorder, const QString& DatFileName, const TConvertDataArgs& Args,
                            const TConversionOorRecords& Oor, QString* ErrorText = nullptr);

// The report as one more output of a conversion's set (Outputs), committed with the data
// files: a conversion stopped before its commit leaves the earlier report beside the earlier
// data, one stopped after it the new report beside the new data. Written under the name an
// earlier report has, whatever its case. False when it cannot be written: the set is then
// discarded with the message ("Cannot write" + the report's name and the system's reason).
bool AddConversionReport(const TRecorder& Recorder, TConversionOutputs& Outputs, const QString& DatFileName,
                         const TConvertDataArgs& Args, const TConversionOorRecords& Oor);

// The report's lines into an open file; False when a write failed.
bool WriteConversionReport(const TRecorder& Recorder, TextWriter& File, const QString& DatFileName,
                           const TConvertDataArgs& Args, const TConversionOorRecords& Oor);

// DatFileName with its extension replaced by ".CIT" (appended when it has none).
QString ConversionReportFileName(const QString& DatFileName);
