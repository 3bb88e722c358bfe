#pragma once
// What the "##" set-up lines make of a chart, as a value: axes, series, title, recorder,
// histogram kind, pasteurisation note, column captions and decimals, the time-axis label.
// The chart window fills one through IChartSetup and draws from it.
#include "conversion/Data.h"

#include <QString>
#include <vector>

struct TChartAxisSetup {
    QString Caption;
    TColor Color = 0;
    bool Inverted = false;
    bool Configured = false;  // SetAxis reached it
};

struct TChartSeriesSetup {
    QString Title;
    TColor Color = 0;
    int AxisId = -1;  // -1 until a SetSeries names one
    bool Active = true;
    int PenWidth = 1;
};

class TChartSetupState : public IChartSetup {
public:
    // One series, caption and decimals entry per data column.
    explicit TChartSetupState(int Columns = 0);

    std::vector<TChartAxisSetup> Axes;
    std::vector<TChartSeriesSetup> Series;
    std::vector<QString> ColumnCaptions;
    std::vector<int> SeriesDecimals;
    QString Title1;
    QString Title2;
    int TypeIndex = 0;
    int HistogramSetting = 0;
    QString PuNote;  // the rectangle note; shown when PuNoteActive
    bool PuNoteActive = false;
    QString TimeAxisLabel = QStringLiteral("Measurement time:");

    // Series without a valid axis go on axis 0, which is made when there is none.
    void ResolveAxes();

    // SetAxis adds an axis and sets up axis Id (ignored when there is no such axis); SetSeries
    // for an unknown series is ignored; decimals that are no integer give 2.
    void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) override;
    void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                   const QString& DecimalsText) override;
    void SetTitle(const QString& Line1, const QString& Line2) override;
    void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) override;
    void SetHistogramSetting(int Kind) override;
    void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                       const QString& Extra) override;
};

// The rectangle note of the pasteurisation settings (lines separated by a carriage return).
QString PuNoteText(const QString& RefTemp, const QString& PuResult, const QString& PuTime, const QString& Extra);

// Window caption: Chart "<file name> (<folder>)".
QString ChartCaption(const QString& FileName);
