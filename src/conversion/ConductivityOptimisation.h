#pragma once
// Production conductivity optimisation: for one calibration run (a list file naming the
// recorders, with per recorder the salinometer readings and the recorder's codes) the
// reference conductivity of every point, the averaged codes, a new degree-n conductivity
// polynomial (or a check of the one in use), the largest error per recorder, and new backup
// images with the fitted coefficients.
//
// Runs on any thread and touches no widget: the caller shows the returned tables and report.
// Every file is written whole or not at all. A file that does not read throws AppError naming
// file and line.
#include "conversion/ConversionState.h"
#include "conversion/Data.h"
#include "conversion/DerivedFiles.h"
#include "core/LoggerType.h"
#include "platform/Extended.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// --- Salinity ---------------------------------------------------------------------------------

// Practical salinity (1978 scale, no pressure term) of the salinometer reading, which shows
// twice the conductivity ratio Rt, at T degC; held in 0..100.
Extended SalinityFromReading(Extended T, Extended Reading);
// The conductivity (mS/cm) whose practical salinity at T degC is S: the ratio R by Newton's
// method on PracticalSalinity (start S / 35, stop within 1e-7, at most 1001 steps), times
// 42.914. Nothing when it does not come within 1e-7.
std::optional<Extended> ConductivityFromSalinity(Extended T, Extended S);

// --- Files of a run -----------------------------------------------------------------------------

struct TCalibrationItem {
    QString Code;
    QString Name; // 8 characters, trimmed
    std::array<uint16_t, 3> Integers{};
    std::array<Extended, 4> Numbers{};
    uint16_t Serial = 0; // the last 4 characters of the name as a number, 0 when they are none
};
using TCalibrations = std::vector<TCalibrationItem>;

// The list file: 12 lines skipped, then one item per line (a line with an empty code is left out).
TCalibrations ReadCalibrationList(const QString& ListFile);

struct TSalinityConversions {
    int Points = 0;
    int Readings = 0;
    // Per point: the value of reading 1, and the recorder codes of its readings.
    std::vector<Extended> Reference;
    std::vector<std::vector<Extended>> Codes;
};
TSalinityConversions ReadScdFile(const QString& FileName);

struct TScsValues {
    Extended SalinometerTemperature = 0;
    Extended Second = 0;
    Extended ConductivityTemperature = 0;
};
TScsValues ReadScsFile(const QString& FileName);

// 120 bytes of twelve Extended; a shorter file leaves the missing coefficients 0. Throws when
// the file cannot be read or a coefficient is no number.
TCalibCoeffs ReadCoefficientFile(const QString& FileName);

// --- Steps --------------------------------------------------------------------------------------

// The mean of the codes within one (population) standard deviation of their mean.
Extended RobustMean(const std::vector<Extended>& Codes);

struct TCalibrationPoint {
    Extended Code = 0;
    Extended Conductivity = 0;
};
// Between two points whose code falls by d, whole(d / 50) points at equal code steps with the
// conductivity interpolated linearly in the code; a rising code gets none.
std::vector<TCalibrationPoint> Densify(const std::vector<TCalibrationPoint>& Points);

struct TOptimizationReport {
    QString Name;
    Extended MaxError = 0;
    Extended AtConductivity = 0;
};

struct TOptimisationRun {
    std::vector<std::shared_ptr<TData>> Charts; // one per item, saved under the item's base name
    std::vector<TOptimizationReport> Reports;   // sorted by the largest error
    QString ReportFile;                         // "._KT" or "._KO" beside the list file
};

// Optimise: fits Degree + 1 terms and writes .SCK and .SKT; else checks the .S11 and writes
// .SKO. Stops at the first item that fails (AppError naming file and line, or the fit's
// EMathError). Hook cancels between items (nothing more written): then nothing is returned.
std::optional<TOptimisationRun> RunConductivityOptimisation(const QString& ListFile, int Degree,
                                                            bool Optimise, const TProgressHook& Hook = {});

struct TNewRbdRun {
    QStringList Written;  // the RBD file names written into "RBD_New"
    QStringList Failures; // one line per item left out: name and reason
    QString SummaryFile;  // list file name + ".txt"
};
// For each item: its .SCK into bytes 530..649 of "RBD/<recorder name>.RBD", written to
// "RBD_New/" under the same name; an item whose files fail is left out. Throws only when the
// list or the summary cannot be read or written.
TNewRbdRun WriteNewRbdFiles(const QString& ListFile, TLoggerType Model);

// The coefficient text of .SKT/.SKO: scientific with 18 digits ("1.23456789012345678E+0003").
QString ScientificText(Extended Value);
