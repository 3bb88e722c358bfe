#include "core/GlobalVariables.h"

#include "core/RecorderBase.h"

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

void ResizeMemoryImages(TLoggerType model) {
    const std::size_t size = LoggerImageSize(model);
    TRecorderBase& recorder = RecorderBase();
    for (auto* image : {&recorder.RidImage, &recorder.MidImage, &recorder.RidReadImage, &recorder.SettingsImage,
                        &recorder.MedImage, &recorder.RbdImage, &recorder.MddImage})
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

    RecorderBase() = TRecorderBase{};
}
