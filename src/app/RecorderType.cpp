#include "app/RecorderType.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/IdDecoding.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/Registry.h"
#include "core/ConnectionOptions.h"

std::optional<TLoggerType> EffectiveRecorderType(TLoggerType Model) {
    if (!CurrentLogger)
        return std::nullopt;
    return CurrentLogger->IsAllowedType(Model) ? Model : CurrentLogger->GetAllowedType(0);
}

void WriteRecorderTypeToRegistry(Registry& Reg, TLoggerType Model) {
    Reg.WriteString(QStringLiteral("Recorder"), QStringLiteral("Type"), TCurrentLogger::TypeDisplayName(Model, true));
    Reg.WriteInteger(QStringLiteral("Recorder"), QStringLiteral("Nr"), static_cast<int>(Model) + 1);
}

void ResetModelDependentSettings(TLoggerType Model) {
    const TRec& rec = LoggerTypeTable[Model];
    ComBaudRate = static_cast<int32_t>(rec.Baud);
    RetrieveUserByteCount = rec.MemoryBytes;
    ConvertRange.AllData = true;
    ConvertRange.FromMeasurement = 1;
    ConvertRange.ToMeasurement = rec.MemoryMeasurements;

    CalibSource = 0;
    RbdLoaded = false;
    if (CurrentLogger) {
        CurrentLogger->NoRecorder = true;
        CurrentLogger->SetSequenceNumber(0);
        CurrentLogger->TemplateTVariant = false;
    }
    OorDvSource = 0;
    OorRidLimitsAvailable = false;
    OorRbdLimitsAvailable = false;
    OldRidLayoutFlags.fill(false);
    FillTcdSetDefaults();
    ResetConductivityDrift();
    ConductivityDrift.FromPoint = 1;
    ResetPressureDrift();
    ResetTimeLinearAdjust();
    SetDefaultMeasurementTime();
    FixedTrefOn = false;
    DataEchoCheck = true;
    DataEchoReadBack = true;

    if (CurrentLogger)
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(Model);

    FreezeDef.UseFreeze = false;
    FreezeDef.From = 1;
    FreezeDef.To = 100;
    FreezeDef.Temp = 19.49L;
    TocrMode.LimitCorrection = true;
    TocrMode.NoCorrection = false;
    TempCorPonly = false;
    UserSalinityPressureOn = false;
    DiveShift.Enabled = false;
    DisableFutureTimestamps = true;
}
