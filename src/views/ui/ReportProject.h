#pragma once
// The report project: Letter pages drawn at inch positions through QPainter on a QPrinter.
// "Output Options" chooses a printer (with copies), a PDF file or "Report Preview".
// It holds "HistogramReport", fed by the histogram dialog's row, and "GeneralPrinting", a text
// window's title and text under the application's header, continued over as many pages as
// the text needs.
#include "views/HistogramStatistics.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

struct THistogramReportData {
    THistogramReportRow Row;
    QImage AppIcon;
    QImage HistoChart;
};

struct TGeneralPrintingData {
    QString PrintTitle; // caption of the text window
    QString AppTitle;   // edition name
    QImage AppIcon;
    QString MemoText;   // already cleaned (MemoText)
};

struct TReportOutput {
    enum Kind { Printer, File, Preview } Destination = Preview;
    QString FileName;  // the PDF file for File
    int Copies = 1;
};

class TReportProject {
public:
    // Draws "HistogramReport" as one page on Printer (set to Letter here). PrintDate is the
    // header's date and time text. False with Error when the printer cannot be painted on.
    static bool RenderHistogramReport(QPrinter& Printer, const THistogramReportData& Data, const QString& PrintDate,
                                      QString& Error);

    // "Output Options", then the report to the chosen destination. Errors in a message box.
    static void RunHistogramReport(QWidget* Parent, const THistogramReportData& Data);

    // Draws "GeneralPrinting": the memo broken at the band's width and continued on further
    // pages, each with header, title band and footer "Page n/m". Pages receives the count.
    static bool RenderGeneralPrinting(QPrinter& Printer, const TGeneralPrintingData& Data, const QString& PrintDate,
                                      QString& Error, int* Pages = nullptr);
    static void RunGeneralPrinting(QWidget* Parent, const TGeneralPrintingData& Data);

    // Tests replace "Output Options" (std::nullopt is Cancel).
    static void SetOutputChooser(std::function<std::optional<TReportOutput>(QWidget*)> Chooser);
};

// The header's print date and time: "ddddd tt" now, in the system's format.
QString ReportPrintDate();
