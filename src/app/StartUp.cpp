/*
 * Sets up the edition, the working folder and the current logger, and builds the version and title
 * texts. ApplicationTitle reads EditionIndex, so it names the right edition only after RunStartUp
 * has set it.
 */
#include "app/StartUp.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/LoggerType.h"
#include "core/RecorderFolders.h"
#include "core/UnitSettings.h"
#include "core/VornUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <bit>
#include <cstdint>

bool CheckByteOrder() { return std::endian::native == std::endian::little; }

void RunStartUp(const RArrayOfLoggerType& allowed, uint8_t edition) {
    // Other editions keep the unit setting they have.
    if (edition >= 1 && edition <= 3)
        PressUnitSetting.Unit = 0;
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    TWindowsUtils::RegisterInstallDirectory(EditionName(edition));
    EditionIndex = edition;
    ApplyEditionModelOverrides(edition);
    // Before anything asks for a data path: the data folder depends on the model folders' names.
    InstallRecorderDataTest();
    CreateCurrentLogger(allowed);
}

QString VersionText() { return QStringLiteral(PANTRELL_VERSION_TEXT); }

QString ApplicationTitle() { return EditionName(EditionIndex) + ' ' + VersionText(); }

bool ProductionSwitchInArguments(const QStringList& arguments) {
    // Argument 0 is the program itself, so the size is checked before argument 1 is read. The
    // whole argument must match, in upper or lower case.
    return arguments.size() > 1 && arguments.at(1).toUpper() == QLatin1String("KIRVON");
}
