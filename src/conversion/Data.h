#pragma once
// How a data set describes its chart. The data table implements it to learn its own
// columns; the chart-and-table window implements it to build its chart.
#include <QString>
#include <cstdint>

// A colour value as the "##" set-up lines carry it: 0x00BBGGRR, or a negative system colour.
using TColor = int32_t;

class IChartSetup {
public:
    virtual ~IChartSetup() = default;
    virtual void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) = 0;
    virtual void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                           const QString& DecimalsText) = 0;
    virtual void SetTitle(const QString& Line1, const QString& Line2) = 0;
    // LoggerType is the model's index in the recorder-type table.
    virtual void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) = 0;
    virtual void SetHistogramSetting(int Kind) = 0;
    virtual void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                               const QString& Extra) = 0;
};
