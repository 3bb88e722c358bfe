/*
 * Gathers the set-up calls for a chart into vectors and fields that a window can draw from later.
 * The setters store values by index and drop ids that do not fit. ResolveAxes then repairs the
 * series' axis numbers; it belongs after the last SetAxis and SetSeries, since a series it has
 * moved to axis 0 does not go back when its axis is added later.
 */
#include "views/ChartSetupState.h"

#include <QFileInfo>

TChartSetupState::TChartSetupState(int Columns) {
    // A negative count gives empty vectors. The three stay equally long, so SetSeries needs to
    // test only Series.
    const auto n = static_cast<std::size_t>(std::max(Columns, 0));
    Series.resize(n);
    ColumnCaptions.resize(n);
    SeriesDecimals.resize(n, 0);
}

void TChartSetupState::ResolveAxes() {
    bool needAxis0 = false;
    for (auto& s : Series) {
        if (s.AxisId < 0 || s.AxisId >= static_cast<int>(Axes.size())) {
            s.AxisId = 0;
            needAxis0 = true;
        }
    }
    // A default axis is made only if some series needs it; with no series the list stays empty.
    if (needAxis0 && Axes.empty())
        Axes.push_back(TChartAxisSetup{});
}

void TChartSetupState::SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) {
    // Added before the test, so Id is compared with the new count: a first call with Id 0 fits,
    // while one with Id 3 just leaves an unconfigured axis 0.
    Axes.push_back(TChartAxisSetup{});
    if (Id < 0 || Id >= static_cast<int>(Axes.size()))
        return;
    auto& a = Axes[static_cast<std::size_t>(Id)];
    a.Caption = Caption;
    a.Color = Color;
    a.Inverted = Inverted;
    a.Configured = true;
}

void TChartSetupState::SetSeries(int Id, const QString& Caption, TColor Color, int AxisId,
                                 const QString& ColumnCaption, const QString& DecimalsText) {
    if (Id < 0 || Id >= static_cast<int>(Series.size()))
        return;
    const auto i = static_cast<std::size_t>(Id);
    Series[i].Title = Caption;
    Series[i].Color = Color;
    // Stored unchecked, because its axis may be added later.
    Series[i].AxisId = AxisId;
    ColumnCaptions[i] = ColumnCaption;
    bool ok = false;
    const int decimals = DecimalsText.trimmed().toInt(&ok);
    // Columns that SetSeries does not reach keep the 0 from the constructor.
    SeriesDecimals[i] = ok ? decimals : 2;
}

void TChartSetupState::SetTitle(const QString& Line1, const QString& Line2) {
    Title1 = Line1;
    Title2 = Line2;
}

void TChartSetupState::SetRecorder(int, int LoggerType, int) {
    TypeIndex = LoggerType;
}

void TChartSetupState::SetHistogramSetting(int Kind) {
    HistogramSetting = Kind;
}

void TChartSetupState::SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                                     const QString& Extra) {
    PuNote = PuNoteText(RefTemp, PuResult, PuTime, Extra);
    PuNoteActive = true;
}

QString PuNoteText(const QString& RefTemp, const QString& PuResult, const QString& PuTime, const QString& Extra) {
    return QStringLiteral("Reference temperature  (\u00B0C): ") + RefTemp + u'\r' +
           QStringLiteral("Pasteurisation results (PU): ") + PuResult + u'\r' +
           QStringLiteral("Pasteurisation time   (min): ") + PuTime + u'\r' + Extra;
}

QString ChartCaption(const QString& FileName) {
    const QFileInfo info(FileName);
    return QStringLiteral("Chart \"") + info.fileName() + QStringLiteral(" (") + info.absolutePath() +
           QStringLiteral(")\"");
}
