/*
 * Recognises recorder data on disk by its names alone; no file is opened. HoldsRecorderData walks
 * the model folders below a directory and asks IsRecorderName about their entries until one fits,
 * and InstallRecorderDataTest passes that check to AppPaths as a callback.
 */
#include "core/RecorderFolders.h"

#include "core/CurrentLogger.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>

bool IsRecorderName(TLoggerType Model, const QString& Name) {
    // The prefix is asked for with a serial, so both ends of the serial range are tried.
    for (const QString& prefix :
         {TCurrentLogger::GetIdPrefix(Model, 0), TCurrentLogger::GetIdPrefix(Model, 65535)}) {
        if (!Name.startsWith(prefix))
            continue;
        const QStringView digits = QStringView(Name).mid(prefix.size());
        bool number = !digits.isEmpty();
        for (const QChar c : digits)
            number = number && c >= u'0' && c <= u'9';
        // At most five digits reach toUInt, so it cannot overflow; 65536 marks anything else and
        // fails the range test below.
        const uint serial = number && digits.size() <= 5 ? digits.toUInt() : 65536;
        // Building the name again from the number rejects wrong padding: "M123" parses as 123, but
        // the name made from 123 differs.
        if (serial <= 65535 && TCurrentLogger::MakeRecorderName(Model, static_cast<uint16_t>(serial)) == Name)
            return true;
    }
    return false;
}

bool HoldsRecorderData(const QString& Dir) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const auto model = static_cast<TLoggerType>(m);
        const QDir typeDir(Dir + u'/' + TCurrentLogger::TypeDisplayName(model, false));
        if (!typeDir.exists())
            continue;
        const QFileInfoList entries = typeDir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && IsRecorderName(model, entry.fileName()))
                return true;
            // completeBaseName drops just the last suffix, so "M1234.old.INI" is tested as
            // "M1234.old" and does not count.
            if (entry.isFile() && entry.suffix() == QLatin1String("INI") &&
                IsRecorderName(model, entry.completeBaseName()))
                return true;
        }
    }
    return false;
}

void InstallRecorderDataTest() {
    AppPaths::setRecorderDataTest(HoldsRecorderData);
}
