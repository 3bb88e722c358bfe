/*
 * Keeps the tree of offered updates with its check marks and turns the totals into label text.
 * AddFile and the two click methods pass a mark through setFileChecked, which carries it to the
 * files depended on, and then call recomputeStates, which derives each group box from its files.
 * Counts and sizes are summed anew at each call, so there is no stored total to keep in step. Only
 * clicks call OnChange; filling or clearing the tree does not.
 */
#include "services/UpdateSelection.h"

#include "services/UpdateUtils.h"

// The unit text has no "B" of its own, so it is added here: Size 1536 gives "name (1.50 KiB)", and
// Size 0 gives "name (0.00 B)".
QString TSelectionFile::Caption() const {
    return Name + QStringLiteral(" (") + FormatWithUnit(SizeUnits, Size) + QStringLiteral("B)");
}

int TSelectionGroup::CheckedCount() const {
    int n = 0;
    for (const TSelectionFile& f : Files)
        n += f.Checked;
    return n;
}

// The sum is 64-bit because two files of 1,500,000,000 bytes already exceed what an int32_t holds.
int64_t TSelectionGroup::CheckedSize() const {
    int64_t n = 0;
    for (const TSelectionFile& f : Files)
        if (f.Checked)
            n += f.Size;
    return n;
}

void TUpdateCheckTree::Clear() { groups_.clear(); }

void TUpdateCheckTree::AddGroup(const QString& Title) {
    TSelectionGroup g;
    g.Title = Title.trimmed();
    groups_.push_back(std::move(g));
}

void TUpdateCheckTree::AddFile(const QString& Line, int32_t Date, std::optional<QStringList> Depends, int32_t Size) {
    if (groups_.empty())
        AddGroup(QString());
    const QString line = Line.trimmed();
    // Splits at the first "?", which stays with the query: "a.zip?x=1" gives Name "a.zip" and
    // Query "?x=1". Dependencies are matched against Name alone.
    const qsizetype q = line.indexOf(u'?');
    TSelectionFile f;
    f.Name = q < 0 ? line : line.left(q);
    f.Query = q < 0 ? QString() : line.mid(q);
    f.Date = Date;
    f.Size = Size;
    const bool check = Depends.has_value();
    f.Depends = std::move(Depends);
    TSelectionGroup& g = groups_.back();
    g.Files.push_back(std::move(f));
    g.Visible = true;
    // This reaches only files already in the tree, so a dependency has to be added before the file
    // that needs it to be checked and locked by it.
    if (check)
        setFileChecked(groups_.size() - 1, g.Files.size() - 1, true);
    recomputeStates();
}

// Works on the direct dependencies only, by exact name and in all groups; the dependencies of
// those files are not followed. Both indexes must be valid, and the caller has to run
// recomputeStates afterwards, since group states are not touched here.
void TUpdateCheckTree::setFileChecked(std::size_t Group, std::size_t File, bool Checked) {
    TSelectionFile& f = groups_[Group].Files[File];
    f.Checked = Checked;
    if (!f.Depends)
        return;
    const QStringList depends = *f.Depends;
    for (const QString& name : depends)
        for (TSelectionGroup& g : groups_)
            for (TSelectionFile& other : g.Files)
                if (other.Name == name) {
                    if (Checked) {
                        other.Checked = true;
                        other.Enabled = false;
                    } else {
                        other.Enabled = true; // left checked
                    }
                }
}

void TUpdateCheckTree::recomputeStates() {
    for (TSelectionGroup& g : groups_) {
        const int checked = g.CheckedCount();
        // Zero is tested first, so a group without files is Unchecked and not Checked, although 0
        // also equals its size.
        g.State = checked == 0                                    ? TGroupState::Unchecked
                  : checked == static_cast<int>(g.Files.size()) ? TGroupState::Checked
                                                                  : TGroupState::Grayed;
    }
}

void TUpdateCheckTree::ClickFile(int Group, int File) {
    // A negative index becomes a huge unsigned value, so the single comparison with the size
    // refuses it too.
    const auto g = static_cast<std::size_t>(Group);
    const auto f = static_cast<std::size_t>(File);
    if (g >= groups_.size() || f >= groups_[g].Files.size() || !groups_[g].Files[f].Enabled)
        return;
    setFileChecked(g, f, !groups_[g].Files[f].Checked);
    recomputeStates();
    if (OnChange)
        OnChange();
}

void TUpdateCheckTree::ClickGroup(int Group) {
    const auto g = static_cast<std::size_t>(Group);
    if (g >= groups_.size())
        return;
    TSelectionGroup& group = groups_[g];
    // A two-state box: checked goes to unchecked, unchecked and grayed go to checked.
    const TGroupState shown = group.State == TGroupState::Checked ? TGroupState::Unchecked : TGroupState::Checked;
    // With 2 of 3 files checked the group is grayed, and a click checks every file that is not
    // locked. Enabled is read afresh at each step, because setFileChecked may lock or unlock files
    // the loop has yet to reach.
    if (shown != group.State)
        for (std::size_t f = 0; f < group.Files.size(); ++f)
            if (group.Files[f].Enabled)
                setFileChecked(g, f, shown == TGroupState::Checked);
    // The state is derived from the files and not taken from the click, as locked files keep their
    // mark and can leave the group grayed.
    recomputeStates();
    if (OnChange)
        OnChange();
}

int TUpdateCheckTree::FileCount() const {
    int n = 0;
    for (const TSelectionGroup& g : groups_)
        n += static_cast<int>(g.Files.size());
    return n;
}

int TUpdateCheckTree::CheckedCount() const {
    int n = 0;
    for (const TSelectionGroup& g : groups_)
        n += g.CheckedCount();
    return n;
}

int64_t TUpdateCheckTree::CheckedSize() const {
    int64_t n = 0;
    for (const TSelectionGroup& g : groups_)
        n += g.CheckedSize();
    return n;
}

void TUpdateCheckTree::SetPItems(const QString& Text) {
    Clear();
    pItems_ = Text;
    QString plain = Text;
    // With LF gone, "Group\r\n file\r\n" splits into "Group", " file" and an empty last line,
    // which is skipped. PItems still returns the text with its LFs.
    plain.remove(u'\n');
    for (const QString& line : plain.split(u'\r')) {
        if (line.startsWith(u' '))
            AddFile(line.mid(1), 0, std::nullopt, 0);
        else if (!line.isEmpty())
            AddGroup(line);
    }
}

QString SelectionFilesText(const TUpdateCheckTree& Tree) {
    return QStringLiteral("Files Selected: ") + QString::number(Tree.CheckedCount());
}

QString SelectionSizeText(const TUpdateCheckTree& Tree) {
    return QStringLiteral("Total Size: ") + FormatWithUnit(SizeUnits, static_cast<double>(Tree.CheckedSize())) +
           QStringLiteral("B");
}

// Index 0 holds the package size and is left out. Lines are added to those already there, so the
// result can be true even when this list brought none.
bool TUpdateSelection::AppendChangeLog(const QStringList& ListLines) {
    for (qsizetype i = 1; i < ListLines.size(); ++i)
        ChangeLog << ListLines[i];
    return !ChangeLog.isEmpty();
}
