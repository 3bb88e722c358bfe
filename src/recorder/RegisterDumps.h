#pragma once
// Text dumps of the recorder's memory images, one line per register with its number, name
// and value:
//   .MET  from the .MED (ID memory as found at connect)
//   .MDR  from the .MDD (settings image programmed by a start)
//   .RDR  from the .RDD (settings image kept with the recorder by a start)
//   .DMD  the registers in which the .MED and the .MDD differ
//   .MRT  from the .MRD (RAM image)
// Each writer takes a file name of any extension and swaps the extension for the image's and
// the dump's. It builds the register names, loads the image through the image loaders (so the
// ID images end in MedImage, the RAM image in IoBuffer) and writes the dump as Windows-1252
// text with CR LF. A dump replaces an earlier one only once it is complete, so a failed write
// leaves the earlier file as it was. A writer that fails returns false and keeps the reason
// for RegisterDumpErrorText(); nothing raises.
#include <QString>
#include <cstdint>

bool WriteMetFile(const QString& FileName);
bool WriteMdrFile(const QString& FileName);
// Started: written by a start ("Sequence number", "SNMS Time"); otherwise "Creation Time",
// after the last known sequence number when it is above 0.
bool WriteRdrFile(const QString& FileName, uint16_t SequenceNumber, bool Started);
// Sets MedMddMismatchCount. Writes nothing (an older .DMD stays) when both images agree in
// the compared registers; false only when an image did not load or the dump could not be
// written.
bool WriteDmdFile(const QString& FileName);
// Lists the registers the .MRD holds, at most the model's RamLength.
bool WriteMrtFile(const QString& FileName);

// Path and cause of the last failure of a writer above.
QString RegisterDumpErrorText();

// FileName with its extension (if any) replaced by Ext (".MET").
QString ReplaceFileExt(const QString& FileName, const QString& Ext);
