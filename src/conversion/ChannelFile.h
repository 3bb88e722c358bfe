#pragma once
// A table of rows (a date-time text and one value per channel) written in one go as a data
// file the main window opens like a converted data file: TChannelFile, and the angle file of
// the 3-axis recorders, TA90File (eight angle channels, trend type 90, ".A90").
//
//     TA90File a90(recorderText);
//     a90.AddRow(dateText + " " + timeText);          // a row of zeros, now the current row
//     for (int k = 0; k < 8; ++k) a90.SetValue(k, angle[k]);
//     if (!a90.SaveToFile(path)) ... a90.ErrorText() ...
//
// A row is written out as its line once the next row starts (its values can no longer
// change): the lines gather in memory and, past a megabyte, go on to a scratch file in the
// system's temporary folder (removed with the table), so a long pass holds no table of rows.
// Saving writes the header, copies the scratch file and the lines in memory behind it, and
// the current row last; the rows stay, so a second save is the same. Values are kept as
// doubles: the file writes them with the channel's decimals (0 for every angle channel), far
// inside a double's precision.
//
// The header: "#0" the time of writing (as every data-file header gives it), "#6" "." (the
// point FormatValue writes the values with), "#7" and "#8" the date and time separators of
// the data-file format (the rows' date-time texts are written with them).
#include "platform/Extended.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTemporaryFile;

struct TChannelDescription {
    QString Caption;      // "X(°)"
    QString GroupCaption; // "XYZ(°)"
    int Decimals = 0;     // only the low byte is used
    bool Inverted = false;
};

class TChannelFile {
public:
    static constexpr int MaxChannels = 9; // the header has nine channel tags

    explicit TChannelFile(QString Recorder);
    virtual ~TChannelFile();
    TChannelFile(const TChannelFile&) = delete;
    TChannelFile& operator=(const TChannelFile&) = delete;

    // A new current row with Text and a 0 per channel. AppError when the table has no
    // channels.
    void AddRow(const QString& Text);
    // The same with Text = Date + " " + Time, built in the page's own storage.
    void AddRow(QStringView Date, QStringView Time);
    // Values[Index] of the current row. AppError without a row or with Index outside the
    // channels.
    void SetValue(int Index, Extended Value);

    // Header and every row to Path (created or replaced). False, with ErrorText() (path and
    // reason), when the file cannot be written.
    bool SaveToFile(const QString& Path);
    const QString& ErrorText() const { return error_; }

    int64_t RowCount() const { return rowIndex_ + 1; }
    int ChannelCount() const { return static_cast<int>(channels_.size()); }
    const TChannelDescription& Channel(int Index) const {
        return channels_.at(static_cast<std::size_t>(Index));
    }
    const QString& Recorder() const { return recorder_; }
    uint8_t TrendType() const { return trendType_; }
    // The date and time separators the header names (the data-file format's at creation).
    void SetSeparators(QChar Date, QChar Time);

protected:
    void SetChannel(int Index, const QString& Caption, const QString& GroupCaption, bool Inverted,
                    int Decimals);
    void SetTrendType(uint8_t Type) { trendType_ = Type; }

private:
    // Bytes of finished lines held in memory before they go to the scratch file.
    static constexpr std::size_t SpillBytes = std::size_t{1} << 20;

    // Ends the current row's line (when there is one) and starts the next: number, tab.
    void newRow();
    void appendText(QStringView Text);
    // The values of the current row, tab before each, and CR LF.
    void appendValues(std::string& Out) const;
    // The lines in memory to the scratch file (made on first use); false with error_ set.
    bool spill();

    QString recorder_;
    std::vector<TChannelDescription> channels_;
    // Finished lines, then the current row's number and text (its values follow on save).
    std::string lines_;
    std::vector<double> values_; // the current row's
    std::unique_ptr<QTemporaryFile> scratch_;
    QString spillError_; // the scratch file could not be written: every later save fails
    int64_t rowIndex_ = -1;
    uint8_t trendType_ = 0;
    QChar dateSeparator_;
    QChar timeSeparator_;
    QString error_;
};

class TA90File : public TChannelFile {
public:
    explicit TA90File(QString Recorder);
};

// What a pass keeps of its angle file: where and under which recorder text it is made, and
// the file once the first accelerometer group has made it.
struct TA90Slot {
    QString Recorder;
    std::unique_ptr<TA90File> File;
};
