#include "core/GlobalVariables.h"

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

uint8_t EditionIndex = 0;
bool ProductionMode = false;
QString TypeDataDir;
QString StartBasePath;

bool VornComCable = false;
bool DataEchoCheck = true;
bool DataEchoReadBack = true;

// Connection options.
bool RidCrcTest = true;
bool RidCompareTest = true;
uint8_t AutoDataRetrieve = 2;
TViewAfterConversion ViewAfterConversion;
bool AfterDataRetrieval = false;

// Start values: temperature 3 decimals, pressure 2, salinity or conductivity 0.
TUnitSetting TempUnitSetting{0, 3};
TUnitSetting TiUnitSetting;
TUnitSetting PressUnitSetting{0, 2};
TUnitSetting LightUnitSetting;
TUnitSetting AngleUnitSetting;
TUnitSetting SalUnitSetting{0, 0};
TUnitSetting PuUnitSetting{2, 2};
int AngleDecimals = 0;

std::array<TChT, 9> ChannelTitles;

TCD_SET NmsCalcData;
TMBC_RES NmsCalcResult;
Extended NmsWeeklyUsage = 0;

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

std::optional<uint8_t> ImageByte(std::span<const uint8_t> image, int reg) {
    if (reg < 1 || static_cast<std::size_t>(reg) >= image.size())
        return std::nullopt;
    return image[static_cast<std::size_t>(reg)];
}

bool SetImageByte(std::span<uint8_t> image, int reg, uint8_t value) {
    if (reg < 1 || static_cast<std::size_t>(reg) >= image.size())
        return false;
    image[static_cast<std::size_t>(reg)] = value;
    return true;
}

std::optional<uint16_t> ImageWordLE(std::span<const uint8_t> image, int reg) {
    const auto low = ImageByte(image, reg);
    const auto high = reg < INT32_MAX ? ImageByte(image, reg + 1) : std::nullopt;
    if (!low || !high)
        return std::nullopt;
    return static_cast<uint16_t>(*low | (*high << 8));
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
