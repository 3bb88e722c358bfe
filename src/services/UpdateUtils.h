#pragma once
// The small tools of the update code: the offered-file record and its list parser, sizes and
// times in units, file searches, packed file dates.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct TFile {
    QString Name;
    double Version = 0;   // a version number or a date-time, as the list defines
    int32_t Size = 0;     // bytes
    std::optional<QStringList> Depends; // files that must come with this one
};
using RArrayOfFile = std::vector<TFile>;

struct tuple {
    const char* Unit;
    int32_t Divisor;
};
// "" Ki Mi Gi Ti, each step 1024.
extern const std::vector<tuple> SizeUnits;
// s m h d (60, 60, 24, 365).
extern const std::vector<tuple> TimeUnits;

// The value in the largest unit it reaches (FixedIndex < 0), or in row FixedIndex: two decimals,
// "," thousands and "." decimals whatever the locale, a blank, the unit text.
void FormatWithUnitIndex(const std::vector<tuple>& Units, int FixedIndex, double Value, int& Index, QString& Text);
QString FormatWithUnit(const std::vector<tuple>& Units, double Value);

// Every separator ends a part (empty parts count); the text after the last one is a part only
// when it is not empty.
QStringList SplitByChar(const QString& Text, QChar Separator);

// One record per line: name TAB version TAB size. A version that is no number reads again with
// "," and "." swapped, else 0; a size that is no number is 0; an empty line an empty record.
RArrayOfFile ParseFileList(const QStringList& Lines);

// A name a list may offer for a folder of ours: no folder part, no "..", no leading ".", no
// control character, at most 255 bytes.
bool IsPlainFileName(const QString& Name);

// Names of the regular files of Dir matching Mask (case ignored), sorted by name.
QStringList FindFileNames(const QString& Dir, const QString& Mask);
// The same files with their last-write time as Version and their size.
RArrayOfFile ListLocalFiles(const QString& Dir, const QString& Mask);
// 0 when the file cannot be opened.
int64_t FileSizeByName(const QString& FileName);

// Packed file date-time: years from 1980, two-second steps. 0 for a date outside 1980..2107.
int32_t DateTimeToFileDate(TDateTime Value);
TDateTime FileDateToDateTime(int32_t FileDate);
