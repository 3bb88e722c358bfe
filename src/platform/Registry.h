#pragma once
// Per-user settings of each edition: the group "<edition>" of one per-user ini file,
// standing in for the key "Software\Quenby\<edition>". A section is a subkey, i.e. a
// subgroup. Values are text; names of values and sections are found whatever their case.
#include <QString>
#include <QStringList>

class Registry {
public:
    explicit Registry(const QString& edition);

    // Values directly under the edition's key.
    QString ReadString(const QString& name, const QString& def = {}) const;
    void WriteString(const QString& name, const QString& value);
    bool ValueExists(const QString& name) const;
    void DeleteValue(const QString& name);
    QStringList ValueNames() const;

    // Values of a section (a subkey of the edition's key).
    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    void WriteString(const QString& section, const QString& name, const QString& value);
    // Integers as decimal text; the default when missing or not an integer.
    int ReadInteger(const QString& section, const QString& name, int def) const;
    void WriteInteger(const QString& section, const QString& name, int value);
    bool ValueExists(const QString& section, const QString& name) const;
    void DeleteValue(const QString& section, const QString& name);

    QString Edition() const { return edition_; }

    // Tests point the store at a temporary file; reset() returns to the per-user file.
    static void setStorageFile(const QString& path);
    static void reset();
    static QString storageFile();

private:
    QString edition_;
};
