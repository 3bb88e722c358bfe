/*
 * Stores named text values in an ini file through QSettings, with the levels of edition and
 * section as nested groups. Each call builds a Key for its one operation; the Key opens the
 * storage file, walks down the groups and matches names in any case. The path of that file is
 * shared by all Registry objects and guarded by storageMutex.
 */
#include "platform/Registry.h"

#include <QSettings>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex storageMutex;
QString storagePath;  // empty: the per-user default

QString defaultStorageFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quenby/Registry.ini");
}

// Key paths use "/" between levels; a "\" in an edition or section name is a level too.
QStringList levels(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    // SkipEmptyParts drops only parts without any character; one of blanks becomes empty by
    // trimming and goes here, so "a/ /b" gives "a" and "b".
    parts.removeAll(QString());
    return parts;
}

// Opens the settings positioned at the group of the given levels, each level matched
// case-insensitively against what the file already holds.
class Key {
public:
    explicit Key(const QStringList& path) : settings_(Registry::storageFile(), QSettings::IniFormat) {
        for (const QString& level : path) {
            QString actual = level;
            const QStringList groups = settings_.childGroups();
            for (const QString& g : groups)
                if (g.compare(level, Qt::CaseInsensitive) == 0) {
                    actual = g;
                    break;
                }
            // From here childGroups lists the groups inside this one, so the next level is matched
            // there. A level not found keeps the given spelling, and a later write creates it.
            settings_.beginGroup(actual);
        }
    }

    // The stored spelling of a value name; the name itself when there is none.
    QString actualName(const QString& name) const {
        const QStringList keys = settings_.childKeys();
        for (const QString& k : keys)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return k;
        return name;
    }

    bool has(const QString& name) const {
        const QStringList keys = settings_.childKeys();
        for (const QString& k : keys)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QString read(const QString& name, const QString& def) const {
        if (!has(name))
            return def;
        const QVariant v = settings_.value(actualName(name));
        // A hand-edited value with commas comes back as a list.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QStringLiteral(", "));
        return v.toString();
    }

    void write(const QString& name, const QString& value) {
        // Writing "size" where "Size" is stored changes that value instead of adding a second one.
        settings_.setValue(actualName(name), value);
        settings_.sync();
    }

    void remove(const QString& name) {
        // Needed for an empty name too: QSettings takes that as the whole current group and would
        // remove everything in it.
        if (!has(name))
            return;
        settings_.remove(actualName(name));
        settings_.sync();
    }

    QStringList names() const { return settings_.childKeys(); }

private:
    QSettings settings_;
};

}  // namespace

Registry::Registry(const QString& edition) : edition_(edition) {}

QString Registry::ReadString(const QString& name, const QString& def) const {
    return Key(levels(edition_)).read(name, def);
}

void Registry::WriteString(const QString& name, const QString& value) {
    Key(levels(edition_)).write(name, value);
}

bool Registry::ValueExists(const QString& name) const { return Key(levels(edition_)).has(name); }

void Registry::DeleteValue(const QString& name) { Key(levels(edition_)).remove(name); }

QStringList Registry::ValueNames() const { return Key(levels(edition_)).names(); }

QString Registry::ReadString(const QString& section, const QString& name, const QString& def) const {
    // An empty section adds no levels and so means the edition's own values, as in the calls
    // without a section.
    return Key(levels(edition_) + levels(section)).read(name, def);
}

void Registry::WriteString(const QString& section, const QString& name, const QString& value) {
    Key(levels(edition_) + levels(section)).write(name, value);
}

int Registry::ReadInteger(const QString& section, const QString& name, int def) const {
    bool ok = false;
    // Decimal only: "0x10" gives def, and so does a missing value, which arrives as empty text.
    const int v = ReadString(section, name, {}).trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

void Registry::WriteInteger(const QString& section, const QString& name, int value) {
    WriteString(section, name, QString::number(value));
}

bool Registry::ValueExists(const QString& section, const QString& name) const {
    return Key(levels(edition_) + levels(section)).has(name);
}

void Registry::DeleteValue(const QString& section, const QString& name) {
    Key(levels(edition_) + levels(section)).remove(name);
}

void Registry::setStorageFile(const QString& path) {
    std::lock_guard lock(storageMutex);
    // Takes effect with the next call, as no Key outlives its own. An empty path means the default
    // again, like reset.
    storagePath = path;
}

void Registry::reset() {
    std::lock_guard lock(storageMutex);
    storagePath.clear();
}

// Returns a copy made under the lock, so a change of path on another thread cannot touch the text
// in use.
QString Registry::storageFile() {
    std::lock_guard lock(storageMutex);
    return storagePath.isEmpty() ? defaultStorageFile() : storagePath;
}
