#pragma once
// The chart previewer and print routine: the chart on one page, scaled to the page with its
// proportions kept. File > Print and Print Preview reuse them.
class QCustomPlot;
class QPrinter;
class QWidget;

// Paints Chart onto one page of Printer (a PDF printer writes the file); false when the printer
// could not be started.
bool PrintChart(QCustomPlot* Chart, QPrinter& Printer);

// Opens the print preview of Chart (modal).
void ShowChartPreview(QCustomPlot* Chart, QWidget* Parent);
