#pragma once
// The time-synchronous data file (.TSD): the rows of a converted data file that fall on a
// clock grid of 60, 10, 5 or 1 minutes, optionally with empty rows where the grid has no row.
// Streams the file (memory flat); runs on any thread and touches no widget.
#include "conversion/DerivedFiles.h"

#include <QString>

// Writes FileName's .TSD from its .DAT by TsdSettings and the program's data-file format (a
// copy taken at the start). The .TSD is replaced only when complete. False after a box: the
// .DAT missing ("File Not Found"), a row whose clock does not read or a read or write error
// ("Conversion Error"); false without a box when Hook cancels. An earlier .TSD then stays.
bool ConvertDatToTsd(const QString& FileName, const TProgressHook& Hook = {});

// The grid step in minutes of the "Sample Interval" index (0 one hour .. 3 one minute).
int TsdStepMinutes(int IntervalIndex);
