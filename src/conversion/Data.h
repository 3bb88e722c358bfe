#pragma once
// The table of one data file (measurement numbers, times, one value column per channel, and
// the header lines written in front of the rows), how a data set describes its chart, and the
// unit names, colours and chart set-up templates the data files share.
#include "core/ChannelTitles.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class IniFile;
class TCurrentLogger;

// A colour value as the "##" set-up lines carry it: 0x00BBGGRR, or a negative system colour.
using TColor = int32_t;

// How a data set describes its chart. The data table implements it to learn its own
// columns; the chart-and-table window implements it to build its chart.
class IChartSetup {
public:
    virtual ~IChartSetup() = default;
    virtual void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) = 0;
    virtual void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId,
                           const QString& ColumnCaption, const QString& DecimalsText) = 0;
    virtual void SetTitle(const QString& Line1, const QString& Line2) = 0;
    // LoggerType is the model's index in the recorder-type table.
    virtual void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) = 0;
    virtual void SetHistogramSetting(int Kind) = 0;
    virtual void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                               const QString& Extra) = 0;
};

// --- Shared names and colours ---------------------------------------------------------------

// Written in a data column for a value a record does not hold; every reader of the data files
// takes it as "no value".
extern const QString MissingValueText;

// The output kinds that get a data set of their own in a conversion, in the order they are made.
extern const std::array<QString, 5> ConversionDataKinds;

// Indexed by the Unit of the matching TUnitSetting.
extern const std::array<QString, 2> TempUnitNames;         // "°C", "°F"
extern const std::array<QString, 4> PressureCaptions;      // "Pressure", "Depth", "Depth", "Pressure"
extern const std::array<QString, 4> PressureShortCaptions; // "Press", "Depth", "Depth", "Press"
extern const std::array<QString, 4> PressureUnitNames;     // "Bar", "m", "fthm", "psi"
extern const std::array<QString, 2> LightUnitShortNames;   // "lx", "lm/sqft"
extern const std::array<QString, 2> LightUnitNames;        // "Lux", "FootCandle"

// Channel colours by colour index (a channel description's ColorIndex, the "#19" header line).
extern const std::array<TColor, 10> ChannelColors;
// ChannelColors[Index]; an index beyond the table gives entry 0.
TColor ChannelColor(int Index);

// "clRed" and the other colour names for the colours that have one, else "$" and eight
// upper-case hexadecimal digits ("$004080FF").
QString ColorToString(TColor Color);
// A colour name (letter case ignored), "$" or "0x" with hexadecimal digits, or a decimal number;
// nothing for any other text.
std::optional<TColor> StringToColor(const QString& Text);

// --- The chart set-up templates -------------------------------------------------------------

// The recorder-files set-up text: one section per model name, one key per output kind, each
// value "##" lines joined by "\" with unit placeholders. Loaded from the program's resources on
// first use; empty when the resource cannot be read. Read-only, safe from any thread.
const IniFile& RecorderFilesSetup();
// The section of the set-up text for a recorder: "Kvo Brivo" for the model shown as
// "Kvo Brivo PU", the model's variant name for its temperature-only variant, else the
// display name.
QString RecorderFilesSection(const TCurrentLogger& Logger);
// Replaces the unit placeholders ("%Tu", "%Td", "%Pc", "%Ps", "%Pu", "%Pd", "%Tiu", "%Tid",
// "%LuS", "%LuL", "%Ld", "%Ad", letter case ignored) by the names and decimals of the unit
// settings. A unit index beyond its table takes the table's first name.
QString ExpandUnitPlaceholders(const QString& Template);

// What InitChannelLayout needs of an opened data file that has no "##" lines.
struct TChannelLayout {
    QString Title1;
    QString Title2;
    int LoggerType = 0;
    int SequenceNr = 0;
    uint16_t SerialNr = 0;
    int TrendType = 0; // the file's "#30" value
    std::array<TChT, 9> Channels{};
    int ChannelCount = 0;
    int FileKind = 1;     // 1 the data file, 11 the conductivity-correction file
    bool Multi3D = false; // models 17 to 20, and model 25 unless FileKind is 11
    bool HasPu = false;
    bool HasCo2 = false;
    QString RefTemp;
    QString PuResult;
    QString PuTime;
    QString Co2Text;
};

// --- The data table -------------------------------------------------------------------------

// One thread fills and reads a table at a time. GetTimes and GetChannelValues hand out the
// table's own arrays, which stay valid until the next AddRow, SetCapacity or SetChannelCount.
class TData : public IChartSetup {
public:
    TData();
    ~TData() override;
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    // The file the table is saved to (or was read from).
    QString FileName;

    int RowCount() const { return rowCount_; }
    int ChannelCount() const { return static_cast<int>(values_.size()); }
    // Rows the arrays hold room for.
    int Capacity() const { return capacity_; }

    // N channels (negative counts as 0); existing channels keep their values and missing rows,
    // a new channel starts with zeros in the rows already filled.
    void SetChannelCount(int N);
    // Room for N rows (1024 when N <= 0); never below the rows already filled.
    void SetCapacity(int N);
    // Appends one row: Values[i] for channel i, no value (or NaN, infinity) marks the channel
    // missing in this row, as does every channel beyond the values given. Values beyond the
    // channel count are ignored.
    void AddRow(uint32_t MeasNr, std::span<const std::optional<double>> Values, TDateTime Time);

    void AddHeaderLine(const QString& Text);
    int HeaderLineCount() const { return static_cast<int>(header_.size()); }
    const QStringList& Header() const { return header_; }

    // The "##" set-up lines.
    void AddAxisLine(int Id, const QString& Caption, TColor Color, bool Inverted);
    void AddSeriesLine(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                       int Decimals);
    void AddChartLine(const QString& Line1, const QString& Line2);
    // The model's display name stands in the line (empty for a number that is no model).
    void AddRecorderLine(int SequenceNr, int LoggerType, uint16_t SerialNr);
    void AddHistogramSettingLine(int Kind);
    void AddPUSettingsLine(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                           const QString& Extra);

    // Hands every "##" line of the header, in order, to Target. Lines with other field counts
    // and unknown names are skipped; a number, colour or Boolean that does not convert throws
    // AppError naming the line, and the lines after it are not applied.
    void ApplyChartSetup(IChartSetup& Target) const;

    // Row and channel numbers from 0; outside the table 0 (or an empty array).
    uint32_t GetMeasNr(int Row) const;
    const std::vector<TDateTime>& GetTimes() const { return times_; }
    const std::vector<double>& GetChannelValues(int Channel) const;
    int GetMissingCount(int Channel) const;
    // The row of the K-th missing value of the channel, ascending.
    uint32_t GetMissingRow(int Channel, int K) const;
    int GetDecimals(int Channel) const;

    // Writes the table (settings lines, header, "#D" line, rows) to TargetPath when given,
    // else atomically to FileName. Settings: the data-file record (DataFileFormat().Settings). False with
    // errorText() (path and reason) when the file could not be written; an earlier FileName then stays as it
    // was. A table that streams its rows is written with the separator and settings it streamed
    // with, so that its header describes its rows.
    bool SaveToFile(const QString& Separator, const FormatSettings& Settings, const QString& TargetPath = {});
    QString errorText() const { return error_; }

    // From now on every row goes, as the line SaveToFile writes for it, to the file at RowsPath
    // (created empty or emptied) instead of into the arrays: for a table that is only saved, such
    // as a conversion's data sets, whose rows would otherwise be held until the end and then
    // formatted. RowCount still counts the rows; GetTimes, GetChannelValues and the missing
    // rows stay empty. The first rows wait in memory (a small table never touches the file).
    // SaveToFile writes the header and then the rows; RowsPath belongs to the caller (removing
    // it is theirs, once the table is saved), unless saving renamed it to the saved file (see
    // ExpectRows). Call before the first row, with the channels in place. False with
    // errorText() when the file cannot be opened.
    bool StreamRowsTo(const QString& RowsPath, const QString& Separator, const FormatSettings& Settings);
    bool StreamsRows() const { return stream_ != nullptr; }
    // A streaming table, having its first rows, expects about Rows rows in all: its rows are
    // then laid out in their file behind the room its header will take, and saving writes the
    // header there and renames the file instead of copying the rows behind a header. A wrong
    // guess only costs that copy. Main thread, as AddRow.
    void ExpectRows(int64_t Rows);

    // Sets the table up for output kind Kind of the recorder from the set-up text: its "##"
    // lines (one channel per series), capacity 1024, the recorder and chart lines, and
    // FileName = SourceFileName with the extension "." + Kind.
    void InitFromRecorderIni(const TCurrentLogger& Logger, const QString& Kind,
                             const QString& SourceFileName);
    // Channels, capacity and "##" lines for an opened data file that carries none.
    void InitChannelLayout(const TChannelLayout& Layout);

    // IChartSetup: the table only learns its columns (SetSeries adds a channel with its
    // decimals, 2 when DecimalsText is no integer); the other operations do nothing.
    void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) override;
    void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                   const QString& DecimalsText) override;
    void SetTitle(const QString& Line1, const QString& Line2) override;
    void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) override;
    void SetHistogramSetting(int Kind) override;
    void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                       const QString& Extra) override;

private:
    struct TRowStream;

    void addMissing(std::size_t channel, uint32_t row);
    void streamRow(uint32_t MeasNr, std::span<const std::optional<double>> Values, TDateTime Time);
    void writeHeader(class TextWriter& W, const QString& Separator, const FormatSettings& Settings,
                     TDateTime First, TDateTime Last, int64_t Rows) const;
    // The header of the streamed table as it would be written with Rows rows, the last at Last.
    QByteArray streamHeader(int64_t Rows, TDateTime Last) const;
    bool saveStream(const QString& Path, bool Atomic);
    bool writeTo(class TextWriter& W, const QString& Separator, const FormatSettings& Settings) const;

    std::vector<uint32_t> measNrs_;
    std::vector<TDateTime> times_;
    std::vector<std::vector<double>> values_;
    std::vector<std::vector<uint32_t>> missingRows_;
    std::vector<int> decimals_;
    int rowCount_ = 0;
    int capacity_ = 0;
    QStringList header_;
    QString error_;
    std::unique_ptr<TRowStream> stream_;
};
