/*
 * Formats a channel table as tab-separated text while its rows arrive, then puts a tagged header
 * in front of it on saving. Channels have to be set before the first row. AddRow goes through
 * newRow, which first completes the previous row from values_, so SetValue can change the newest
 * row only. Finished text moves from lines_ to the scratch file in order, and SaveToFile joins
 * scratch file, lines_ and the current values without altering them. A failed spill is kept in
 * spillError_ and ends each later save at once.
 */
#include "conversion/ChannelFile.h"

#include "conversion/UnitConversions.h"
#include "core/DataFileTags.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QTemporaryFile>

#include <charconv>
#include <utility>

TChannelFile::TChannelFile(QString Recorder)
    : recorder_(std::move(Recorder)), dateSeparator_(DataFileFormat().DateSeparator),
      timeSeparator_(DataFileFormat().TimeSeparator) {}

// Defined here because the header only declares QTemporaryFile, and unique_ptr needs the complete
// type to delete it.
TChannelFile::~TChannelFile() = default;

void TChannelFile::SetSeparators(QChar Date, QChar Time) {
    dateSeparator_ = Date;
    timeSeparator_ = Time;
}

// Refused once a row exists, because values_ and the lines already formatted have one entry per
// channel. Setting index 3 in an empty table makes four channels, 0 to 2 with empty captions and 0
// decimals until they are set; setting an index again replaces it.
void TChannelFile::SetChannel(int Index, const QString& Caption, const QString& GroupCaption, bool Inverted,
                              int Decimals) {
    if (Index < 0 || Index >= MaxChannels || rowIndex_ >= 0)
        throw AppError(QStringLiteral("TChannelFile.SetChannel: channel ") + QString::number(Index) +
                       QStringLiteral(" cannot be set"));
    if (static_cast<std::size_t>(Index) >= channels_.size())
        channels_.resize(static_cast<std::size_t>(Index) + 1);
    channels_[static_cast<std::size_t>(Index)] = {Caption, GroupCaption, Decimals, Inverted};
}

void TChannelFile::newRow() {
    if (channels_.empty())
        throw AppError(QStringLiteral("TChannelFile.AddRow: the table has no channels"));
    if (rowIndex_ >= 0) {
        // The old values have to be appended before values_ is reset below. After a failed spill
        // no other is tried and the lines go on gathering in memory.
        appendValues(lines_);
        if (lines_.size() >= SpillBytes && spillError_.isEmpty())
            spill();
    }
    ++rowIndex_;
    values_.assign(channels_.size(), 0.0);
    // Room for the longest int64_t, 19 digits and a sign. The number written counts from 1, while
    // rowIndex_ counts from 0.
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, rowIndex_ + 1).ptr;
    lines_.append(number, end);
    lines_ += '\t';
}

// Encodes straight into the grown buffer: Windows-1252 takes one byte per character, so the text's
// length is also the byte count.
void TChannelFile::appendText(QStringView Text) {
    const std::size_t at = lines_.size();
    lines_.resize(at + static_cast<std::size_t>(Text.size()));
    Cp1252::encodeTo(Text, lines_.data() + at);
}

// Appends to Out rather than to lines_, so that SaveToFile can format the unfinished current row
// into a string of its own.
void TChannelFile::appendValues(std::string& Out) const {
    char text[MaxValueChars];
    for (std::size_t k = 0; k < values_.size(); ++k) {
        Out += '\t';
        Out.append(text, static_cast<std::size_t>(FormatValueChars(channels_[k].Decimals & 0xFF, values_[k], u'.', text)));
    }
    Out += "\r\n";
}

bool TChannelFile::spill() {
    if (!scratch_) {
        // A temporary folder that does not exist gives an empty path: never the current folder.
        const QString folder = QDir::tempPath();
        if (folder.isEmpty()) {
            spillError_ = QStringLiteral("Cannot create a scratch file in \"%1\": no such folder")
                              .arg(qEnvironmentVariable("TMPDIR"));
            return false;
        }
        scratch_ = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("rows-XXXXXX")));
        if (!scratch_->open()) {
            spillError_ =
                QStringLiteral("Cannot create a scratch file in \"%1\": %2").arg(folder, scratch_->errorString());
            return false;
        }
    }
    // The flush matters because SaveToFile copies the scratch file by name, not through this
    // object's buffer. The lines are dropped from memory only after both steps succeed.
    if (scratch_->write(lines_.data(), static_cast<qint64>(lines_.size())) != static_cast<qint64>(lines_.size()) ||
        !scratch_->flush()) {
        spillError_ =
            QStringLiteral("Cannot write \"%1\": %2").arg(scratch_->fileName(), scratch_->errorString());
        return false;
    }
    lines_.clear(); // keeps its capacity
    return true;
}

void TChannelFile::AddRow(const QString& Text) {
    newRow();
    appendText(Text);
}

void TChannelFile::AddRow(QStringView Date, QStringView Time) {
    newRow();
    appendText(Date);
    lines_ += ' ';
    appendText(Time);
}

void TChannelFile::SetValue(int Index, Extended Value) {
    if (rowIndex_ < 0)
        throw AppError(QStringLiteral("TChannelFile.SetValue: no row has been added"));
    if (Index < 0 || static_cast<std::size_t>(Index) >= channels_.size())
        throw AppError(QStringLiteral("TChannelFile.SetValue: no channel ") + QString::number(Index));
    values_[static_cast<std::size_t>(Index)] = static_cast<double>(Value);
}

bool TChannelFile::SaveToFile(const QString& Path) {
    error_.clear();
    if (!spillError_.isEmpty()) {
        error_ = spillError_;
        return false;
    }
    TextWriter f;
    if (!f.open(Path)) {
        error_ = f.errorText();
        return false;
    }
    const int count = ChannelCount();
    f.writeLine(DataFileTags::DateTime.opening() +
                FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()));
    f.writeLine(DataFileTags::Recorder.opening() + recorder_);
    f.writeLine(DataFileTags::FileType.line(u"1"));
    // Two more than the channels, for the row number and the date-time text: eight channels give
    // 10 columns.
    f.writeLine(DataFileTags::Columns.opening() + QString::number(count + 2));
    f.writeLine(DataFileTags::Channels.opening() + QString::number(count));
    f.writeLine(DataFileTags::FieldSeparation.line(u"0"));
    f.writeLine(DataFileTags::DecimalPoint.line(u"."));
    f.writeLine(DataFileTags::DateDef.opening() + dateSeparator_);
    f.writeLine(DataFileTags::TimeDef.opening() + timeSeparator_);
    for (int k = 0; k < count; ++k) {
        const TChannelDescription& c = channels_[static_cast<std::size_t>(k)];
        f.writeLine(DataFileTags::ChannelLinePrefix(k + 1) + u'\t' + c.GroupCaption + u'\t' + c.Caption +
                    u'\t' + QString::number(c.Decimals & 0xFF) + u'\t' + (c.Inverted ? u'2' : u'1'));
    }
    f.writeLine(DataFileTags::TrendType.opening() + QString::number(trendType_));

    // The scratch file holds the oldest rows, so it goes between the header and the lines still in
    // memory.
    if (scratch_ && !f.writeFileContents(scratch_->fileName())) {
        error_ = f.errorText();
        return false;
    }
    f.writeEncoded(lines_);
    if (rowIndex_ >= 0) {
        // A separate string leaves lines_ ending in the current row's text, so more values or rows
        // can follow a save.
        std::string last;
        appendValues(last);
        f.writeEncoded(last);
    }
    if (!f.close()) {
        error_ = f.errorText();
        return false;
    }
    return true;
}

// The channels are set in the constructor, while no row exists yet and SetChannel still accepts
// them. With 0 decimals, angles are written as whole numbers.
TA90File::TA90File(QString Recorder) : TChannelFile(std::move(Recorder)) {
    const QString xyz = QStringLiteral("XYZ(°)");
    const QString cor = QStringLiteral("XYZcor(°)");
    SetChannel(0, QStringLiteral("X(°)"), xyz, false, 0);
    SetChannel(1, QStringLiteral("Y(°)"), xyz, false, 0);
    SetChannel(2, QStringLiteral("Z(°)"), xyz, false, 0);
    SetChannel(3, QStringLiteral("Xc(°)"), cor, false, 0);
    SetChannel(4, QStringLiteral("Yc(°)"), cor, false, 0);
    SetChannel(5, QStringLiteral("Zc(°)"), cor, false, 0);
    SetChannel(6, QStringLiteral("Sum(°)"), QStringLiteral("SUM"), false, 0);
    SetChannel(7, QStringLiteral("SumCor(°)"), QStringLiteral("SUMcor"), false, 0);
    SetTrendType(90);
}
