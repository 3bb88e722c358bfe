/*
 * Converts between stored settings and the values the settings pages show. Reading supplies
 * defaults and limits, and the Apply functions put values back into the stored form, so a page can
 * be read, edited and applied in turn.
 */
#include "services/UpdateSettings.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "operations/RecorderSettingsFiles.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>

TUpdatePage ReadUpdatePage(const Registry& Settings) {
    TUpdatePage p;
    p.Last = Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Last"), 0);
    p.Check = Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Check"), 2);
    // The limits hold on reading as well as on writing: a stored 0 shows as 1 and a stored 400 as
    // 90.
    p.Days = std::clamp(Settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Days"), 30), 1, 90);
    return p;
}

// Both arguments are day numbers on the same count: Last 45000 and Today 45010 give 10 days.
QString UpdateLastText(int Last, int Today) {
    if (Last == 0)
        return QStringLiteral("Never checked for update");
    return QStringLiteral("Last check was ") + QString::number(Today - Last) + QStringLiteral(" days ago");
}

QString UpdateAlwaysText(const QString& ProgramFile) {
    return QStringLiteral("Every time ") + QFileInfo(ProgramFile).completeBaseName() + QStringLiteral(" is run");
}

void ApplyUpdateSettings(Registry& Settings, const TUpdatePage& Page) {
    // Any value but 0 and 1 is stored as 2, the default used on reading.
    Settings.WriteInteger(QStringLiteral("Update"), QStringLiteral("Check"), Page.Check == 0 || Page.Check == 1 ? Page.Check : 2);
    Settings.WriteInteger(QStringLiteral("Update"), QStringLiteral("Days"), std::clamp(Page.Days, 1, 90));
}

int ReadStartupPage(const Registry& Settings) {
    switch (Settings.ReadInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), 0)) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return -1;
    }
}

// The stored number is State + 1, which ReadStartupPage undoes. A grayed box (-1) writes nothing,
// so the stored value survives.
void ApplyStartupSettings(Registry& Settings, int State) {
    if (State == 0 || State == 1)
        Settings.WriteInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), State + 1);
}

// Without a current logger the page is shown, and the recorder is not asked.
bool ConversionPageVisible() { return !(CurrentLogger && CurrentLogger->IsTVariant() && CurrentRecorder().VariantIndex == 2); }

void ApplyConversionSettings(bool ZeroPressure) {
    ConversionSettings().ZeroNegativePressure = ZeroPressure;
    RecorderSettingsFiles().WriteAppSettings();
}
