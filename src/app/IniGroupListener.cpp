#include "app/IniGroupListener.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "platform/IniFile.h"

void TIniGroupListener::MemberChanged(TGroupMember& Member, uint8_t) {
    const QString file = TCurrentLogger::MakeIniFileName(Member.LoggerType, Member.Serial);
    const QString section = QStringLiteral("Sequence") + QString::number(Member.SequenceNr);
    const auto lock = LockIniFile(file);
    IniFile ini(file);
    if (!ini.loadErrorText().isEmpty()) {
        // Writing now would drop the keys that did not load.
        EventLog::Write(ini.loadErrorText());
        return;
    }
    ini.WriteString(section, QStringLiteral("Group"), Member.Owner ? Member.Owner->GetName() : QString());
    ini.WriteString(section, QStringLiteral("Alias"), Member.Alias);
    ini.WriteString(section, QStringLiteral("Description"), Member.Description);
    // The group stands whatever the settings file does; a failed save is logged.
    if (!ini.UpdateFile())
        EventLog::Write(QStringLiteral("Cannot write ") + file);
}

std::shared_ptr<IGroupListener> GetIniGroupListener() {
    static const std::shared_ptr<IGroupListener> listener = std::make_shared<TIniGroupListener>();
    return listener;
}
