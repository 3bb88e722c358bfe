#include "app/RecorderType.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/IdDecoding.h"
#include "link/Com4.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"
#include "core/ConnectionOptions.h"
#include "core/LoggerType.h"

#include <cstdint>
#include <optional>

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
    CurrentRecorder().RetrieveUserByteCount = rec.MemoryBytes;
    ConversionSettings().ConvertRange.AllData = true;
    ConversionSettings().ConvertRange.FromMeasurement = 1;
    ConversionSettings().ConvertRange.ToMeasurement = rec.MemoryMeasurements;

    ConversionSettings().CalibSource = 0;
    CurrentRecorder().RbdLoaded = false;
    if (CurrentLogger) {
        CurrentLogger->NoRecorder = true;
        CurrentLogger->SetSequenceNumber(0);
        CurrentLogger->TemplateTVariant = false;
    }
    ConversionSettings().OorDvSource = 0;
    ConversionSettings().OorRidLimitsAvailable = false;
    ConversionSettings().OorRbdLimitsAvailable = false;
    CurrentRecorder().OldRidLayoutFlags.fill(false);
    FillTcdSetDefaults();
    ResetConductivityDrift();
    ConversionSettings().ConductivityDrift.FromPoint = 1;
    ResetPressureDrift();
    ResetTimeLinearAdjust();
    SetDefaultMeasurementTime();
    ConversionSettings().FixedTrefOn = false;
    DataEchoCheck = true;
    DataEchoReadBack = true;

    if (CurrentLogger)
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(Model);

    ConversionSettings().FreezeDef.UseFreeze = false;
    ConversionSettings().FreezeDef.From = 1;
    ConversionSettings().FreezeDef.To = 100;
    ConversionSettings().FreezeDef.Temp = 19.49L;
    ConversionSettings().TocrMode.LimitCorrection = true;
    ConversionSettings().TocrMode.NoCorrection = false;
    ConversionSettings().TempCorPonly = false;
    ConversionSettings().UserSalinityPressureOn = false;
    ConversionSettings().DiveShift.Enabled = false;
    ConversionSettings().DisableFutureTimestamps = true;
}
