#pragma once
// "Save Window Data": the rows inside the chart's time window copied from the data file into a
// new file beside it, with the file's header lines in front.
#include "platform/DateTime.h"

#include <QString>

// Shown when the chosen target is the data file itself.
extern const QString SourceIsTargetText;  // "The source file cannot be the target."

// The name proposed for the window of Source: "<folder>/<k>$<short name>.<ext>" with the
// smallest k from 1 whose file does not exist. A name that starts with its sequence number and
// carries no "$" or "-" prefix goes into the subfolder of that number, created here; false with
// Error when it cannot be.
bool ProposeWindowDataName(const QString& Source, QString& Proposed, QString& Error);

// Source and Target name the same existing file.
bool IsSameFile(const QString& Source, const QString& Target);

// Writes Target (a temporary in its folder, renamed when complete): the source's leading "#"
// lines (a line with "#0" and a tab becomes "#0\tDate-time:\t" + Now as "ddddd tt"), then the
// data lines of points FirstPoint..LastPoint (the n-th non-empty line after the header is point
// n - 1). A shorter source gives what it holds. False with Error (file and reason) when the source
// cannot be read, no row lies in the window or the target is not written; the source is never
// touched, an earlier target stays and no temporary is left.
bool SaveWindowDataFile(const QString& Source, const QString& Target, int FirstPoint, int LastPoint, TDateTime Now,
                        const FormatSettings& Settings, QString& Error);
