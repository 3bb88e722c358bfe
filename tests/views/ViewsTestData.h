#pragma once
// Small data tables for the views tests: rows one second apart from 2024-03-01 00:00:00.
#include "conversion/Data.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace ViewsTest {

inline TDateTime T0() { return EncodeDate(2024, 3, 1); }
inline TDateTime At(double Seconds) { return T0() + Seconds / 86400.0; }

// One channel per column of Values (NaN = missing), row r at At(r).
inline std::shared_ptr<TData> MakeTable(const std::vector<std::vector<double>>& Columns) {
    auto d = std::make_shared<TData>();
    d->SetChannelCount(static_cast<int>(Columns.size()));
    const std::size_t rows = Columns.empty() ? 0 : Columns[0].size();
    std::vector<std::optional<double>> v(Columns.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < Columns.size(); ++c)
            v[c] = std::isnan(Columns[c][r]) ? std::nullopt : std::optional<double>(Columns[c][r]);
        d->AddRow(static_cast<uint32_t>(r + 1), v, At(static_cast<double>(r)));
    }
    return d;
}

inline const double Gap = std::nan("");

} // namespace ViewsTest
