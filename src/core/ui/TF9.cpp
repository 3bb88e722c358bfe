/*
 * Adds the production log entry to a menu and shows that log in the shell window when it is
 * clicked. The file name is asked for at each click and not kept from the menu's creation.
 */
#include "core/ui/TF9.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/LoggerType.h"
#include "core/ShellWindow.h"
#include "core/VornUtils.h"
#include "platform/AppPaths.h"

#include <QAction>
#include <QMenu>

QAction* TF9::AddMenuItem(QMenu* LogFiles)
{
    if (!ProductionMode || !LogFiles)
        return nullptr;
    QAction* item = LogFiles->addAction(QStringLiteral("F9 Log File (LF9)"));
    QObject::connect(item, &QAction::triggered, [] { TF9::LF9Click(); });
    return item;
}

QString TF9::LogFileName()
{
    return EventLog::ProductionTestLogFileName();
}

void TF9::LF9Click()
{
    ShellWindow().ViewTextFile(LogFileName(), false);
}
