#pragma once
// Chart templates without their dialog: the names T_C-n (recorder model index + 1, data
// columns, n from 1), listing, the first free n, the two-line .desc file and the .sct content:
// the look of a chart (ChartLook) as an ini text with a format version, without data.
#include "conversion/Data.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TChartLookAxis {
    QString Title;
    TColor Color = 0;
    bool Inverted = false;
    bool Grid = false;
    bool Automatic = true;
    double Min = 0;
    double Max = 0;
    bool operator==(const TChartLookAxis&) const = default;
};

struct TChartLookSeries {
    enum { LeftAxis = -1, RightAxis = -2 };
    QString Title;
    TColor Color = 0;
    bool Active = true;
    int PenWidth = 1;
    int Axis = 0;  // a custom axis index, or LeftAxis / RightAxis
    bool operator==(const TChartLookSeries&) const = default;
};

// Title lines' visibility (not their text: it names the data file), custom axes, the bottom
// axis's grid (its range is another data set's time) and the series.
struct TChartLook {
    bool TitleVisible = true;
    bool BottomGrid = true;
    std::vector<TChartLookAxis> Axes;
    std::vector<TChartLookSeries> Series;
    bool operator==(const TChartLook&) const = default;
};

// ApplicationDir + "/Templates/GMT".
QString TemplateFolder(const QString& ApplicationDir);
// "T_C-n" for model index TypeIndex (T = TypeIndex + 1) and Columns columns.
QString TemplateBaseName(int TypeIndex, int Columns, int N);
// The n of Name when it is exactly T_C-n.sct (extension in any case), else 0.
int TemplateNumber(const QString& Name, int TypeIndex, int Columns);
// File names (without folder) of the folder's templates for this model and column count, by n.
QStringList ListTemplates(const QString& Folder, int TypeIndex, int Columns);
// The first n from 1 whose .sct does not exist.
int FirstFreeTemplate(const QString& Folder, int TypeIndex, int Columns);

// Line 1 (description) and line 2 (time-axis label) of a .desc file; a missing file or line
// reads as empty. False with Error only when an existing file cannot be read.
bool ReadTemplateDesc(const QString& Path, QString& Description, QString& TimeLabel, QString& Error);

QString ChartLookText(const TChartLook& Look);
// Parses the whole text before anything is handed out: false with Error (Look untouched) on a
// missing version, section or key, or a value that does not convert.
bool ParseChartLook(const QString& Text, TChartLook& Look, QString& Error);
bool ReadChartLook(const QString& Path, TChartLook& Look, QString& Error);

// Writes Folder/Base.desc, then Folder/Base.sct, each through a temporary file; when the .sct
// fails the new .desc is removed again, so no .sct stands without its .desc. Error names file
// and reason.
bool SaveTemplatePair(const QString& Folder, const QString& Base, const TChartLook& Look,
                      const QString& Description, const QString& TimeLabel, QString& Error);
