/*
 * Keeps a bounded list of file names without duplicates and converts between a name and its menu
 * caption.
 */
#include "app/RecentLists.h"

void TRecentList::Append(const QString& name) {
    if (name.isEmpty() || items_.size() >= RecentListMax || items_.contains(name, Qt::CaseInsensitive))
        return;
    items_.append(name);
}

void TRecentList::MoveToFront(const QString& name) {
    if (name.isEmpty())
        return;
    // Walks backwards so that a removal does not shift entries still to be looked at.
    for (qsizetype i = items_.size() - 1; i >= 0; --i)
        if (items_[i].compare(name, Qt::CaseInsensitive) == 0)
            items_.removeAt(i);
    items_.prepend(name);
    while (items_.size() > RecentListMax)
        items_.removeLast();
}

QString RecentMenuCaption(int n, const QString& name) {
    QString shown = name;
    shown.replace(u'&', QStringLiteral("&&"));
    // For example, 3 with "A&B.DAT" gives "&3 A&&B.DAT".
    if (n >= 1 && n <= 9)
        return u'&' + QString::number(n) + u' ' + shown;
    if (n == 10)
        return QStringLiteral("1&0 ") + shown;
    return QString::number(n) + u' ' + shown;
}

QString RecentNameFromCaption(const QString& caption) {
    // The number part holds no blank, so the first one ends it even when the name has blanks
    // itself.
    const qsizetype blank = caption.indexOf(u' ');
    QString name = blank < 0 ? QString() : caption.mid(blank + 1);
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return name;
}
