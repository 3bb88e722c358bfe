#pragma once
// What the update check found, as the selection window shows it: groups of files with check
// states, dependencies between files (a checked file checks and locks the files it needs, in any
// group), the group's own tri-state box and the running totals.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TSelectionFile {
    QString Name;
    QString Query; // from "?" on, or empty
    int32_t Date = 0; // packed file date-time
    int32_t Size = 0;
    std::optional<QStringList> Depends;
    bool Checked = false;
    bool Enabled = true;
    // name + " (" + size in units + "B)"
    QString Caption() const;
};

enum class TGroupState { Unchecked = 0, Checked = 1, Grayed = 2 };

struct TSelectionGroup {
    QString Title;
    std::vector<TSelectionFile> Files;
    TGroupState State = TGroupState::Unchecked; // as last shown
    bool Visible = false;                        // once it holds a file
    bool IsChecked() const { return State != TGroupState::Unchecked; }
    int CheckedCount() const;
    int64_t CheckedSize() const;
};

class TUpdateCheckTree {
public:
    void Clear();
    void AddGroup(const QString& Title);
    // Line "name?query"; without a group an untitled one is made first. Checked exactly when
    // Depends is given, so that its dependencies take effect at once.
    void AddFile(const QString& Line, int32_t Date, std::optional<QStringList> Depends, int32_t Size);

    // The user toggled a file box, or the group box.
    void ClickFile(int Group, int File);
    void ClickGroup(int Group);

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const TSelectionGroup& Group(int Index) const { return groups_.at(static_cast<std::size_t>(Index)); }
    int FileCount() const;
    int CheckedCount() const;
    int64_t CheckedSize() const;

    // Design-time text: lines separated by CR (LF dropped); " name" a file, other lines a group.
    void SetPItems(const QString& Text);
    QString PItems() const { return pItems_; }

    // Called after every change a click makes.
    std::function<void()> OnChange;

private:
    void setFileChecked(std::size_t Group, std::size_t File, bool Checked);
    void recomputeStates();
    std::vector<TSelectionGroup> groups_;
    QString pItems_;
};

// The selection window's labels and OK.
QString SelectionFilesText(const TUpdateCheckTree& Tree);
QString SelectionSizeText(const TUpdateCheckTree& Tree);
inline bool SelectionOkEnabled(const TUpdateCheckTree& Tree) { return Tree.CheckedCount() > 0; }

// The selection window's state as the update check fills and reads it.
struct TUpdateSelection {
    TUpdateCheckTree Tree;
    QStringList ChangeLog;
    void Reset() {
        Tree.Clear();
        ChangeLog.clear();
    }
    // Lines 2 to the last of the program list; true when the log then holds a line.
    bool AppendChangeLog(const QStringList& ListLines);
};

// Window widths: without and with the change log; the splitter's limit.
inline constexpr int SelectionNarrowWidth = 211;
inline constexpr int SelectionWideWidth = 561;
inline int MaxChangeLogWidth(int WindowWidth) { return WindowWidth - 200 - 11; }
