/*
 * Keeps chart looks as pairs of files: INI text in a .sct file and a description with the time
 * label in a .desc file of the same base name. The names carry type, column count and a running
 * number, which listing and numbering read back through TemplateNumber. ChartLookText and
 * ParseChartLook are the two halves of one format and have to change together. Failures come back
 * as a false result with an error text.
 */
#include "views/ChartTemplates.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {

constexpr int FormatVersion = 1;
const QString Head = QStringLiteral("Chart Template");

bool WriteText(const QString& Path, const QString& Text, QString& Error) {
    // A named local, because the span below only points into its memory.
    const QByteArray bytes = Text.toUtf8();
    return WriteFileAtomically(Path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                              static_cast<std::size_t>(bytes.size())),
                               &Error);
}

// Strict readers: the key must be there and convert.
struct Reader {
    // Only a reference: the IniFile must live as long as the reader.
    const IniFile& Ini;
    // Keeps the first error. Once it is set, text() returns empty strings and the other readers
    // leave it alone, so a caller can read many keys in a row and test once.
    QString Error;
    QString text(const QString& Section, const QString& Key) {
        if (!Error.isEmpty())
            return {};
        // A key that is there with an empty value passes; only a missing key is an error.
        if (!Ini.ValueExists(Section, Key)) {
            Error = QStringLiteral("[%1] %2 is missing").arg(Section, Key);
            return {};
        }
        return Ini.ReadString(Section, Key, QString());
    }
    long long integer(const QString& Section, const QString& Key) {
        const QString t = text(Section, Key);
        bool ok = false;
        const long long v = t.toLongLong(&ok);
        // After a missing key, t is empty and fails to convert too; the test on Error keeps the
        // message about the missing key.
        if (!ok && Error.isEmpty())
            Error = QStringLiteral("[%1] %2 is no integer: '%3'").arg(Section, Key, t);
        return v;
    }
    // Accepts exactly "0" and "1"; a word such as "true" is an error.
    bool boolean(const QString& Section, const QString& Key) {
        const QString t = text(Section, Key);
        if (t != u"0" && t != u"1" && Error.isEmpty())
            Error = QStringLiteral("[%1] %2 is no Boolean: '%3'").arg(Section, Key, t);
        return t == u"1";
    }
    double number(const QString& Section, const QString& Key) {
        const QString t = text(Section, Key);
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok && Error.isEmpty())
            Error = QStringLiteral("[%1] %2 is no number: '%3'").arg(Section, Key, t);
        return v;
    }
};

} // namespace

QString TemplateFolder(const QString& ApplicationDir) {
    return QDir(ApplicationDir).filePath(QStringLiteral("Templates/GMT"));
}

QString TemplateBaseName(int TypeIndex, int Columns, int N) {
    // The type counts from 1 in file names: type index 0 with 5 columns and number 3 gives
    // "1_5-3".
    return QStringLiteral("%1_%2-%3").arg(TypeIndex + 1).arg(Columns).arg(N);
}

// 0 means the name is no template for this type and column count, or its number does not fit an
// int. Type and columns are compared as text, so "01_5-3.sct" is refused for type index 0, while
// "1_5-03.sct" counts as number 3.
int TemplateNumber(const QString& Name, int TypeIndex, int Columns) {
    static const QRegularExpression form(QStringLiteral("^(\\d+)_(\\d+)-(\\d+)\\.sct$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(Name);
    if (!m.hasMatch() || m.captured(1) != QString::number(TypeIndex + 1) || m.captured(2) != QString::number(Columns))
        return 0;
    bool ok = false;
    const int n = m.captured(3).toInt(&ok);
    return ok ? n : 0;
}

QStringList ListTemplates(const QString& Folder, int TypeIndex, int Columns) {
    // Sorts by number, so 10 comes after 9, and keeps both files when "1_5-3.sct" and "1_5-03.sct"
    // share a number.
    std::multimap<int, QString> byNumber;
    for (const QString& name : QDir(Folder).entryList(QDir::Files))
        if (const int n = TemplateNumber(name, TypeIndex, Columns); n > 0)
            byNumber.emplace(n, name);
    QStringList out;
    for (const auto& [n, name] : byNumber)
        out << name;
    return out;
}

// Gives the lowest gap: with 1, 2 and 4 taken the result is 3, and an empty folder gives 1. Only
// .sct files take a number; a lone .desc does not.
int FirstFreeTemplate(const QString& Folder, int TypeIndex, int Columns) {
    const QStringList taken = ListTemplates(Folder, TypeIndex, Columns);
    std::vector<int> numbers;
    for (const QString& name : taken)
        numbers.push_back(TemplateNumber(name, TypeIndex, Columns));
    int n = 1;
    while (std::find(numbers.begin(), numbers.end(), n) != numbers.end())
        ++n;
    return n;
}

bool ReadTemplateDesc(const QString& Path, QString& Description, QString& TimeLabel, QString& Error) {
    Description.clear();
    TimeLabel.clear();
    QFile f;
    // A template without a description is no error; both texts simply stay empty.
    if (NothingAt(Path))
        return true;
    if (QString reason; !OpenForReading(f, Path, reason)) {
        Error = Path + QStringLiteral(": ") + reason;
        return false;
    }
    // "\r\n" has to come first in the pattern. If a lone "\r" matched before it, a Windows line
    // end would count as two and the time label would be read from an empty line.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty())
        Description = lines[0];
    if (lines.size() > 1)
        TimeLabel = lines[1];
    return true;
}

QString ChartLookText(const TChartLook& Look) {
    IniFile ini;
    ini.WriteInteger(Head, QStringLiteral("Version"), FormatVersion);
    ini.WriteBool(Head, QStringLiteral("TitleVisible"), Look.TitleVisible);
    ini.WriteBool(Head, QStringLiteral("BottomGrid"), Look.BottomGrid);
    // The two counts tell the parser how many numbered sections to ask for.
    ini.WriteInteger(Head, QStringLiteral("Axes"), static_cast<int>(Look.Axes.size()));
    ini.WriteInteger(Head, QStringLiteral("Series"), static_cast<int>(Look.Series.size()));
    for (std::size_t i = 0; i < Look.Axes.size(); ++i) {
        const TChartLookAxis& a = Look.Axes[i];
        const QString s = QStringLiteral("Axis%1").arg(i);
        ini.WriteString(s, QStringLiteral("Title"), a.Title);
        ini.WriteString(s, QStringLiteral("Color"), QString::number(a.Color));
        ini.WriteBool(s, QStringLiteral("Inverted"), a.Inverted);
        ini.WriteBool(s, QStringLiteral("Grid"), a.Grid);
        ini.WriteBool(s, QStringLiteral("Automatic"), a.Automatic);
        ini.WriteFloat(s, QStringLiteral("Min"), a.Min);
        ini.WriteFloat(s, QStringLiteral("Max"), a.Max);
    }
    for (std::size_t i = 0; i < Look.Series.size(); ++i) {
        const TChartLookSeries& x = Look.Series[i];
        const QString s = QStringLiteral("Series%1").arg(i);
        ini.WriteString(s, QStringLiteral("Title"), x.Title);
        ini.WriteString(s, QStringLiteral("Color"), QString::number(x.Color));
        ini.WriteBool(s, QStringLiteral("Active"), x.Active);
        ini.WriteInteger(s, QStringLiteral("PenWidth"), x.PenWidth);
        ini.WriteInteger(s, QStringLiteral("Axis"), x.Axis);
    }
    // The last section: a file cut short lacks it.
    ini.WriteInteger(QStringLiteral("End"), QStringLiteral("Sections"),
                     static_cast<int>(2 + Look.Axes.size() + Look.Series.size()));
    return ini.Text();
}

bool ParseChartLook(const QString& Text, TChartLook& Look, QString& Error) {
    const IniFile ini = IniFile::fromText(Text);
    Reader r{ini, {}};
    // Filled in place of Look, so a template that fails halfway leaves the caller's look
    // unchanged.
    TChartLook look;
    const long long version = r.integer(Head, QStringLiteral("Version"));
    // Sets the error before the other keys are read, so a file of another version is reported as
    // that and not by some key it lacks.
    if (r.Error.isEmpty() && version != FormatVersion)
        r.Error = QStringLiteral("unknown template version %1").arg(version);
    look.TitleVisible = r.boolean(Head, QStringLiteral("TitleVisible"));
    look.BottomGrid = r.boolean(Head, QStringLiteral("BottomGrid"));
    const long long axes = r.integer(Head, QStringLiteral("Axes"));
    const long long series = r.integer(Head, QStringLiteral("Series"));
    // Must come before the loops, which take these counts as their limits. 0 and 1000 pass, -1 and
    // 1001 do not.
    if (r.Error.isEmpty() && (axes < 0 || axes > 1000 || series < 0 || series > 1000))
        r.Error = QStringLiteral("implausible axis or series count");
    // Stops after the first axis with an error. That axis is still added, but the local look is
    // then thrown away.
    for (long long i = 0; r.Error.isEmpty() && i < axes; ++i) {
        const QString s = QStringLiteral("Axis%1").arg(i);
        TChartLookAxis a;
        a.Title = r.text(s, QStringLiteral("Title"));
        a.Color = static_cast<TColor>(r.integer(s, QStringLiteral("Color")));
        a.Inverted = r.boolean(s, QStringLiteral("Inverted"));
        a.Grid = r.boolean(s, QStringLiteral("Grid"));
        a.Automatic = r.boolean(s, QStringLiteral("Automatic"));
        a.Min = r.number(s, QStringLiteral("Min"));
        a.Max = r.number(s, QStringLiteral("Max"));
        look.Axes.push_back(a);
    }
    for (long long i = 0; r.Error.isEmpty() && i < series; ++i) {
        const QString s = QStringLiteral("Series%1").arg(i);
        TChartLookSeries x;
        x.Title = r.text(s, QStringLiteral("Title"));
        x.Color = static_cast<TColor>(r.integer(s, QStringLiteral("Color")));
        x.Active = r.boolean(s, QStringLiteral("Active"));
        x.PenWidth = static_cast<int>(r.integer(s, QStringLiteral("PenWidth")));
        x.Axis = static_cast<int>(r.integer(s, QStringLiteral("Axis")));
        look.Series.push_back(x);
    }
    const long long sections = r.integer(QStringLiteral("End"), QStringLiteral("Sections"));
    // The 2 stands for the head section and "End" itself: 2 axes and 3 series need the value 7.
    if (r.Error.isEmpty() && sections != 2 + axes + series)
        r.Error = QStringLiteral("the template is incomplete");
    if (!r.Error.isEmpty()) {
        Error = r.Error;
        return false;
    }
    Look = std::move(look);
    return true;
}

bool ReadChartLook(const QString& Path, TChartLook& Look, QString& Error) {
    QFile f;
    if (QString reason; !OpenForReading(f, Path, reason)) {
        Error = Path + QStringLiteral(": ") + reason;
        return false;
    }
    // ParseChartLook knows no file name, so the path is put in front of its message here.
    QString reason;
    if (!ParseChartLook(QString::fromUtf8(f.readAll()), Look, reason)) {
        Error = Path + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

// Writes the description before the look. ListTemplates goes by the .sct file, so a new template
// shows up in the list only after its description is in place.
bool SaveTemplatePair(const QString& Folder, const QString& Base, const TChartLook& Look,
                      const QString& Description, const QString& TimeLabel, QString& Error) {
    const QString desc = QDir(Folder).filePath(Base + QStringLiteral(".desc"));
    const QString sct = QDir(Folder).filePath(Base + QStringLiteral(".sct"));
    QString reason;
    // ReadTemplateDesc takes the first line as description and the second as time label, so
    // Description must hold no line break, or its second line would be read as the label.
    if (!WriteText(desc, Description + QStringLiteral("\r\n") + TimeLabel + QStringLiteral("\r\n"), reason)) {
        // The path is added only when the reason does not name it already.
        Error = reason.contains(desc) ? reason : desc + QStringLiteral(": ") + reason;
        return false;
    }
    if (!WriteText(sct, ChartLookText(Look), reason)) {
        // Takes back the description just written, so that a failed save under a new number does
        // not leave a .desc without its .sct.
        QFile::remove(desc);
        Error = reason.contains(sct) ? reason : sct + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}
