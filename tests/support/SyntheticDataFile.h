#pragma once
// Large model-2-style data files for the chart tests and the chart benchmark: two channels
// (temperature and pressure) one second apart, with runs of missing values, written through
// TData::SaveToFile with the data-file record of the default settings.
#include "conversion/Data.h"

#include <QString>
#include <memory>
#include <optional>

namespace Synthetic {

// First row's time: 2024-03-01 00:00:00.
TDateTime StartTime();
// Row r's time: StartTime + r seconds.
TDateTime RowTime(int Row);
// Channel 0: temperature 10.00 .. 20.00 in 0.01 steps (a triangle of 2000 rows), missing in rows
// 25,000..25,099 of every 50,000. Channel 1: pressure 0.0 .. 499.9 (a saw of 5000 rows), missing in
// rows 1000..1009 of every 30,011.
std::optional<double> Value(int Channel, int Row);
// The measurement number of row r: r + 1.
inline uint32_t MeasNr(int Row) { return static_cast<uint32_t>(Row) + 1; }

// The table with its "##" set-up lines (axes "Temperature(°C)" and "Pressure(Bar)"), FileName = Path.
std::unique_ptr<TData> MakeData(int Rows, const QString& Path = {});
// Writes the table to Path; false with Error.
bool WriteFile(const QString& Path, int Rows, QString* Error = nullptr);

// Reads a data file in the layout SaveToFile writes with a TAB separator (joined date and time,
// the separators of its "#6", "#7" and "#8" lines): the "##" and "#D" header lines, one channel per
// "Series" line, capacity from "#D", one AddRow per line, values read by position. Nothing with
// Error set when a line does not read.
std::shared_ptr<TData> ReadFile(const QString& Path, QString* Error = nullptr);

} // namespace Synthetic
