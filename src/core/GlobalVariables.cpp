/*
 * Holds the production mode flag and the data paths, and sets them back to their start values
 * together with the settings, units and recorder data that other core headers declare.
 */
#include "core/GlobalVariables.h"
#include "core/ProductionMode.h"

#include "core/ChannelTitles.h"
#include "core/ConnectionOptions.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/RecorderBase.h"
#include "core/UnitSettings.h"
#include "core/ViewAfterConversion.h"

bool ProductionMode = false;
QString TypeDataDir;
QString StartBasePath;


namespace {

// Empty braces give a setting its type's own defaults; the others need their numbers written out,
// since clearing them would lose start values such as the 2 and 2 of PuUnitSetting.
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
    EstimateResultsBase() = TEstimateResultsBase{};

    RecorderBase() = TRecorderBase{};
}
