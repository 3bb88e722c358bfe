#pragma once
// The recent-file lists of the main window: newest first, at most 20 names, no name twice
// (compared without regard to case). The settings files keep them; the menus show them.
#include <QString>
#include <QStringList>

inline constexpr int RecentListMax = 20;

class TRecentList {
public:
    const QStringList& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }
    QString Item(int index) const { return items_.value(index); }
    void Clear() { items_.clear(); }
    // A settings file's entry, in key order: empty names, names already listed and names
    // beyond the 20th are dropped.
    void Append(const QString& name);
    // Puts the name first (moving it when listed) and drops entries beyond the 20th; an empty
    // name changes nothing.
    void MoveToFront(const QString& name);

private:
    QStringList items_;
};

// The caption of menu item n (1..20) showing name: "&n " up to 9, "1&0 " for 10, "n " above;
// "&" in the name doubled so it is shown, not taken as a mnemonic.
QString RecentMenuCaption(int n, const QString& name);
// The file name a caption shows: the text after the first blank, "&&" made single again.
QString RecentNameFromCaption(const QString& caption);
