#pragma once
// The words a PDF shows, with their boxes in points from the page's top left, as poppler's
// pdftotext -bbox reads them: what a reader of the printout sees, not what the code meant.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

struct TPdfWord {
    QString Text;
    QRectF Box;  // points
};

struct TPdfPage {
    QSizeF Size;  // points
    std::vector<TPdfWord> Words;
};

// The pages of FileName; empty with Error set when pdftotext is missing or fails.
std::vector<TPdfPage> ReadPdfWords(const QString& FileName, QString& Error);

// The boxes of the words of Page that make up Text (one word or several in a row), united;
// an empty rectangle when Text is not on the page.
QRectF PdfTextBox(const TPdfPage& Page, const QString& Text);
