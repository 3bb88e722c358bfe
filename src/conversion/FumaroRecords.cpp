/*
 * Turns one 16-byte record into a DAB row of raw words and a DAT row without values. The record is
 * read whole before the measurement is begun, and both rows take their number and time from that
 * measurement.
 */
#include "conversion/FumaroRecords.h"

#include "conversion/RawReader.h"
#include "conversion/SensorLines.h"

#include <array>
#include <optional>

using namespace sensorlines;

void ConvertFumaroRecord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    TSensorContext& s = *Ctx.Sensors;
    // Read before counting: a partial last record is no measurement.
    std::array<uint8_t, 16> b{};
    if (s.Reader->ReadRawBytes(b, false) < static_cast<int>(b.size())) {
        if (s.StopFlag)
            *s.StopFlag = true;
        return;
    }
    BeginMeasurement(State, Rec);
    if (openLine(State, Rec, Ctx)) {
        // Low byte first: bytes 52 and 1 give 52 + 256 = 308.
        auto word = [&](std::size_t k) { return static_cast<double>(b[2 * k] + b[2 * k + 1] * 256); };
        if (Ctx.DabSet) {
            const std::array<std::optional<double>, 8> row{word(1), word(2), word(0), word(3),
                                                           word(4), word(5), word(6), word(7)};
            Ctx.DabSet->AddRow(static_cast<uint32_t>(Rec.MeasurementNumber), row,
                               MeasurementDateTime(State.Time));
        }
        if (Ctx.DatSet) {
            // Value-initialised optionals are empty, so the row holds number and time only and DAT
            // stays in step with DAB.
            const std::array<std::optional<double>, 8> missing{};
            Ctx.DatSet->AddRow(static_cast<uint32_t>(Rec.MeasurementNumber), missing,
                               MeasurementDateTime(State.Time));
        }
    }
    EndRecord(Rec);
}
