/*
 * Turns calibration coefficients and a temperature code into text tables. Each writer derives its
 * path and passes a row-producing callback to writeAtomically, which opens and closes the file and
 * logs what those two steps report. The correction tables take their numbers from
 * CorrectionTableValue; an AppError thrown there leaves writeAtomically before close() is reached,
 * and the table's own function logs it. The pressure code table instead checks its one input
 * before a file is opened.
 */
#include "conversion/CalibrationTables.h"

#include "conversion/DerivedFiles.h"
#include "core/EventLog.h"
#include "platform/AppError.h"
#include "platform/TextFile.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr int TableFirstT = -5;
constexpr int TableLastT = 45;
constexpr int CorrectionDegree = 5;

bool writeAtomically(const QString& path, const std::function<bool(TextWriter&)>& body) {
    TextWriter out;
    if (!out.open(path, TextWriter::Mode::Atomic)) {
        EventLog::Write(out.errorText());
        return false;
    }
    if (!body(out))
        return false; // the writer discards the partial file
    if (!out.close()) {
        EventLog::Write(out.errorText());
        return false;
    }
    return true;
}

} // namespace

// The loop starts at index 1, so the constant term Coeffs[0] does not enter and T = 0 gives 0 for
// finite coefficients. With c1 = 2, c2 = 0.5 and the rest 0, T = -5 sums to -10 + 12.5 = 2.5,
// which rounds to the even 2.
int64_t CorrectionTableValue(const TCalibCoeffs& Coeffs, int T) {
    Extended sum = 0;
    Extended power = 1;
    for (int i = 1; i <= CorrectionDegree; ++i) {
        power *= T;
        sum += Coeffs[std::size_t(i)] * power;
    }
    return RoundHalfEven(sum);
}

bool WritePrdFile(const QString& FileName, Extended TemperatureCode) {
    const QString path = WithExtension(FileName, QStringLiteral(".PRD"));
    // Stays -1 for NaN, infinity or a magnitude of 1e9 and more, so the single range test below
    // refuses those too. That test sees the rounded code: -0.5 becomes 0 and passes, 4095.5
    // becomes 4096 and is refused.
    int64_t code = -1;
    if (std::isfinite(TemperatureCode) && std::fabs(TemperatureCode) < 1e9L)
        code = RoundHalfEven(TemperatureCode);
    if (code < 0 || code > 4095) {
        EventLog::Write(QStringLiteral("No pressure code table ") + path +
                        QStringLiteral(": temperature code ") + FloatToStrGeneral(TemperatureCode) +
                        QStringLiteral(" outside 0..4095"));
        return false;
    }
    const unsigned t = static_cast<unsigned>(code);
    return writeAtomically(path, [t](TextWriter& out) {
        std::string record;
        for (unsigned p = 1; p <= 4095; ++p) {
            record.clear();
            record += std::to_string(t & 0xFF);
            record += "\r\n";
            record += std::to_string(p & 0xFF);
            record += "\r\n";
            record += std::to_string(((p >> 8) << 4) | (t >> 8));
            out.writeEncodedLine(record);
        }
        return true;
    });
}

bool WritePtrFile(const QString& FileName, const TCalibCoeffs& PressCorrCoeffs) {
    const QString path = WithExtension(FileName, QStringLiteral(".PTR"));
    try {
        return writeAtomically(path, [&](TextWriter& out) {
            for (int t = TableFirstT; t <= TableLastT; ++t)
                out.writeLine(QString::number(t) + u'\t' +
                              QString::number(CorrectionTableValue(PressCorrCoeffs, t)));
            return true;
        });
    } catch (const AppError& e) {
        // A coefficient that is not a number: no table rather than a made-up one.
        EventLog::Write(path + QStringLiteral(": ") + e.text());
        return false;
    }
}

bool WriteCtrFile(const QString& FileName, const TCalibCoeffs& CondCircuitCoeffsA,
                  const TCalibCoeffs& CondCircuitCoeffsB) {
    const QString path = WithExtension(FileName, QStringLiteral(".CTR"));
    try {
        return writeAtomically(path, [&](TextWriter& out) {
            for (int t = TableFirstT; t <= TableLastT; ++t)
                out.writeLine(QString::number(t) + u'\t' +
                              QString::number(CorrectionTableValue(CondCircuitCoeffsA, t)) + u'\t' +
                              QString::number(CorrectionTableValue(CondCircuitCoeffsB, t)));
            return true;
        });
    } catch (const AppError& e) {
        EventLog::Write(path + QStringLiteral(": ") + e.text());
        return false;
    }
}
