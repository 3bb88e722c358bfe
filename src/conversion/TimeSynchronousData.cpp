/*
 * Thins a converted data file to the rows on a clock grid, in one pass from top to bottom.
 * ConvertDatToTsd copies the header, then for each row reads the clock through TClockReader, steps
 * the grid up to that time and writes the row if it is on the grid. Times are whole minutes, and
 * the position in the grid is carried from row to row, so filling the gaps relies on rows in
 * ascending time. A failure while reading returns before the output is closed, and closing is what
 * puts the new file in place.
 */
#include "conversion/TimeSynchronousData.h"

#include "conversion/ConversionSettings.h"
#include "core/DataFileTags.h"
#include "core/Formatting.h"
#include "core/VornMessage.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

namespace {

constexpr int DataFileYearPivot = 92;
const QString Terminating = QStringLiteral("Terminating DAT->TSD conversion!");

struct TRowClock {
    qint64 Minutes = 0; // since the day count's origin; seconds are not part of the grid
    int Minute = 0;
};

// Gives -1 for anything but two digits, which the range checks of the caller then reject.
int twoDigits(QStringView s) {
    if (s.size() != 2 || !s[0].isDigit() || !s[1].isDigit())
        return -1;
    return (s[0].unicode() - '0') * 10 + (s[1].unicode() - '0');
}

// Reads the clock of one data row: the date is the 8 characters after the first separator,
// "hh:mm" characters 10 to 14 after it.
class TClockReader {
public:
    TClockReader(QChar Separator, const FormatSettings& Format) : separator_(Separator), format_(Format) {
        // Set on the reader's own copy of the format, so the caller's keeps its pivot.
        format_.TwoDigitYearPivot = DataFileYearPivot;
    }

    std::optional<TRowClock> Read(const QString& Line) {
        const qsizetype sep = Line.indexOf(separator_);
        // In "7;01.02.23 10:35" the separator is at 1, the date at 2 to 9, the hour at 11 and the
        // minute at 14 and 15, so the row needs at least sep + 15 = 16 characters.
        if (sep < 0 || Line.size() < sep + 15)
            return std::nullopt;
        const QStringView date = QStringView(Line).mid(sep + 1, 8);
        const int hour = twoDigits(QStringView(Line).mid(sep + 10, 2));
        const int minute = twoDigits(QStringView(Line).mid(sep + 13, 2));
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return std::nullopt;
        // Neighbouring rows mostly share their date, so it is parsed only when its text changes.
        // The text is kept only after a successful parse, so a bad date cannot pass later as the
        // known one.
        if (date != lastDateText_) {
            TDateTime d = 0;
            if (!TryStrToDate(date.toString(), d, format_))
                return std::nullopt;
            lastDateText_ = date.toString();
            lastDay_ = static_cast<qint64>(std::floor(d));
        }
        // Day 45000 at 10:35 gives 45000 * 1440 + 635 = 64800635.
        return TRowClock{lastDay_ * 1440 + hour * 60 + minute, minute};
    }

private:
    QChar separator_;
    FormatSettings format_;
    QString lastDateText_;
    qint64 lastDay_ = 0;
};

bool onMinuteRule(int minute, int step) {
    return step == 1 || minute % step == 0;
}

void conversionError(const QString& text) {
    VornMessageBox(text + u'\r' + Terminating, QStringLiteral("Conversion Error"), MB_OK | MB_ICONERROR);
}

} // namespace

int TsdStepMinutes(int IntervalIndex) {
    switch (IntervalIndex) {
    case 0:
        return 60;
    case 1:
        return 10;
    case 2:
        return 5;
    // An index outside the list gets the one-minute grid as well.
    default:
        return 1;
    }
}

bool ConvertDatToTsd(const QString& FileName, const TProgressHook& Hook) {
    const QString dat = WithExtension(FileName, QStringLiteral(".DAT"));
    const QString tsd = WithExtension(FileName, QStringLiteral(".TSD"));
    const QFileInfo info(dat);
    if (!info.isFile()) {
        VornMessageBox(dat + QStringLiteral(" Not found") + u'\r' + Terminating,
                       QStringLiteral("File Not Found"), MB_OK | MB_ICONERROR);
        return false;
    }
    const TTsdSettings settings = PassSettings().TsdSettings;
    const TDataFileFormat format = CopyDataFileFormat();
    const int step = TsdStepMinutes(settings.IS);
    // The hour grid repeats on the same hour, the minute grids on the same minute.
    const int repeatUnit = step == 60 ? 60 : 1;
    const QChar sep = format.FieldSeparator;
    const QChar dateTimeSep = format.Joined ? QChar(u' ') : sep;

    TextReader in;
    if (!in.open(dat)) {
        conversionError(in.errorText());
        return false;
    }
    TextWriter out;
    if (!out.open(tsd, TextWriter::Mode::Atomic)) {
        conversionError(out.errorText());
        return false;
    }

    TClockReader clocks(sep, format.Settings);
    TProgressTicker ticker(Hook, info.size());
    bool inHeader = true;
    bool first = true;
    qint64 lineNr = 0;
    qint64 previousRepeatKey = 0;
    // Grid times are base + k * step, never a running sum.
    qint64 gridBase = 0;
    qint64 gridIndex = 0;
    qint64 rowsWritten = 0;
    QString line;
    while (in.readLine(line)) {
        ++lineNr;
        if (!ticker.Line(line.size()))
            return false;
        if (inHeader && IsDataFileHeaderLine(line)) {
            out.writeLine(line);
            continue;
        }
        // The first line that is not a header line ends the header for good, even a blank one; a
        // later line that looks like a header is read as data.
        inHeader = false;
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<TRowClock> clock = clocks.Read(line);
        if (!clock) {
            conversionError(dat + QStringLiteral(" line ") + QString::number(lineNr) +
                            QStringLiteral(": \"") + line.left(60) + QStringLiteral("\" is not a data row"));
            return false;
        }
        const qint64 repeatKey = clock->Minutes / repeatUnit;
        // Of several rows in the same grid minute only the first passes: 10:00:00 and 10:00:30
        // share one key, so the second is dropped.
        const bool passes = onMinuteRule(clock->Minute, step) && (first || repeatKey != previousRepeatKey);
        if (first) {
            // Off the grid, the grid starts at the last grid minute before the row.
            gridBase = passes ? clock->Minutes : clock->Minutes - ((clock->Minutes % step) + step) % step;
            // Index 1 is the next grid time due. With step 10, a first row at 10:07 gives the base
            // 10:00, is not written itself, and leaves 10:10 as the next time.
            gridIndex = 1;
            if (passes) {
                out.writeLine(line);
                ++rowsWritten;
            }
            first = false;
            previousRepeatKey = repeatKey;
            continue;
        }
        // With step 10, 10:20 due and a row at 10:40, this passes 10:20 and 10:30, each with an
        // empty row if IES is on, and stops at 10:40. With IES off only the index moves.
        while (gridBase + gridIndex * step < clock->Minutes) {
            if (settings.IES) {
                const TDateTime t = static_cast<TDateTime>(gridBase + gridIndex * step) / 1440.0;
                // The row after the gap lends its measurement number.
                QString empty = line.left(line.indexOf(sep));
                empty += sep;
                empty += FormatDateTime(format.Settings.ShortDateFormat, t, format.Settings);
                empty += dateTimeSep;
                empty += FormatDateTime(format.Settings.LongTimeFormat, t, format.Settings);
                empty += sep;
                empty += QStringLiteral("____");
                out.writeLine(empty);
                ++rowsWritten;
            }
            ++gridIndex;
        }
        if (passes) {
            out.writeLine(line);
            ++rowsWritten;
            // The row filled the grid time the loop stopped at, so the next one becomes due.
            ++gridIndex;
        }
        previousRepeatKey = repeatKey;
    }
    // The loop also ends on a read error, so this is checked before the output can replace an
    // earlier file.
    if (!in.errorText().isEmpty()) {
        conversionError(in.errorText());
        return false;
    }
    if (!ticker.Finish())
        return false;
    // Rows that all miss the grid would leave the earlier .TSD with the header alone.
    if (!first && rowsWritten == 0) {
        conversionError(QStringLiteral("No row of %1 lies on the %2-minute grid, so none is written.")
                            .arg(dat)
                            .arg(step));
        return false;
    }
    in.close();
    if (!out.close()) {
        conversionError(out.errorText());
        return false;
    }
    return true;
}
