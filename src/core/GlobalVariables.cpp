#include "core/GlobalVariables.h"

#include "core/ChannelTitles.h"
#include "core/ConnectionOptions.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/UnitSettings.h"
#include "core/ViewAfterConversion.h"

bool RecorderOnline = false;
uint8_t VariantIndex = 0;
const std::array<QString, 5> VariantSuffixes{
    QString(),
    QStringLiteral("-T"),
    QStringLiteral("-P"),
    QStringLiteral("Kvo CT"),
    QStringLiteral("Moorlin CT"),
};
std::array<bool, 4> OldRidLayoutFlags{};
std::array<bool, 5> EepromExtFlags{};
bool LegacyProtocol = false;

bool ProductionMode = false;
QString TypeDataDir;
QString StartBasePath;

std::vector<uint8_t> RidImage;
std::vector<uint8_t> MidImage;
std::vector<uint8_t> RidReadImage;
std::vector<uint8_t> SettingsImage;
std::vector<uint8_t> MedImage;
std::vector<uint8_t> RbdImage;
std::vector<uint8_t> MddImage;

namespace {

void setStartUnits() {
    TempUnitSetting = {0, 3};
    TiUnitSetting = {};
    PressUnitSetting = {0, 2};
    LightUnitSetting = {};
    AngleUnitSetting = {};
    SalUnitSetting = {0, 0};
    PuUnitSetting = {2, 2};
    AngleDecimals = 0;
}

} // namespace

QString VariantSuffix(int index) {
    if (index < 0 || index >= static_cast<int>(VariantSuffixes.size()))
        return {};
    return VariantSuffixes[static_cast<std::size_t>(index)];
}

std::optional<int> OldRidLayoutIndex(TLoggerType model) {
    switch (static_cast<int>(model)) {
    case 6:
        return 0;
    case 19:
        return 1;
    case 23:
        return 2;
    case 1:
        return 3;
    default:
        return std::nullopt;
    }
}

void ResizeMemoryImages(TLoggerType model) {
    const std::size_t size = LoggerImageSize(model);
    for (auto* image : {&RidImage, &MidImage, &RidReadImage, &SettingsImage, &MedImage, &RbdImage, &MddImage})
        image->resize(size, 0);
}

void ResetGlobalVariables() {
    RecorderOnline = false;
    VariantIndex = 0;
    OldRidLayoutFlags = {};
    EepromExtFlags = {};
    LegacyProtocol = false;

    EditionIndex = 0;
    ProductionMode = false;
    TypeDataDir.clear();
    StartBasePath.clear();

    VornComCable = false;
    DataEchoCheck = true;
    DataEchoReadBack = true;
    RidCrcTest = true;
    RidCompareTest = true;
    AutoDataRetrieve = 2;
    ViewAfterConversion = TViewAfterConversion{};
    AfterDataRetrieval = false;

    setStartUnits();
    ChannelTitles = {};
    NmsCalcData = {};
    NmsCalcResult = {};
    NmsWeeklyUsage = 0;

    for (auto* image : {&RidImage, &MidImage, &RidReadImage, &SettingsImage, &MedImage, &RbdImage, &MddImage})
        image->clear();
}
