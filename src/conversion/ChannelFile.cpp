#include "conversion/ChannelFile.h"

#include "conversion/UnitConversions.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <charconv>
#include <utility>

const std::array<const char*, 9> ChannelLinePrefixes{
    "#9\tChannel 1:",  "#10\tChannel 2:", "#14\tChannel 3:", "#18\tChannel 4:", "#22\tChannel 5:",
    "#23\tChannel 6:", "#24\tChannel 7:", "#25\tChannel 8:", "#32\tChannel 9:"};

TChannelFile::TChannelFile(QString Recorder)
    : recorder_(std::move(Recorder)), dateSeparator_(DataFileFormat().DateSeparator),
      timeSeparator_(DataFileFormat().TimeSeparator) {}

TChannelFile::~TChannelFile() = default;

void TChannelFile::SetSeparators(QChar Date, QChar Time) {
    dateSeparator_ = Date;
    timeSeparator_ = Time;
}

void TChannelFile::SetChannel(int Index, const QString& Caption, const QString& GroupCaption, bool Inverted,
                              int Decimals) {
    if (Index < 0 || Index >= MaxChannels || rowIndex_ >= 0)
        throw AppError(QStringLiteral("TChannelFile.SetChannel: channel ") + QString::number(Index) +
                       QStringLiteral(" cannot be set"));
    if (static_cast<std::size_t>(Index) >= channels_.size())
        channels_.resize(static_cast<std::size_t>(Index) + 1);
    channels_[static_cast<std::size_t>(Index)] = {Caption, GroupCaption, Decimals, Inverted};
}

TChannelFile::Page& TChannelFile::newRow() {
    if (channels_.empty())
        throw AppError(QStringLiteral("TChannelFile.AddRow: the table has no channels"));
    ++rowIndex_;
    const auto page = static_cast<std::size_t>(rowIndex_ / PageRows);
    if (page >= pages_.size()) {
        auto p = std::make_unique<Page>();
        p->Texts.reserve(static_cast<std::size_t>(PageRows) * 24);
        p->TextEnds.reserve(PageRows);
        p->Values.reserve(static_cast<std::size_t>(PageRows) * channels_.size());
        pages_.push_back(std::move(p));
    }
    Page& p = *pages_[page];
    p.Values.resize(p.Values.size() + channels_.size(), 0.0);
    return p;
}

void TChannelFile::appendText(Page& P, QStringView Text) {
    const std::size_t at = P.Texts.size();
    P.Texts.resize(at + static_cast<std::size_t>(Text.size()));
    Cp1252::encodeTo(Text, P.Texts.data() + at);
}

void TChannelFile::AddRow(const QString& Text) {
    Page& p = newRow();
    appendText(p, Text);
    p.TextEnds.push_back(static_cast<uint32_t>(p.Texts.size()));
}

void TChannelFile::AddRow(QStringView Date, QStringView Time) {
    Page& p = newRow();
    appendText(p, Date);
    p.Texts += ' ';
    appendText(p, Time);
    p.TextEnds.push_back(static_cast<uint32_t>(p.Texts.size()));
}

void TChannelFile::SetValue(int Index, Extended Value) {
    if (rowIndex_ < 0)
        throw AppError(QStringLiteral("TChannelFile.SetValue: no row has been added"));
    if (Index < 0 || static_cast<std::size_t>(Index) >= channels_.size())
        throw AppError(QStringLiteral("TChannelFile.SetValue: no channel ") + QString::number(Index));
    Page& p = *pages_[static_cast<std::size_t>(rowIndex_ / PageRows)];
    const auto row = static_cast<std::size_t>(rowIndex_ % PageRows);
    p.Values[row * channels_.size() + static_cast<std::size_t>(Index)] = static_cast<double>(Value);
}

bool TChannelFile::SaveToFile(const QString& Path) {
    error_.clear();
    TextWriter f;
    if (!f.open(Path)) {
        error_ = f.errorText();
        return false;
    }
    const int count = ChannelCount();
    f.writeLine(QStringLiteral("#0\tDate-time:\t") +
                FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()));
    f.writeLine(QStringLiteral("#1\tRecorder:\t") + recorder_);
    f.writeLine(QStringLiteral("#2\tFile type:\t1"));
    f.writeLine(QStringLiteral("#3\tColumns:\t") + QString::number(count + 2));
    f.writeLine(QStringLiteral("#4\tChannels:\t") + QString::number(count));
    f.writeLine(QStringLiteral("#5\tField separation:\t0"));
    f.writeLine(QStringLiteral("#6\tDecimal point:\t."));
    f.writeLine(QStringLiteral("#7\tDate def.:\t") + dateSeparator_);
    f.writeLine(QStringLiteral("#8\tTime def.:\t") + timeSeparator_);
    for (int k = 0; k < count; ++k) {
        const TChannelDescription& c = channels_[static_cast<std::size_t>(k)];
        f.writeLine(QLatin1String(ChannelLinePrefixes[static_cast<std::size_t>(k)]) + u'\t' + c.GroupCaption +
                    u'\t' + c.Caption + u'\t' + QString::number(c.Decimals & 0xFF) + u'\t' +
                    (c.Inverted ? u'2' : u'1'));
    }
    f.writeLine(QStringLiteral("#30\tTrend Type Number:\t") + QString::number(trendType_));

    std::string line;
    char value[MaxValueChars];
    int64_t n = 0;
    for (const auto& page : pages_) {
        uint32_t textStart = 0;
        for (std::size_t r = 0; r < page->TextEnds.size(); ++r) {
            ++n;
            line.clear();
            char number[24];
            const auto end = std::to_chars(number, number + sizeof number, n).ptr;
            line.append(number, end);
            line += '\t';
            line.append(page->Texts, textStart, page->TextEnds[r] - textStart);
            textStart = page->TextEnds[r];
            for (int k = 0; k < count; ++k) {
                const int decimals = channels_[static_cast<std::size_t>(k)].Decimals & 0xFF;
                const double v =
                    page->Values[r * static_cast<std::size_t>(count) + static_cast<std::size_t>(k)];
                line += '\t';
                line.append(value, static_cast<std::size_t>(FormatValueChars(decimals, v, u'.', value)));
            }
            f.writeEncodedLine(line);
        }
    }
    if (!f.close()) {
        error_ = f.errorText();
        return false;
    }
    return true;
}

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
