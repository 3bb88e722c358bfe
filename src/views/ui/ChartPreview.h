#pragma once
// The chart previewer and print routine: the chart laid out afresh on the page's printable area,
// fonts at their point size and pens as thick on paper as on screen, whatever the printer's
// resolution; landscape when the chart on screen is wider than tall. File > Print and Print
// Preview reuse them.
class QCustomPlot;
class QPrinter;
class QWidget;

// Paints Chart onto one page of Printer (a PDF printer writes the file); false when the printer
// could not be started. Sets the page orientation from the chart's shape on screen.
bool PrintChart(QCustomPlot* Chart, QPrinter& Printer);

// Opens the print preview of Chart (modal); its Print prints the page it shows.
void ShowChartPreview(QCustomPlot* Chart, QWidget* Parent);
