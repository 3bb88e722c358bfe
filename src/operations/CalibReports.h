#pragma once
// The calibration reports of the recorder last connected or opened from its ID file, written
// beside its ID-memory file (RidBase):
//   .RCI  a readable list of every calibration constant, calibration range and reference value
//   .CAT  the bare constants, one per line, for other tools
// Three writers share the work, chosen by model (WriteCalibReports picks the one):
//   WritePrecisionRciCatFiles  model 30, and model 1 from firmware 2
//   WriteLoadCellRciCatFiles   model 35
//   WriteRciCatFiles           every other model
//
// Inputs are program-wide and filled before a writer runs: RidImage, RbdImage with RbdLoaded,
// CurrentLogger and VariantIndex, the coefficient slots in CalibSlots and the calibration
// ranges (conversion/CalibRanges.h). The writers reload the ranges whose blocks depend on a
// loader's result (pressure, light, conductivity, tilt, the axes) and the magnetic sets, as
// the report shows what those loaders find now.
//
// Constants are written in the shortest general form (up to 15 significant digits) with the
// decimal separator of the data-file format; the creation time with the fixed system record.
// Both files are Windows-1252 text with CR LF. Each replaces an earlier file only once it is
// complete, so a failed write leaves the previous report as it was. Nothing raises: a writer
// returns true when both files were written, false otherwise (reason in
// CalibReportsErrorText()).
#include <QString>

bool WritePrecisionRciCatFiles();
bool WriteLoadCellRciCatFiles();
bool WriteRciCatFiles();

// The writer of the current model.
bool WriteCalibReports();

// Path and cause of the last failure of a writer above; empty after a success.
QString CalibReportsErrorText();
