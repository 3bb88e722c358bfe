#pragma once
// Reading a converted data file back into a data table and handing it to the data view: the
// view kinds (one extension each), the header tags that describe a file's own layout, the
// layout guessed from the first data line of a file without a header, the data lines with
// their quoting and missing values, and the pasteurisation results of the conversion report.
//
// The reader keeps the layout it found in its own TDataFileReading; the program-wide data-file
// format, which the conversion writes with, is only changed by ApplyDataFileFormat. On any
// error the table is dropped and the file closed; the caller gets the message to show.
#include "conversion/Conv.h"
#include "conversion/Data.h"
#include "core/ChannelTitles.h"
#include "core/Formatting.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TextReader;

// --- View kinds ------------------------------------------------------------------------------

inline constexpr int ViewKindDat = 1;
inline constexpr int ViewKindDab = 4;
inline constexpr int ViewKindBcd = 11;
inline constexpr int ViewKindHat = 15;
// A sound recording's sample file: sample count, total, a text line, then one sample a line.
inline constexpr int ViewKindSfs = 18;
// Read as the data file.
inline constexpr int ViewKindAny = 99;

// The kind of an extension given with its dot, compared exactly (".DAT" 1, ".ONL" 50); any
// other extension is 1.
int ViewKindFromExtension(const QString& Ext);
// The extension of a kind without the dot; "DAT" for a kind without one.
QString ExtensionFromViewKind(int Kind);

// --- Reading state -----------------------------------------------------------------------------

// The texts a header adds to the chart: conversion notes (after the title), the second title
// line, and the "#30" trend type.
struct TDataFileNotes {
    QString Notes;
    QString SecondLine;
    uint8_t Tag30 = 1;
};

// What the reading of one file has found so far.
struct TDataFileReading {
    // The data-file settings the reading starts from.
    TDataFileFormatSettings Settings;
    TDataFileFormat Format;
    TDataFileNotes Notes;
    std::array<TChT, 9> Channels{};
    // The model the file belongs to ("#1", or guessed from a header-less file's name).
    int Model = 0;
    // Size of the file in bytes; bounds the rows a "#D" line may reserve. Negative: unknown.
    qint64 FileSize = -1;
};

// The nine default channel descriptions (temperature, pressure, salinity, tilt, compass, ...).
std::array<TChT, 9> DefaultChannelCaptions();
// ChannelTitles := DefaultChannelCaptions().
void SetDefaultChannelCaptions();

// The layout Reading's settings describe, with the model's channel count; the notes of Reading
// are cleared.
void ApplyDataFileFormat(TDataFileReading& Reading);
// The program-wide data-file format from the data-file settings, with the current model's
// channel count (GUI thread): what the online windows call before they write their files.
void ApplyDataFileFormat();

// Adjusts Format to one data line of a file without a header: field separator, joined or
// separate date and time, date and time separators, date order, channel count and decimal
// separator. True when nothing had to change.
bool DetectDataLineFormat(const QString& Line, TDataFileFormat& Format);

// Reads the header of an open file whose first line is in Line; returns with the first data
// line in Line (empty at the end of the file). "#D" and "##" lines go into Data's header (a
// "Series" line adds a channel). Throws AppError for a tag whose number does not convert and
// for a read error.
void ReadDataFileHeader(TextReader& F, QString& Line, TData& Data, TDataFileReading& Reading);

// Parses one data line by Format and appends its row to Data; an empty line adds nothing.
// Values beyond Data's channel count are ignored. Throws AppError when the time or a value
// does not convert.
void ReadDataLine(const QString& Line, TData& Data, const TDataFileFormat& Format);

// Reads the data lines of one file into Data by Format, as ReadDataLine does line by line. A
// line in the file's own layout (measurement number, date and time of digits and Format's
// separators, plain decimal values or missing values) is read from its characters in place;
// any other line goes through ReadDataLine, so either way the row is the same.
class TDataLineReader {
public:
    TDataLineReader(TData& Data, const TDataFileFormat& Format);
    // Throws AppError as ReadDataLine does.
    void Read(const QString& Line);
    // The lines read in place so far (the rest went through ReadDataLine).
    qint64 DirectLines() const { return direct_; }

private:
    bool readDirect(QStringView Line);

    TData& data_;
    const TDataFileFormat format_;
    bool enabled_ = false;
    FormatSettings::DateOrder order_ = FormatSettings::DateOrder::DMY;
    std::vector<std::optional<double>> values_;
    qint64 direct_ = 0;
    // The day of the last date read, by its fields.
    int year_ = -1, month_ = -1, day_ = -1;
    TDateTime date_ = 0;
};

// Loads the pasteurisation results from the conversion report (FileName with ".CIT") into Pu.
// A missing report clears PuFound only; False then.
bool ReadCitPasteurisationData(const QString& FileName, TPasteurisationResults& Pu);
// The same into the program-wide results the chart shows (ConversionResults()).
bool ReadCitPasteurisationData(const QString& FileName);

// --- Opening a data file -----------------------------------------------------------------------

struct TDataFileRequest {
    QString FileName; // any extension: only folder and base name count
    int Kind = ViewKindDat;
    // The current recorder: the default model, and the recorder line of a file without "##" lines.
    int Model = 0;
    int SequenceNr = 0;
    uint16_t SerialNr = 0;
    TDataFileFormatSettings Settings; // the data-file settings a header-less file is read with
    TPasteurisationResults Pasteurisation;
};

struct TDataFileLoad {
    std::shared_ptr<TData> Data; // null on failure
    QString DataFileName;        // the file of the kind, as named (found in any case)
    bool ShowPoints = false;     // HAT files are drawn with point markers
    // A header-less file that does not match the settings: it was still read, with the
    // layout of its first line.
    bool FormatMismatch = false;
    // The message when Data is null; empty when nothing was read and nothing is to be said.
    QString ErrorText;
    // A read error of a data file (kind 1) that had no header: its conversion report helps.
    bool ShowConversionReport = false;
    // The file ends in the middle of a row: the rows before it were read, and this says so.
    QString TruncatedText;
    TDataFileReading Reading;
};

// Reads the file of Request's kind into a new table, without showing anything. A sound sample
// file (ViewKindSfs) becomes one channel of its samples numbered from 1, one second apart (the
// file holds no times); a short file, a count that differs from the samples or a line that is
// no number leaves no table and says why. A file that is not text is refused as no data file;
// a last row cut short is left out, the rows before it kept, and TruncatedText says so. Anything
// but a regular file at the name (a link, a FIFO, a folder) is not opened: "<file>: it is a
// symbolic link" and the like.
TDataFileLoad LoadDataFile(const TDataFileRequest& Request);

// The main window's "open data in a chart": reads the file (pasteurisation results first for
// the pasteurisation recorder), shows the messages, the file as text after a settings
// mismatch and the measurement's conversion report after a read error, and hands the table to
// the data view. Failures are reported to the user; nothing is returned.
void OpenDataChart(const QString& FileName, int Kind);
void ViewDataFile(const QString& FileName, int Kind);

// Message texts.
// A file that is not text at all (bytes no data file holds), named.
QString NotADataFileText(const QString& FileName);
// A file of no bytes: nothing to read, no window.
QString EmptyDataFileText(const QString& FileName);
// A data file whose last row is cut short, named, with the whole rows read before it.
QString TruncatedDataFileText(const QString& FileName, int Rows);
extern const QString DataFileMismatchText;    // "Data-file settings do not match PC settings"
extern const QString DataFileMismatchCaption; // "Data-file/PC settings mismatch"
