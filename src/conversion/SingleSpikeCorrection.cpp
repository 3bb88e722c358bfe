/*
 * Removes lone outliers from a .DAT data file: a value that departs from both neighbouring rows by
 * at least its channel's limit is replaced by the mean of those two. SingleSpikeCorrection streams
 * the file through a three-row window, and FilterRow judges and edits the middle row. Channel
 * header lines decide which columns are filtered, by looking their names up in the shared
 * SpikeRecords, so they must come before the rows they govern and the records must be set before
 * the pass. The closing functions turn typed text into a record's time and limit.
 */
#include "conversion/SingleSpikeCorrection.h"

#include "conversion/UnitConversions.h"
#include "core/DataFileTags.h"
#include "core/Formatting.h"
#include "platform/AppError.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A record with several names gives them one common setting. Records left at time 0 stay idle even
// when enabled, because FilterRow returns at once for them.
std::array<TSpikeRecord, SpikeRecordCount> defaultRecords() {
    std::array<TSpikeRecord, SpikeRecordCount> r;
    using S = TSingleSpikeCorrection;
    S::SetRecord(r[0], {QStringLiteral("Depth"), QStringLiteral("Pressure")}, false, 0, 0, false);
    S::SetRecord(r[1], {QStringLiteral("Temperature")}, false, 0, 0, false);
    S::SetRecord(r[2], {QStringLiteral("Salinity"), QStringLiteral("Conductivity")}, false, 0, 0, false);
    S::SetRecord(r[3], {QStringLiteral("Light")}, false, 0, 0, false);
    S::SetRecord(r[4], {QStringLiteral("Tilt-X"), QStringLiteral("Tilt-Y"), QStringLiteral("Tilt-Z")}, false,
                 1, 45, false);
    S::SetRecord(r[5], {QStringLiteral("Comp.Head")}, false, 1, 45, false);
    S::SetRecord(r[6], {QStringLiteral("Heart rate"), QStringLiteral("HR")}, false, 1, 100, false);
    S::SetRecord(r[7], {QStringLiteral("Ti")}, false, 0, 0, false);
    return r;
}

} // namespace

// Filled during dynamic initialisation, so initialisers in other source files must not rely on it.
std::array<TSpikeRecord, SpikeRecordCount> SpikeRecords = defaultRecords();

void TSingleSpikeCorrection::SetDefaults() {
    SpikeRecords = defaultRecords();
}

void TSingleSpikeCorrection::SetRecord(TSpikeRecord& R, const QStringList& Names, bool Enabled, int32_t Time,
                                       double Limit, bool SlopeCorrection) {
    R.Names = Names;
    R.Enabled = Enabled;
    R.Time = Time;
    R.Limit = Limit;
    R.SlopeCorrection = SlopeCorrection;
}

// The match is exact, case included. The pointer leads into the global array, so later edits of
// the record show through it.
TSpikeRecord* TSingleSpikeCorrection::FindRecord(const QString& Name) {
    for (TSpikeRecord& r : SpikeRecords) {
        if (r.Names.contains(Name, Qt::CaseSensitive))
            return &r;
    }
    return nullptr;
}

bool TSingleSpikeCorrection::AnyEnabled() {
    return std::any_of(SpikeRecords.begin(), SpikeRecords.end(),
                       [](const TSpikeRecord& r) { return r.Enabled; });
}

// --- The filter ------------------------------------------------------------------------------

namespace {

// Two-digit years of the data files: below 92 in the 2000s.
constexpr int DataFileYearPivot = 92;

// A short row, non-numeric text or a non-finite number gives nullopt, which makes FilterRow leave
// the value alone. The column must not be negative; only the upper end is tested.
std::optional<double> readValue(const QStringList& row, qsizetype column, QChar decimal) {
    if (column >= row.size())
        return std::nullopt;
    Extended v = 0;
    if (!TryStrToFloat(row[column], v, decimal) || !std::isfinite(v))
        return std::nullopt;
    return static_cast<double>(v);
}

std::optional<TDateTime> rowTime(const QStringList& row, const TSingleSpikeCorrection::TRowLayout& layout) {
    const int need = layout.Joined ? 2 : 3;
    if (row.size() < need)
        return std::nullopt;
    // Separate date and time columns are joined with a space, so both layouts go through one
    // parser.
    const QString stamp = layout.Joined ? row[1] : row[1] + u' ' + row[2];
    TDateTime t = 0;
    if (!TryStrToDateTime(stamp.trimmed(), t, layout.DateTimeFormat))
        return std::nullopt;
    return t;
}

struct TListedChannel {
    const TSpikeRecord* Record = nullptr;
    int Channel = 0;
};

// A held data row: its line as read, split only when a listed channel needs it.
struct THeldRow {
    QString Line;
    QStringList Fields;
    // Decides how the row is written: rejoined from Fields when set, otherwise exactly as read.
    bool Changed = false;
};

} // namespace

void TSingleSpikeCorrection::FilterRow(const QStringList& Prev, QStringList& Cur, const QStringList& Next,
                                       const TSpikeRecord& R, int Channel, const TRowLayout& Layout) {
    if (R.Time == 0 || Channel < 0)
        return;
    const int d = Layout.Joined ? 1 : 2;
    // The leading number and time columns shift the channels: channel 1 is column 2 in the joined
    // layout and column 3 otherwise.
    const qsizetype column = qsizetype(Channel) + d;
    const auto prev = readValue(Prev, column, Layout.DecimalSeparator);
    const auto cur = readValue(Cur, column, Layout.DecimalSeparator);
    const auto next = readValue(Next, column, Layout.DecimalSeparator);
    if (!prev || !cur || !next)
        return;
    const double limit = R.Limit;
    if (!(std::fabs(*prev - *cur) >= limit && std::fabs(*cur - *next) >= limit))
        return;
    // Without slope correction the neighbours must also agree within half the limit. With limit 5,
    // the values 10, 16, 30 pass the first test but differ by 20 across the gap, so 16 stays; with
    // slope correction it becomes 20.
    if (!R.SlopeCorrection && !(std::fabs(*prev - *next) <= limit / 2))
        return;
    const auto tPrev = rowTime(Prev, Layout);
    const auto tNext = rowTime(Next, Layout);
    if (!tPrev || !tNext)
        return;
    // Whole seconds, counted from the millisecond the times round to.
    const double ms = std::round(std::fabs(*tNext - *tPrev) * 86400000.0);
    // Rounding to milliseconds first keeps a two-second gap, stored as a fraction of a day, from
    // truncating to 1. With Time 1, a span of 2.9 s counts as 2 and passes, while 3 s does not.
    const double seconds = std::trunc(ms / 1000.0);
    if (!(seconds <= 2.0 * double(R.Time)))
        return;

    const double mean = (*prev + *next) / 2;
    Cur[column] = FloatToStrGeneral(mean, Layout.DecimalSeparator);
    // The sector text is derived from the heading, so it is rewritten along with it. The record is
    // recognised by its first name, which must therefore stay first.
    if (Layout.SectorChannel >= 0 && !R.Names.isEmpty() && R.Names.first() == QLatin1String("Comp.Head")) {
        const qsizetype sector = qsizetype(Layout.SectorChannel) + d;
        if (sector < Cur.size()) {
            QString text;
            HeadingSectorText(Layout.SectorMode, text, RoundHalfEven(mean));
            Cur[sector] = text;
        }
    }
}

// Returns false when the file does not exist or the progress hook stops the pass, and throws
// AppError when reading or writing fails.
bool TSingleSpikeCorrection::SingleSpikeCorrection(const QString& FileName, const TProgressHook& Hook) {
    const QString dat = WithExtension(FileName, QStringLiteral(".DAT"));
    const QFileInfo info(dat);
    if (!info.exists() || !info.isFile())
        return false;

    // A copy: the layout a reconversion wrote with, whatever another window changes meanwhile.
    const TDataFileFormat format = CopyDataFileFormat();
    TRowLayout layout;
    layout.Joined = format.Joined;
    layout.DateTimeFormat = format.Settings;
    layout.DateTimeFormat.TwoDigitYearPivot = DataFileYearPivot;
    layout.DecimalSeparator = format.DecimalSeparator;
    const QChar separator = format.FieldSeparator == u' ' ? QChar(u' ') : QChar(u'\t');

    TextReader in;
    if (!in.open(dat))
        throw AppError(in.errorText());
    // The filtered copy replaces the .DAT only when it is complete.
    TextWriter out;
    if (!out.open(dat, TextWriter::Mode::Atomic))
        throw AppError(out.errorText());

    std::vector<TListedChannel> listed;
    std::vector<THeldRow> window; // at most three rows: first, middle, newest
    window.reserve(3);
    const auto writeRow = [&](THeldRow& row) {
        out.writeLine(row.Changed ? row.Fields.join(separator) : row.Line);
    };
    const auto split = [&](THeldRow& row) {
        // Rows already split are skipped: splitting again would bring back the text as read and
        // lose a correction.
        if (row.Fields.isEmpty())
            row.Fields = row.Line.split(separator);
    };

    TProgressTicker ticker(Hook, info.size());
    QString line;
    while (in.readLine(line)) {
        if (!ticker.Line(line.size()))
            return false;
        if (IsDataFileHeaderLine(line)) {
            // A header line among the data rows: the rows held so far go first, so that no line
            // changes its place.
            for (THeldRow& row : window)
                writeRow(row);
            window.clear();
            out.writeLine(line);
            const QStringList f = line.split(u'\t');
            if (f.size() > 2 && f[1].startsWith(QLatin1String("Channel")) && f[2].contains(u'(')) {
                // The name is everything before the bracket, so "Temperature(" yields
                // "Temperature"; a space before the bracket would prevent a match.
                const QString name = f[2].left(f[2].indexOf(u'('));
                QString digits = f[1].mid(8); // "Channel 4:" gives "4:"
                digits.chop(1);
                bool ok = false;
                const int number = digits.toInt(&ok);
                if (!ok || number < 0)
                    continue;
                const TSpikeRecord* r = FindRecord(name);
                if (r && r->Enabled) {
                    listed.push_back({r, number});
                } else if (name == QLatin1String("Comp.4p") || name == QLatin1String("Comp.8p") ||
                           name == QLatin1String("Comp16p")) {
                    layout.SectorChannel = number;
                    layout.SectorMode =
                        name == QLatin1String("Comp.4p") ? 0 : (name == QLatin1String("Comp.8p") ? 1 : 2);
                }
            }
            continue;
        }
        window.push_back(THeldRow{std::move(line), {}, false});
        line = QString();
        // The first and last rows of a block are never the middle one, so they pass through
        // unfiltered.
        if (window.size() < 3)
            continue;
        if (!listed.empty()) {
            for (THeldRow& row : window)
                split(row);
            const QStringList before = window[1].Fields;
            for (const TListedChannel& c : listed)
                FilterRow(window[0].Fields, window[1].Fields, window[2].Fields, *c.Record, c.Channel, layout);
            if (window[1].Fields != before)
                window[1].Changed = true;
        }
        writeRow(window[0]);
        // The corrected middle row becomes the first, so the next row is compared with the
        // replacement and not with the spike.
        window.erase(window.begin());
    }
    // The loop also ends on a read error, which must be caught before the output replaces the
    // file.
    if (!in.errorText().isEmpty())
        throw AppError(in.errorText());
    for (THeldRow& row : window)
        writeRow(row);
    if (!ticker.Finish())
        return false;
    // The reader holds the very file that the writer is about to replace, so it is closed first.
    in.close();
    if (!out.close())
        throw AppError(out.errorText());
    return true;
}

// --- The spike box's entries -----------------------------------------------------------------

std::optional<int32_t> SpikeTimeSeconds(const QString& Text, int UnitIndex) {
    const QString t = Text.trimmed();
    if (t.isEmpty() || UnitIndex < 0 || UnitIndex > 2)
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    const qlonglong factor = UnitIndex == 0 ? 1 : (UnitIndex == 1 ? 60 : 3600);
    // Dividing the maximum avoids overflow in the product: 35791394 minutes is accepted, 35791395
    // is not. Zero is valid and switches the filter off.
    if (v > std::numeric_limits<int32_t>::max() / factor)
        return std::nullopt;
    return static_cast<int32_t>(v * factor);
}

std::optional<double> SpikeLimit(const QString& Text) {
    Extended v = 0;
    // The range is checked before narrowing, since Extended can hold values beyond double.
    if (Text.trimmed().isEmpty() || !TryStrToFloat(Text, v) || !std::isfinite(v) || !(v > 0) ||
        v > std::numeric_limits<double>::max())
        return std::nullopt;
    return static_cast<double>(v);
}
