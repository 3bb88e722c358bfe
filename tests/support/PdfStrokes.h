#pragma once
// The lines a PDF page strokes, read from its content stream: the pen each is drawn with as the
// paper shows it (width in points through every transformation, colour, dashed or solid), so
// that a test sees what the printer gets rather than what the code asked for.
#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

struct TPdfStroke {
    double WidthPoints = 0;  // 0: a hairline, one device dot
    QColor Color;            // the stroke colour (RGB)
    bool Dashed = false;
    QRectF Bounds;           // of the stroked path, in points of the page (y upwards from the page's bottom)
};

// The strokes of the first page of FileName (its content stream inflated and interpreted); empty
// with Error set when the file holds no page content that can be read.
std::vector<TPdfStroke> ReadPdfStrokes(const QString& FileName, QString& Error);
