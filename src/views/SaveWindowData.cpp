/*
 * Copies a window of rows from a text data file into a new file and proposes the name for it.
 * SaveWindowDataFile goes through the source line by line and numbers the data lines as it goes,
 * so only one line is held at a time. The target is opened in atomic mode and is closed only after
 * all checks have passed, so each earlier return leaves it unsaved.
 */
#include "views/SaveWindowData.h"

#include "core/DataFileTags.h"
#include "platform/FileAccess.h"
#include "platform/TextFile.h"

#include <QFileInfo>

const QString SourceIsTargetText = QStringLiteral("The source file cannot be the target.");

bool ProposeWindowDataName(const QString& Source, QString& Proposed, QString& Error) {
    const QFileInfo info(Source);
    QString folder = info.absolutePath();
    QString name = info.completeBaseName();
    const QString ext = info.suffix();
    bool removed = false;
    // Old prefixes are taken off so that they do not pile up: "3$run" becomes "run" and is
    // proposed as "1$run" or the next free number. Position 0 is no prefix, since nothing stands
    // before the sign. The dash is then looked for in what is left.
    if (const auto dollar = name.indexOf(u'$'); dollar >= 1) {
        name = name.mid(dollar + 1);
        removed = true;
    }
    if (const auto dash = name.indexOf(u'-'); dash >= 1) {
        name = name.mid(dash + 1);
        removed = true;
    }
    if (!removed) {
        qsizetype digits = 0;
        // Only the digits 0 to 9 count; isDigit alone would also accept those of other scripts.
        while (digits < name.size() && name[digits].isDigit() && name[digits].unicode() < 128)
            ++digits;
        // "12abc" goes into the subfolder "12" but keeps its full name, giving "12/1$12abc". A
        // name made only of digits stays in the source's folder.
        if (digits > 0 && digits < name.size()) {
            folder += u'/' + name.left(digits);
            // The measurement's own folder: a link in its place would take the copy elsewhere.
            if (QString reason; !MakeFolder(folder, reason)) {
                Error = QStringLiteral("Cannot create the folder \"%1\"").arg(folder) + QStringLiteral(": ") + reason;
                return false;
            }
        }
    }
    for (int k = 1;; ++k) {
        QString candidate = folder + u'/' + QString::number(k) + u'$' + name;
        if (!ext.isEmpty())
            candidate += u'.' + ext;
        if (!QFileInfo::exists(candidate)) {
            Proposed = candidate;
            return true;
        }
    }
}

bool IsSameFile(const QString& Source, const QString& Target) {
    const QString a = QFileInfo(Source).canonicalFilePath();
    const QString b = QFileInfo(Target).canonicalFilePath();
    // canonicalFilePath follows links and is empty for a file that does not exist. Without the
    // first test two missing files would pass as the same one.
    return !a.isEmpty() && a == b;
}

bool SaveWindowDataFile(const QString& Source, const QString& Target, int FirstPoint, int LastPoint, TDateTime Now,
                        const FormatSettings& Settings, QString& Error) {
    // Has to come before the writer is opened, since the target would replace the very file being
    // read.
    if (IsSameFile(Source, Target)) {
        Error = SourceIsTargetText;
        return false;
    }
    if (!QFileInfo(Source).isFile()) {
        Error = QStringLiteral("Cannot read \"%1\": the file does not exist").arg(Source);
        return false;
    }
    TextReader reader;
    if (!reader.open(Source)) {
        Error = reader.errorText().isEmpty() ? QStringLiteral("Cannot read \"%1\"").arg(Source) : reader.errorText();
        return false;
    }
    TextWriter writer;
    if (!writer.open(Target, TextWriter::Mode::Atomic)) {
        Error = writer.errorText();
        return false;
    }
    bool header = true;
    int point = 0;
    int written = 0;
    QString line;
    while (point <= LastPoint && reader.readLine(line)) {
        if (header && IsDataFileHeaderLine(line)) {
            if (line.contains(DataFileTags::DateTime.Tag.toString() + u'\t'))
                writer.writeLine(DataFileTags::DateTime.opening() +
                                 FormatDateTime(u"ddddd tt", Now, Settings));
            else
                writer.writeLine(line);
            continue;
        }
        // The first line that is no header line ends the header, even an empty one; a later "#"
        // line counts as a data line.
        header = false;
        if (line.isEmpty())
            continue;
        if (point >= FirstPoint) {
            writer.writeLine(line);
            ++written;
        }
        ++point;
    }
    // readLine also ends the loop on a failure, so the error text has to tell that from the end of
    // the file.
    if (!reader.errorText().isEmpty()) {
        Error = reader.errorText();
        return false;  // the writer's temporary goes with it
    }
    // A window between or beyond the rows would leave a target with the header alone.
    if (written == 0) {
        Error = QStringLiteral("No row of \"%1\" lies in the window: nothing is saved").arg(Source);
        return false;
    }
    if (!writer.close()) {
        Error = writer.errorText();
        return false;
    }
    return true;
}
