#pragma once
// A whole ini file held in memory: Windows-1252, CR LF, case-insensitive sections and keys.
// Lines the program does not understand (comments, blanks, malformed lines) are kept
// and written back unchanged, so an unmodified file round-trips byte for byte.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "platform/DateTime.h"

class IniFile {
public:
    IniFile();  // no file: UpdateFile() then fails
    explicit IniFile(const QString& fileName);  // loads the file when it exists
    static IniFile fromText(const QString& text);

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    // The writers refuse a key that would not read back as itself (empty, starting with "[",
    // ";" or "#", holding "=", CR or LF): false, errorText() names section and key, nothing
    // changes.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    bool WriteFloat(const QString& section, const QString& key, double value);  // 15 digits, "."

    // Dates and times as text in the fixed system format ("yyyy-mm-dd", "hh:nn:ss").
    TDateTime ReadDate(const QString& section, const QString& key, TDateTime def) const;
    TDateTime ReadTime(const QString& section, const QString& key, TDateTime def) const;
    TDateTime ReadDateTime(const QString& section, const QString& key, TDateTime def) const;
    bool WriteDate(const QString& section, const QString& key, TDateTime value);
    bool WriteTime(const QString& section, const QString& key, TDateTime value);
    bool WriteDateTime(const QString& section, const QString& key, TDateTime value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSection(const QString& section) const;        // key names in file order
    QStringList ReadSectionValues(const QString& section) const;  // "key=value" in file order
    QStringList ReadSections() const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);
    void Clear();

    // Replaces the content by the text (lines split at CR LF, LF or CR).
    void SetText(const QString& text);
    // The content as it would be written (CR LF line ends).
    QString Text() const;

    // Writes the whole file atomically; false with errorText() (path and reason) on failure,
    // the earlier file then stays as it was.
    bool UpdateFile();
    QString errorText() const;
    QString FileName() const;
    // The error of loading the file (empty when it loaded or did not exist).
    QString loadErrorText() const;

private:
    struct Line {
        QString text;      // the line as read or composed
        QString key;       // trimmed key for a value line, empty otherwise
        bool isValue = false;
    };
    struct Section {
        QString header;    // the "[name]" line as read (empty for text before the first section)
        QString name;      // trimmed name
        std::vector<Line> lines;
        bool headerless = false;
    };

    void parse(const QString& text);
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findLine(const Section& s, const QString& key) const;
    Line* findLine(Section& s, const QString& key);
    QString serialize() const;

    QString fileName_;
    std::vector<Section> sections_;
    QString error_;
    QString loadError_;
    bool endsWithNewline_ = true;
};

// The lock of one settings file (paths compared without regard to case), for files that worker
// threads and the GUI both read and write: hold it around one whole load or save.
[[nodiscard]] std::unique_lock<std::mutex> LockIniFile(const QString& FileName);
