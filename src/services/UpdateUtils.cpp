/*
 * Holds the helpers the update code shares: number formatting with units, list parsing, name
 * checks, folder listing and packed dates. ParseFileList turns downloaded lines into TFile records
 * and ListLocalFiles does the same for a folder, with the modification time as Version, so the two
 * can be compared by name and date. Bad input yields zeros or empty results here, not exceptions,
 * and callers have to filter out records with an empty name.
 */
#include "services/UpdateUtils.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

const std::vector<tuple> SizeUnits = {{"", 1024}, {"Ki", 1024}, {"Mi", 1024}, {"Gi", 1024}, {"Ti", 1024}};
const std::vector<tuple> TimeUnits = {{"s", 60}, {"m", 60}, {"h", 24}, {"d", 365}};

namespace {

// Two decimals with "," every three digits of the whole part.
QString groupedTwoDecimals(double Value) {
    // QString::number ignores the locale and writes no thousands separators, so the point is the
    // only mark to look for.
    QString plain = QString::number(Value, 'f', 2);
    const bool negative = plain.startsWith(u'-');
    // The sign is taken off first, or "-123456.00" would count as seven characters before the
    // point and get its commas by the wrong length.
    if (negative)
        plain.remove(0, 1);
    const qsizetype point = plain.indexOf(u'.');
    QString whole = plain.left(point);
    // Going from the right keeps the positions still to come valid: "1234567" gets a comma at 4,
    // then at 1, and becomes "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + plain.mid(point);
}

bool readNumber(const QString& Text, double& Out) {
    bool ok = false;
    Out = Text.toDouble(&ok);
    return ok && std::isfinite(Out);
}

} // namespace

// Units needs at least one row, since one is read in any case. Index returns the row used, so that
// a second value can be shown in the same unit through FixedIndex.
void FormatWithUnitIndex(const std::vector<tuple>& Units, int FixedIndex, double Value, int& Index, QString& Text) {
    std::size_t row = 0;
    if (FixedIndex < 0) {
        // 1,572,864 is divided twice and gives 1.50 with "Mi". The last row has no larger unit to
        // move to, so its divisor is not used here and big values stay there. Negative values stay
        // in the first row.
        while (row + 1 < Units.size() && Value >= Units[row].Divisor) {
            Value /= Units[row].Divisor;
            ++row;
        }
    } else {
        for (; row < static_cast<std::size_t>(FixedIndex) && row < Units.size(); ++row)
            Value /= Units[row].Divisor;
        if (row >= Units.size())
            row = Units.size() - 1;
    }
    Index = static_cast<int>(row);
    Text = groupedTwoDecimals(Value) + u' ' + QString::fromLatin1(Units[row].Unit);
}

QString FormatWithUnit(const std::vector<tuple>& Units, double Value) {
    int index = 0;
    QString text;
    FormatWithUnitIndex(Units, -1, Value, index, text);
    return text;
}

QStringList SplitByChar(const QString& Text, QChar Separator) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == Separator) {
            parts << Text.mid(start, i - start);
            start = i + 1;
        }
    }
    // "a\t\tb\t" gives "a", "" and "b": the empty middle part keeps later fields in their places.
    if (start < Text.size())
        parts << Text.mid(start);
    return parts;
}

RArrayOfFile ParseFileList(const QStringList& Lines) {
    // Records are made up front, one per line, so that record i belongs to line i; a blank line
    // keeps its defaults.
    RArrayOfFile files(static_cast<std::size_t>(Lines.size()));
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QStringList parts = SplitByChar(Lines[i].trimmed(), u'\t');
        if (parts.isEmpty())
            continue;
        TFile& f = files[static_cast<std::size_t>(i)];
        f.Name = parts[0];
        if (parts.size() > 1) {
            QString v = parts[1].trimmed();
            double value = 0;
            // "3,5" fails at first and is read again as "3.5". Version is set only after success,
            // because readNumber writes to its output even when it fails.
            if (readNumber(v, value) ||
                readNumber(v.contains(u'.') ? QString(v).replace(u'.', u',') : QString(v).replace(u',', u'.'), value))
                f.Version = value;
        }
        if (parts.size() > 2) {
            bool ok = false;
            const int size = parts[2].trimmed().toInt(&ok);
            f.Size = ok ? size : 0;
        }
    }
    return files;
}

bool IsPlainFileName(const QString& Name) {
    // Length is counted in UTF-8 bytes, as file systems commonly limit a name to 255 bytes: 130
    // two-byte letters make 260 and are refused.
    if (Name.isEmpty() || Name.startsWith(u'.') || Name.contains(u'/') || Name.contains(u'\\') ||
        Name.contains(QStringLiteral("..")) || Name.toUtf8().size() > 255)
        return false;
    for (const QChar c : Name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QStringList FindFileNames(const QString& Dir, const QString& Mask) {
    QDir dir(Dir);
    // Hidden and system files count as the original search's attribute set asks.
    QStringList names = dir.entryList({Mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The System filter also lets in entries such as sockets and broken links, which isFile drops.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&dir](const QString& n) { return !QFileInfo(dir.filePath(n)).isFile(); }),
                names.end());
    return names;
}

RArrayOfFile ListLocalFiles(const QString& Dir, const QString& Mask) {
    RArrayOfFile files;
    for (const QString& name : FindFileNames(Dir, Mask)) {
        const QFileInfo info(QDir(Dir).filePath(name));
        TFile f;
        f.Name = name;
        f.Version = FromQDateTime(info.lastModified());
        // Capped before the cast, as a file over 2 GiB would not fit the 32-bit Size.
        f.Size = static_cast<int32_t>(std::min<int64_t>(FileSizeByName(info.filePath()), INT32_MAX));
        files.push_back(std::move(f));
    }
    return files;
}

int64_t FileSizeByName(const QString& FileName) {
    const QFileInfo info(FileName);
    return info.isFile() && info.isReadable() ? info.size() : 0;
}

int32_t DateTimeToFileDate(TDateTime Value) {
    const QDateTime dt = ToQDateTime(Value);
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return 0;
    // Year takes 7 bits, month 4, day 5, hour 5, minute 6 and half-seconds 5. 2024-03-15 10:20:31
    // packs to 1483690639 and reads back as 10:20:30. The shifts are unsigned because years from
    // 2044 on set the top bit, which makes the returned number negative.
    const uint32_t packed = (static_cast<uint32_t>(d.year() - 1980) << 25) | (static_cast<uint32_t>(d.month()) << 21) |
                            (static_cast<uint32_t>(d.day()) << 16) | (static_cast<uint32_t>(t.hour()) << 11) |
                            (static_cast<uint32_t>(t.minute()) << 5) | static_cast<uint32_t>(t.second() / 2);
    return static_cast<int32_t>(packed);
}

TDateTime FileDateToDateTime(int32_t FileDate) {
    const auto p = static_cast<uint32_t>(FileDate);
    const QDate d(static_cast<int>((p >> 25) & 0x7f) + 1980, static_cast<int>((p >> 21) & 0xf),
                  static_cast<int>((p >> 16) & 0x1f));
    const QTime t(static_cast<int>((p >> 11) & 0x1f), static_cast<int>((p >> 5) & 0x3f), static_cast<int>(p & 0x1f) * 2);
    // A packed 0 has month 0 and day 0 and so ends here, as does a seconds field of 30 or 31,
    // which would mean 60 or 62 seconds.
    if (!d.isValid() || !t.isValid())
        return 0;
    return FromQDateTime(QDateTime(d, t));
}
