/*
 * Keeps an ini text as an ordered list of sections, each with its raw lines, so that an edit
 * changes single lines and the others go out as they came in. parse builds that list; lookups go
 * through findSection and findLine, which stop at the first match, and the typed readers convert
 * the text ReadString returns. The typed writers turn their value into text and pass on the result
 * of WriteString. Changes stay in memory until UpdateFile serializes the list. A failed load
 * leaves its reason in loadError_, which blocks UpdateFile. No method takes the lock of
 * LockIniFile; callers sharing a file hold it themselves.
 */
#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/Extended.h"
#include "platform/FileAccess.h"
#include "platform/IntegerText.h"

#include <QFile>
#include <QFileInfo>
#include "platform/AtomicFile.h"

#include <cmath>
#include <map>
#include <memory>
#include <limits>

namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Expects text already trimmed: a blank before the ";" would hide the mark.
bool isComment(QStringView trimmed) {
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// Line breaks inside a value would split it into lines of their own on the next load.
QString oneLine(const QString& value) {
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString v = value;
    // One blank for each character, so a CR LF inside a value leaves two.
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    return v;
}

// 32 bits as the settings files keep them: hexadecimal gives the bit pattern ("$FFFFFFFF" is
// -1), decimal must lie within the range.
bool parseInteger(QStringView text, int& out) {
    const std::optional<TIntegerText> t = ParseIntegerText(text);
    if (!t || t->Magnitude > 0xFFFFFFFFull)
        return false;
    int64_t result;
    if (t->Hexadecimal) {
        result = int64_t(int32_t(uint32_t(t->Magnitude)));
    } else {
        result = int64_t(t->Magnitude);
        // The negative side reaches one further: 2147483648 passes with a minus sign and fails
        // without.
        if (result > int64_t(std::numeric_limits<int>::max()) + (t->Negative ? 1 : 0))
            return false;
    }
    if (t->Negative)
        result = -result;
    // Only signed hexadecimal can fail here: "-$80000000" is first the lowest int, and its
    // negation, 2147483648, no longer fits. The 64-bit result keeps that negation from
    // overflowing.
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        return false;
    out = int(result);
    return true;
}

}  // namespace

IniFile::IniFile() { parse({}); }

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {
    // Done before anything can fail, so that every early return below leaves a usable, empty
    // content.
    parse({});
    if (NothingAt(fileName))
        return;
    QFile file;
    QString reason;
    if (!OpenForReading(file, fileName, reason)) {
        loadError_ = QStringLiteral("Cannot read \"%1\": %2").arg(fileName, reason);
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got up to an error, so the bytes count only after this check; a
    // partly read file is not parsed.
    if (file.error() != QFileDevice::NoError) {
        loadError_ = QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString());
        return;
    }
    parse(Cp1252::toUnicode(bytes));
}

IniFile IniFile::fromText(const QString& text) {
    IniFile ini;
    ini.parse(text);
    return ini;
}

// Replaces the content and starts it with a headerless section for the lines before the first
// header. That section is there even for empty text, and EraseSection spares it, so
// sections_.back() is valid wherever it is used.
void IniFile::parse(const QString& text) {
    sections_.clear();
    endsWithNewline_ = true;
    Section leading;
    leading.headerless = true;
    sections_.push_back(std::move(leading));
    if (text.isEmpty())
        return;
    // The loop yields the same lines for "a=1" with and without a final line break; this flag
    // keeps the difference for serialize. Empty text leaves it true, so a file built from nothing
    // ends with a break.
    endsWithNewline_ = text.endsWith(u'\n') || text.endsWith(u'\r');

    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(start, end - start);
        start = end;
        if (start < n) {
            // CR LF is one break, while a lone CR or LF is one of its own: CR CR LF therefore ends
            // a line and adds a blank one.
            if (text[start] == u'\r' && start + 1 < n && text[start + 1] == u'\n')
                start += 2;
            else
                ++start;
        }

        const QStringView trimmed = QStringView(line).trimmed();
        // Only a whole "[name]" opens a section: a value line that happens to start with "["
        // must not swallow the keys after it.
        if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            Section s;
            // The header keeps its spelling for writing back, while lookups use the name: "[ Main
            // ]" is found as "Main".
            s.header = line;
            s.name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
            sections_.push_back(std::move(s));
            continue;
        }
        Line l;
        l.text = line;
        if (!trimmed.isEmpty() && !isComment(trimmed)) {
            const qsizetype eq = line.indexOf(u'=');
            // A line starting with "=" has no key, and one with only blanks before the "=" ends up
            // with an empty one. Both are kept as text that no lookup finds.
            if (eq > 0) {
                l.key = QStringView(line).left(eq).trimmed().toString();
                l.isValue = !l.key.isEmpty();
            }
        }
        sections_.back().lines.push_back(std::move(l));
    }
}

// The pointer leads into sections_, so adding or erasing a section makes it invalid. The
// headerless section is skipped: keys before the first header cannot be reached by any section
// name.
const IniFile::Section* IniFile::findSection(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const Section& s : sections_)
        if (!s.headerless && same(s.name, wanted))
            return &s;  // the first of duplicate sections wins
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// Of duplicate keys the first counts, as with sections; later copies stay in the file but are not
// read.
const IniFile::Line* IniFile::findLine(const Section& s, const QString& key) const {
    const QString wanted = key.trimmed();
    for (const Line& l : s.lines)
        if (l.isValue && same(l.key, wanted))
            return &l;
    return nullptr;
}

IniFile::Line* IniFile::findLine(Section& s, const QString& key) {
    return const_cast<Line*>(std::as_const(*this).findLine(s, key));
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = findSection(section);
    if (!s)
        return def;
    const Line* l = findLine(*s, key);
    if (!l)
        return def;
    // Cut at the first "=" and not trimmed: "Path = a=b" gives " a=b". A key with nothing after
    // the "=" gives empty text and not def.
    return l->text.mid(l->text.indexOf(u'=') + 1);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    if (!ValueExists(section, key))
        return def;
    int value;
    // A value that is there but is no whole integer in range, such as "12abc", gives def too.
    return parseInteger(ReadString(section, key, {}), value) ? value : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any number but 0 is true, so "-1" is as well; a word such as "yes" is no integer and gives
    // def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    if (!ValueExists(section, key))
        return def;
    const QString text = ReadString(section, key, {}).trimmed();
    Extended value;
    // The point is tried first, as WriteFloat writes it; the comma is the second chance for values
    // typed with a decimal comma.
    if (!TryStrToFloat(text, value, u'.') && !TryStrToFloat(text, value, u','))
        return def;
    // Out of double range or not a number: the text is no usable value.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<double>::max())
        return def;
    return double(value);
}

TDateTime IniFile::ReadDate(const QString& section, const QString& key, TDateTime def) const {
    TDateTime out;
    // There is no ValueExists check as in ReadFloat: a missing key reaches the conversion as empty
    // text, which must be refused for def to come back.
    return TryStrToDate(ReadString(section, key, {}).trimmed(), out, FormatSettings::System()) ? out : def;
}

TDateTime IniFile::ReadTime(const QString& section, const QString& key, TDateTime def) const {
    TDateTime out;
    return TryStrToTime(ReadString(section, key, {}).trimmed(), out, FormatSettings::System()) ? out : def;
}

TDateTime IniFile::ReadDateTime(const QString& section, const QString& key, TDateTime def) const {
    TDateTime out;
    return TryStrToDateTime(ReadString(section, key, {}).trimmed(), out, FormatSettings::System()) ? out
                                                                                                   : def;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    error_.clear();
    const QString k = key.trimmed();
    // A key the next load would read as a section, a comment or another key.
    if (k.isEmpty() || k.startsWith(u'[') || isComment(k) || k.contains(u'=') || k.contains(u'\r') ||
        k.contains(u'\n')) {
        error_ = QStringLiteral("Cannot store the key \"%1\" in section \"%2\": not a valid key name")
                     .arg(key, section);
        return false;
    }
    const QString v = oneLine(value);
    Section* s = findSection(section);
    if (!s) {
        Section fresh;
        fresh.name = oneLine(section.trimmed());
        fresh.header = u'[' + fresh.name + u']';
        // A blank line between the previous content and the new section, as editors do.
        const Section& last = sections_.back();
        // True only while nothing precedes the new section, so that a new file starts with its
        // header and not with a blank line.
        const bool empty = sections_.size() == 1 && last.lines.empty();
        const bool endsBlank = !last.lines.empty() && last.lines.back().text.trimmed().isEmpty();
        if (!empty && !endsBlank)
            sections_.back().lines.push_back(Line{});
        sections_.push_back(std::move(fresh));
        // Adding the section may move the others in memory, so s is taken afterwards, and last
        // must not be used from here on.
        s = &sections_.back();
    }
    // Changes the copy the readers see; later duplicates of the key stay as they are.
    if (Line* l = findLine(*s, k)) {
        // Keep the key as the file spells it.
        const QString fileKey = l->text.left(l->text.indexOf(u'=')).trimmed();
        // Blanks around the "=" go, those inside the value stay: writing "5" to "Size = 4" gives
        // "Size=5".
        l->text = fileKey + u'=' + v;
        return true;
    }
    Line l;
    l.key = k;
    l.isValue = true;
    l.text = k + u'=' + v;
    // After the last non-blank line, so the blank line before the next section stays there.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->text.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, std::move(l));
    return true;
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::WriteFloat(const QString& section, const QString& key, double value) {
    // The point is fixed, whatever the system's separator, so the file reads the same on every
    // machine.
    return WriteString(section, key, FloatToStrGeneral(Extended(value), u'.'));
}

bool IniFile::WriteDate(const QString& section, const QString& key, TDateTime value) {
    // Must be the format settings ReadDate parses with, or a stored date would not read back; the
    // same holds for the time writers below.
    return WriteString(section, key, FormatDateTime(FormatSettings::System().ShortDateFormat, value));
}

bool IniFile::WriteTime(const QString& section, const QString& key, TDateTime value) {
    return WriteString(section, key, FormatDateTime(FormatSettings::System().LongTimeFormat, value));
}

bool IniFile::WriteDateTime(const QString& section, const QString& key, TDateTime value) {
    const FormatSettings& fs = FormatSettings::System();
    return WriteString(section, key, FormatDateTime(QString(fs.ShortDateFormat + u' ' + fs.LongTimeFormat), value));
}

bool IniFile::SectionExists(const QString& section) const { return findSection(section) != nullptr; }

// Looks only in the first section of that name: a key that stands just in a later duplicate
// section does not exist for the readers.
bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    return s && findLine(*s, key);
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList keys;
    // Comparing with findLine's result drops repeated keys, so the list holds just the keys
    // ReadString can reach, each once. Each key costs a search from the top of the section.
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isValue && findLine(*s, l.key) == &l)
                keys.append(l.key);
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    // The key comes trimmed and the value as it stands: " a = 1" is listed as "a= 1".
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isValue && findLine(*s, l.key) == &l)
                values.append(l.key + u'=' + l.text.mid(l.text.indexOf(u'=') + 1));
    return values;
}

QStringList IniFile::ReadSections() const {
    QStringList names;
    // Names are compared by the first match, so a repeated section is listed once, in its first
    // spelling.
    for (const Section& s : sections_)
        if (!s.headerless && findSection(s.name) == &s)
            names.append(s.name);
    return names;
}

void IniFile::EraseSection(const QString& section) {
    // Every copy goes, or the next duplicate would surface in its place.
    const QString wanted = section.trimmed();
    // The headerless section has an empty name and would match an empty argument; besides,
    // WriteString relies on at least one section being left.
    std::erase_if(sections_, [&](const Section& s) { return !s.headerless && same(s.name, wanted); });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    const QString wanted = key.trimmed();
    // Removes every copy of the key in the section, since the next one would otherwise take over
    // as its value.
    std::erase_if(s->lines, [&](const Line& l) { return l.isValue && same(l.key, wanted); });
}

// Only the content goes: the file name and loadError_ stay, so UpdateFile still refuses after a
// failed load, here as after SetText.
void IniFile::Clear() { parse({}); }

void IniFile::SetText(const QString& text) { parse(text); }

QString IniFile::serialize() const {
    QString out;
    bool first = true;
    // The break goes before each line but the first, which leaves the end of the last line to
    // endsWithNewline_.
    auto add = [&](const QString& line) {
        if (!first)
            out += QStringLiteral("\r\n");
        out += line;
        first = false;
    };
    for (const Section& s : sections_) {
        if (!s.headerless)
            add(s.header);
        for (const Line& l : s.lines)
            add(l.text);
    }
    // Content without any line gives empty text, even though endsWithNewline_ is true then.
    if (!first && endsWithNewline_)
        out += QStringLiteral("\r\n");
    return out;
}

QString IniFile::Text() const { return serialize(); }

bool IniFile::UpdateFile() {
    error_.clear();
    if (fileName_.isEmpty()) {
        error_ = QStringLiteral("The settings have no file name");
        return false;
    }
    // Checked before the folder is made, so a refused save changes nothing on disk.
    if (!loadError_.isEmpty()) {
        // Writing now would replace a file we never read with a partial copy.
        error_ = loadError_;
        return false;
    }
    const QString dir = QFileInfo(fileName_).absolutePath();
    // The folder is taken as it is, one kept elsewhere through a link included.
    if (QString reason; !QFileInfo(dir).isDir() && !MakeFolder(dir, reason)) {
        error_ = QStringLiteral("Cannot create the folder \"%1\": %2").arg(dir, reason);
        return false;
    }
    const QByteArray bytes = Cp1252::fromUnicode(serialize());
    QString reason;
    if (!WriteFileAtomically(fileName_, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                  static_cast<std::size_t>(bytes.size())),
                             &reason)) {
        // The message adds no path of its own, so reason has to name the file.
        error_ = QStringLiteral("Cannot write ") + reason;
        return false;
    }
    return true;
}

QString IniFile::errorText() const { return error_; }

QString IniFile::FileName() const { return fileName_; }

QString IniFile::loadErrorText() const { return loadError_; }

// Waits until the file's lock is free and hands it to the caller, who holds it as long as the
// returned object lives. The mutex is not recursive: a thread that already holds a file's lock
// must not ask for it again.
std::unique_lock<std::mutex> LockIniFile(const QString& FileName) {
    static std::mutex mapLock;
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    // Relative and absolute spellings of a path meet in one id; links are not resolved, so a file
    // reached through a link has a lock of its own.
    const QString id = QFileInfo(FileName).absoluteFilePath().toCaseFolded();
    std::mutex* fileLock = nullptr;
    {
        const std::lock_guard guard(mapLock);
        auto& slot = locks[id];
        // Entries are not removed and each mutex has its own allocation, so fileLock stays valid
        // after mapLock is released.
        if (!slot)
            slot = std::make_unique<std::mutex>();
        fileLock = slot.get();
    }
    // Taken outside the block above: waiting here under mapLock would hold up callers for every
    // other file.
    return std::unique_lock(*fileLock);
}
