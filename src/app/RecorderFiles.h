#pragma once
// The measurement files both the connect and the retrieval need beside the window: the start
// of the current measurement decoded from its ID-memory image, and the archive copy of its
// converted files.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

class TCurrentLogger;

// The start of the measurement in Image (registers 18-23 and the start delay of registers
// 62-65, by the current recorder's delay encoding), with calendar carries. Nothing, and
// Error naming the date or the time, when the image holds no valid date.
std::optional<TDateTime> DecodeMidStartRegisters(std::span<const uint8_t> Image, QString* Error = nullptr);

// ReconvertStart := the start of MidImage's measurement: registers 24-29 for a recorder whose
// firmware stores an absolute start time, else DecodeMidStartRegisters. An invalid start leaves
// the date 2000.0 (a day count) and time 0, and with ShowErrors shows "Error in recorder MID
// start date" or "... time". Runs on workers too: reads MidImage, CurrentLogger and the model
// tables, writes only ReconvertStart, shows nothing without ShowErrors.
void DecodeMidStartTime(bool ShowErrors);

// --- Archive copies ---------------------------------------------------------------------------

// The extensions (upper case, no dot) whose files of a measurement are archived for the
// recorder: DAT, CIT, DAB, OOR, every kind of its recorder-files set-up section, and the
// companion files of its model.
QStringList ArchiveExtensions(const TCurrentLogger& Logger);

struct TArchiveResult {
    bool Ok = false;
    QString ArchiveDir; // data path + sequence number, without trailing "/"
    QString LastCopy;   // full name of the last file copied; empty when none was
    QStringList Copied; // the copies made, in order
    QString ErrorText;  // what failed (folder, or each copy with path and reason)
};

// Copies MidFileName's files with each extension that exists (the extension matched in any
// case) into DataPath + SequenceNr as "0-" + base name + "." + extension, each copy replacing
// an earlier one only once complete. A folder that cannot be made stops it ("Cannot create " +
// folder); a copy that fails is named in ErrorText and the others are still made.
TArchiveResult ArchiveMeasurementFiles(const QString& DataPath, int SequenceNr, const QString& MidFileName,
                                       const QStringList& Extensions);

// The main window's archive step after a retrieval: the current measurement (shell's data
// path and MID file, CurrentLogger's sequence number and model). The numbered-copy state then
// names the last copy and is no numbered copy. A failure gives False and its text goes to
// ErrorText when given, else into an error box; the steps after it run on. ArchiveDir, when
// given, receives the folder.
bool ArchiveConvertedFiles(QString* ArchiveDir = nullptr, QString* ErrorText = nullptr);
