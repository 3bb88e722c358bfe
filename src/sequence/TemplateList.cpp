/*
 * Keeps the template list in an INI file: loading turns numbered keys into entries, and saving
 * either appends the current template or rewrites the list from a caller's copy. The entry count
 * and selected index also live in the shared sequence definition, which loading sets and a
 * successful save updates. Edits to a list object stay in memory until it is passed to the
 * rewriting save. The dialogs are reached through a replaceable pointer that falls back to an
 * object declining every request.
 */
#include "sequence/TemplateList.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"

#include <algorithm>

namespace {

const QString countSection = QStringLiteral("Count");
const QString templatesSection = QStringLiteral("Templates");

// The suffix must start with a space: key(3, " Desc") gives "3 Desc", and the clean-up in
// WriteTemplateList splits at that space to recover the 3.
QString key(int n, const char* suffix) {
    return QString::number(n) + QLatin1String(suffix);
}

// A count or index from the file: non-numeric text reads as the default 0, and so does a
// negative value.
uint16_t readCounter(const IniFile& ini, const QString& name) {
    const int v = ini.ReadInteger(countSection, name, 0);
    // Values above 65535 also become 0; a bare cast would turn 65537 into 1.
    return v < 0 || v > 65535 ? 0 : static_cast<uint16_t>(v);
}

class NoTemplateDialogs : public ITemplateDialogs {
public:
    bool SelectTemplate() override { return false; }
    bool AskTemplateDescription() override { return false; }
};

NoTemplateDialogs noDialogs;
ITemplateDialogs* dialogs = &noDialogs;

} // namespace

void TTemplateList::DeleteSelected() {
    if (Entries.size() < 2 || Selected < 0 || Selected >= static_cast<int>(Entries.size()))
        return;
    Entries.erase(Entries.begin() + Selected);
    // Entries after the erased one move down by one. With 4 entries and 2 selected, entry 1 is
    // selected next and the old entry 3 becomes entry 2.
    Selected = Selected > 0 ? Selected - 1 : 0;
}

void TTemplateList::SetSelectedDescription(const QString& Text) {
    if (Selected < 0 || Selected >= static_cast<int>(Entries.size()))
        return;
    Entries[static_cast<std::size_t>(Selected)].Desc = Text.isEmpty() ? QString::number(Selected) : Text;
}

QString TemplateListFile() {
    return AppPaths::filePath(QStringLiteral("Templets.INI"));
}

TTemplateList LoadTemplateList() {
    const IniFile ini(TemplateListFile());
    TTemplateList list;
    NmsDefinition().NmsTemplateCount = readCounter(ini, QStringLiteral("Number"));
    NmsDefinition().NmsTemplateIndex = readCounter(ini, QStringLiteral("Index"));
    for (int n = 0; n < NmsDefinition().NmsTemplateCount; ++n) {
        TTemplateEntry e;
        e.Name = ini.ReadString(templatesSection, key(n, " Name"), QString());
        e.Desc = ini.ReadString(templatesSection, key(n, " Desc"), QString());
        e.IT = ini.ReadString(templatesSection, key(n, " IT"), QString());
        e.PRT = ini.ReadString(templatesSection, key(n, " PRT"), QString());
        list.Entries.push_back(e);
    }
    // This also covers an empty list, where 0 >= 0 leaves the index at 0. Selected is then 0 with
    // no entry behind it, which is why the list's methods check the range first.
    if (NmsDefinition().NmsTemplateIndex >= NmsDefinition().NmsTemplateCount)
        NmsDefinition().NmsTemplateIndex = 0;
    list.Selected = NmsDefinition().NmsTemplateIndex;
    return list;
}

bool WriteTemplateList(bool AppendCurrent, const TTemplateList* List, QString* Error) {
    IniFile ini(TemplateListFile());
    auto writeEntry = [&ini](int n, const TTemplateEntry& e) {
        ini.WriteString(templatesSection, key(n, " Name"), e.Name);
        ini.WriteString(templatesSection, key(n, " Desc"), e.Desc);
        ini.WriteString(templatesSection, key(n, " IT"), e.IT);
        ini.WriteString(templatesSection, key(n, " PRT"), e.PRT);
    };
    // With neither AppendCurrent nor a List, only these two counters are written; with both,
    // AppendCurrent wins and the List is ignored.
    uint16_t count = NmsDefinition().NmsTemplateCount;
    uint16_t index = NmsDefinition().NmsTemplateIndex;
    if (AppendCurrent) {
        // The file, not memory, says how many entries there are: a save after a fresh start
        // must not overwrite entry 0.
        count = readCounter(ini, QStringLiteral("Number"));
        index = readCounter(ini, QStringLiteral("Index"));
        if (index >= count)
            index = 0;
        // One more entry would wrap the 16-bit count to 0.
        if (count == 65535) {
            if (Error)
                *Error = TemplateListFile() + QStringLiteral(": the template list is full");
            return false;
        }
        const TTemplateEntry e{NmsDefinition().NmsTemplateName, NmsDefinition().NmsTemplateDesc,
                               NmsDefinition().NmsTemplate.IntervalMode != 0
                                   ? QStringLiteral("Multible Intervals")
                                   : QStringLiteral("Single Interval"),
                               NmsDefinition().NmsTemplate.TypeName};
        // Numbering starts at 0, so the old count is the new entry's number: with Number 3, the
        // keys "3 Name" to "3 PRT" are written and Number becomes 4.
        writeEntry(count, e);
        ++count;
    } else if (List) {
        count = static_cast<uint16_t>(std::min<std::size_t>(List->Entries.size(), 65535));
        for (int n = 0; n < count; ++n)
            writeEntry(n, List->Entries[static_cast<std::size_t>(n)]);
        // Entries left behind by deletions go, so the file holds the list as shown.
        const QStringList keys = ini.ReadSection(templatesSection);
        for (const QString& k : keys) {
            bool ok = false;
            // The comparison is numeric, so with a count of 10, "9 Name" stays and "10 Name" goes.
            // Keys without a leading number are removed as well.
            const int n = k.section(u' ', 0, 0).toInt(&ok);
            if (!ok || n >= count)
                ini.DeleteKey(templatesSection, k);
        }
    }
    ini.WriteInteger(countSection, QStringLiteral("Index"), index);
    ini.WriteInteger(countSection, QStringLiteral("Number"), count);
    if (!ini.UpdateFile()) {
        if (Error)
            *Error = ini.errorText();
        return false;
    }
    // The shared counters change only after the file is written, so a failed save leaves them as
    // they were.
    NmsDefinition().NmsTemplateCount = count;
    NmsDefinition().NmsTemplateIndex = index;
    return true;
}

QString NewTemplateDescription(const QString& Text) {
    if (!Text.isEmpty())
        return Text;
    const IniFile ini(TemplateListFile());
    // This is the number an append would use next, provided the file's count does not change in
    // between.
    return QString::number(readCounter(ini, QStringLiteral("Number"))) + QStringLiteral(" - No description");
}

bool IsPlainTemplateName(const QString& Name) {
    if (Name.trimmed().isEmpty() || Name == QStringLiteral(".") || Name == QStringLiteral(".."))
        return false;
    // Rejecting the colon also stops drive-relative names such as "C:name", which contain no
    // slash.
    return !Name.contains(u'/') && !Name.contains(u'\\') && !Name.contains(u':');
}

void SetTemplateDialogs(ITemplateDialogs* Dialogs) {
    // Only the pointer is kept, so the object must outlive its registration; null restores the
    // declining default, so TemplateDialogs can always dereference it.
    dialogs = Dialogs ? Dialogs : &noDialogs;
}

ITemplateDialogs& TemplateDialogs() {
    return *dialogs;
}

void ResetTemplateList() {
    dialogs = &noDialogs;
}
