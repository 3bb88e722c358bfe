/*
 * Builds large data files whose contents follow from the row number alone, and reads such files
 * back. RowTime and Value depend on nothing but their arguments, so a test can check a cell
 * without keeping a copy of the table. MakeData fills a TData from them and WriteFile saves it.
 * ReadFile goes the other way: it takes the channels, the decimal sign and the date order from the
 * header lines, and only then hands the lines that follow to a TLineReader, which adds the rows.
 */
#include "support/SyntheticDataFile.h"

#include "core/Formatting.h"
#include "core/LoggerType.h"

#include <QFile>

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace Synthetic {

TDateTime StartTime() {
    return EncodeDate(2024, 3, 1);
}

// Counted from the start rather than from the row before, so rounding errors do not add up; row
// 43200 is noon of the first day.
TDateTime RowTime(int Row) {
    return StartTime() + static_cast<double>(Row) / 86400.0;
}

std::optional<double> Value(int Channel, int Row) {
    if (Channel == 0) {
        if (Row % 50000 >= 25000 && Row % 50000 < 25100)
            return std::nullopt;
        // The triangle is worked out in whole hundredths: row 1500 gives 2000 - 1500 = 500, so
        // 15.00. The single division at the end yields the double nearest to that decimal, as
        // parsing its text does. A gap starts at phase 25000 % 2000 = 1000, the peak.
        const int phase = Row % 2000;
        const int hundredths = phase <= 1000 ? phase : 2000 - phase;
        return (1000 + hundredths) / 100.0;
    }
    // 30011 % 5000 is 11, so each gap lies 11 rows further on in the saw than the one before.
    if (Row % 30011 >= 1000 && Row % 30011 < 1010)
        return std::nullopt;
    return (Row % 5000) / 10.0;
}

std::unique_ptr<TData> MakeData(int Rows, const QString& Path) {
    auto data = std::make_unique<TData>();
    data->FileName = Path;
    data->AddChartLine(QStringLiteral("5T0123DAT"), QString());
    data->AddRecorderLine(5, 2, 123);
    data->AddAxisLine(0, QStringLiteral("Temperature(\u00B0C)"), ChannelColors[1], false);
    data->AddAxisLine(1, QStringLiteral("Pressure(Bar)"), ChannelColors[2], false);
    data->AddSeriesLine(0, QStringLiteral("Temp(\u00B0C)"), ChannelColors[1], 0, QStringLiteral("Temp(\u00B0C)"), 2);
    data->AddSeriesLine(1, QStringLiteral("Press(Bar)"), ChannelColors[2], 1, QStringLiteral("Press(Bar)"), 1);
    data->ApplyChartSetup(*data);  // the two channels with their decimals
    data->SetCapacity(Rows);
    std::optional<double> values[2];
    for (int r = 0; r < Rows; ++r) {
        values[0] = Value(0, r);
        values[1] = Value(1, r);
        data->AddRow(MeasNr(r), values, RowTime(r));
    }
    return data;
}

bool WriteFile(const QString& Path, int Rows, QString* Error) {
    auto data = MakeData(Rows, Path);
    if (data->SaveToFile(QStringLiteral("\t"), MakeDataFileFormat({}).Settings))
        return true;
    if (Error)
        *Error = data->errorText();
    return false;
}

namespace {

// What the header may change; these values stand when it has no "#6" or "#7" line.
struct TLayout {
    char Decimal = ',';
    FormatSettings::DateOrder Order = FormatSettings::DateOrder::DMY;
};

// Reads the next unsigned number from p, skipping one separator before it.
bool number(const char*& p, const char* end, int& out) {
    // Skips a whole run of non-digits, so "01.03.2024 00:00:05" yields 1, 3, 2024, 0, 0 and 5
    // whatever the separators are. With no digit left, from_chars fails.
    while (p < end && (*p < '0' || *p > '9'))
        ++p;
    const auto r = std::from_chars(p, end, out);
    if (r.ec != std::errc())
        return false;
    p = r.ptr;
    return true;
}

// Turns data lines into rows of data_. It keeps the value buffer and the last date between lines,
// so one reader serves a whole file. The channel count is taken at construction and must be final
// by then.
class TLineReader {
public:
    TLineReader(TData& data, const TLayout& layout) : data_(data), layout_(layout) {
        values_.resize(static_cast<std::size_t>(data.ChannelCount()));
    }

    bool read(std::string_view line) {
        if (line.empty())
            return true;
        const char* p = line.data();
        const char* end = p + line.size();
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', line.size()));
        if (!tab)
            return false;
        uint32_t nr = 0;
        if (std::from_chars(p, tab, nr).ec != std::errc())
            return false;
        p = tab + 1;
        const char* field = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
        // The date and time share this field; it runs to the line's end when no values follow.
        const char* fieldEnd = field ? field : end;
        int a, b, c, h, n, s;
        const char* q = p;
        if (!number(q, fieldEnd, a) || !number(q, fieldEnd, b) || !number(q, fieldEnd, c) ||
            !number(q, fieldEnd, h) || !number(q, fieldEnd, n) || !number(q, fieldEnd, s))
            return false;
        int y = c, m = b, d = a;
        if (layout_.Order == FormatSettings::DateOrder::MDY) {
            m = a;
            d = b;
        } else if (layout_.Order == FormatSettings::DateOrder::YMD) {
            y = a;
            d = c;
        }
        // Two-digit years: 49 becomes 2049, 50 becomes 1950.
        if (y < 100)
            y += y < 50 ? 2000 : 1900;
        // The date is encoded only when it changes. y_ starts at 0, which y cannot be after the
        // step above, so the first row always encodes its own.
        if (y != y_ || m != m_ || d != d_) {
            if (!TryEncodeDate(y, m, d, day_))
                return false;
            y_ = y;
            m_ = m;
            d_ = d;
        }
        TDateTime time = 0;
        if (!TryEncodeTime(h, n, s, 0, time))
            return false;
        p = fieldEnd;
        for (auto& v : values_) {
            // The buffer still holds the row before; a line that ends early leaves its remaining
            // channels missing.
            v.reset();
            if (p >= end)
                continue;
            ++p;  // the separator
            const char* next = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
            const char* stop = next ? next : end;
            const std::string_view text(p, static_cast<std::size_t>(stop - p));
            p = stop;
            if (text.empty() || text.find('_') != std::string_view::npos)
                continue;
            // from_chars accepts only a point as decimal sign, and the line itself is read-only,
            // so the text is converted in a copy: "12,50" becomes "12.50".
            char buffer[64];
            if (text.size() >= sizeof buffer)
                return false;
            std::memcpy(buffer, text.data(), text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
                if (buffer[i] == layout_.Decimal)
                    buffer[i] = '.';
            double x = 0;
            if (std::from_chars(buffer, buffer + text.size(), x).ec != std::errc())
                return false;
            v = x;
        }
        data_.AddRow(nr, values_, day_ + time);
        return true;
    }

private:
    TData& data_;
    TLayout layout_;
    std::vector<std::optional<double>> values_;
    int y_ = 0, m_ = 0, d_ = 0;
    TDateTime day_ = 0;
};

} // namespace

std::shared_ptr<TData> ReadFile(const QString& Path, QString* Error) {
    auto fail = [Error](const QString& text) {
        if (Error)
            *Error = text;
        return std::shared_ptr<TData>();
    };
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read \"%1\": %2").arg(Path, file.errorString()));
    auto data = std::make_shared<TData>();
    data->FileName = Path;
    TLayout layout;
    std::unique_ptr<TLineReader> reader;
    QByteArray chunk;
    QByteArray rest;
    qint64 lineNumber = 0;
    bool header = true;
    constexpr qint64 chunkSize = 4 << 20;
    for (;;) {
        // A line cut off by the end of a block waits in rest and is put before the next block.
        chunk = rest + file.read(chunkSize);
        const bool last = file.atEnd();
        rest.clear();
        qsizetype start = 0;
        for (;;) {
            const qsizetype nl = chunk.indexOf('\n', start);
            if (nl < 0) {
                if (!last) {
                    rest = chunk.mid(start);
                    break;
                }
                // The last line may lack a line end; it is still read, unless nothing is left.
                if (start >= chunk.size())
                    break;
            }
            const qsizetype stop = nl < 0 ? chunk.size() : nl;
            std::string_view line(chunk.constData() + start, static_cast<std::size_t>(stop - start));
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            start = stop + 1;
            ++lineNumber;
            if (header && !line.empty() && line.front() == '#') {
                const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
                const QStringList f = text.split(u'\t');
                if (text.startsWith(u"##")) {
                    data->AddHeaderLine(text);
                    if (f.size() > 1 && f[1] == u"Series")
                        data->SetChannelCount(data->ChannelCount() + 1);
                } else if (text.startsWith(u"#D")) {
                    data->AddHeaderLine(text);
                    if (f.size() > 2)
                        data->SetCapacity(f[2].toInt());
                } else if (text.startsWith(u"#6\t") && !f.last().isEmpty()) {
                    layout.Decimal = static_cast<char>(f.last()[0].toLatin1());
                } else if (text.startsWith(u"#7\t") && f.size() >= 3) {
                    FormatSettings fs;
                    fs.ShortDateFormat = f[2];
                    layout.Order = fs.Order();
                }
                continue;
            }
            header = false;
            // Made only at the first data line, when the header has given the channels and the
            // layout: the reader copies the layout and sizes its buffer once.
            if (!reader)
                reader = std::make_unique<TLineReader>(*data, layout);
            if (!reader->read(line))
                return fail(QStringLiteral("Error in reading %1 (line %2)").arg(Path).arg(lineNumber));
            if (nl < 0)
                break;
        }
        if (last)
            break;
    }
    // Without this check a read error that ends the loop would pass for the end of the file.
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read \"%1\": %2").arg(Path, file.errorString()));
    return data;
}

} // namespace Synthetic
