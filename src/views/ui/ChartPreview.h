#pragma once
// The chart previewer and print routine: the chart laid out afresh on the page's printable area,
// fonts at their point size, whatever the printer's resolution; landscape when the chart on
// screen is wider than tall. On paper a curve is as many points wide as it is pixels on screen
// (at least 0.25 mm), grid lines half a point, thinner than any curve; items marked screen-only
// (a cursor) are left out. File > Print and Print Preview reuse them.
class QCustomPlot;
class QPrinter;
class QWidget;

// A chart item with this property set to true is drawn on screen only.
inline constexpr char ScreenOnlyProperty[] = "screenOnly";

// Pen widths on paper, in points.
inline constexpr double PrintedGridWidth = 0.5;
inline constexpr double PrintedMinimumCurveWidth = 0.25 / 25.4 * 72;  // 0.25 mm

// Paints Chart onto one page of Printer (a PDF printer writes the file); false when the printer
// could not be started. Sets the page orientation from the chart's shape on screen.
bool PrintChart(QCustomPlot* Chart, QPrinter& Printer);

// Opens the print preview of Chart (modal); its Print prints the page it shows.
void ShowChartPreview(QCustomPlot* Chart, QWidget* Parent);
