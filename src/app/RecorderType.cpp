/*
 * Settles which model a requested change ends on and brings program-wide state to that model's
 * defaults. PlanRecorderTypeChange decides and creates the folder without touching settings;
 * ResetStateForNewModel sizes the images, writes the registry and calls
 * ResetModelDependentSettings. RunRecorderTypeSelection handles the user's choice and leaves both
 * the asking and the change to its callbacks. The defaults go into shared objects such as
 * ConversionSettings and CurrentRecorder, not into a return value.
 */
#include "app/RecorderType.h"

#include "app/AppSettings.h"
#include "app/MainWindowState.h"
#include "sequence/NmsDefinition.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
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

// The number is stored one higher than the enum value: model 0 is written as 1, so a reader must
// subtract 1.
void WriteRecorderTypeToRegistry(Registry& Reg, TLoggerType Model) {
    Reg.WriteString(QStringLiteral("Recorder"), QStringLiteral("Type"), TCurrentLogger::TypeDisplayName(Model, true));
    Reg.WriteInteger(QStringLiteral("Recorder"), QStringLiteral("Nr"), static_cast<int>(Model) + 1);
}

void ResetModelDependentSettings(TLoggerType Model) {
    const TRec& rec = LoggerTypeTable[Model];
    Form2.ComBaudRate = static_cast<int32_t>(rec.Baud);
    CurrentRecorder().RetrieveUserByteCount = rec.MemoryBytes;
    // The bounds are set although all data is chosen, so they already span 1 to the model's full
    // capacity when AllData is turned off.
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
    // Set after the drift reset, so that 1 holds whatever the reset leaves there.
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

TRecorderTypeChange PlanRecorderTypeChange(TLoggerType Requested) {
    TRecorderTypeChange change;
    // A model the edition does not allow is the first allowed one, which may be the current
    // model already.
    const auto target = EffectiveRecorderType(Requested);
    // The test of target must come first: it has a value only when CurrentLogger exists, so the
    // dereference after it never meets null.
    if (!target || *target == CurrentLogger->GetLoggerType())
        return change;
    // The new folders first, so a failure changes nothing.
    if (auto error = CreateFolderError(TypeDirFor(*target))) {
        // Model stays empty here as it does for "no change"; only Error tells the two apart.
        change.Error = *error;
        return change;
    }
    change.Model = target;
    return change;
}

QString ComBoxWizardTitleFor(TLoggerType Model) {
    return LoggerPowerCycle[Model] ? QStringLiteral("Cable Connection") : QStringLiteral("Com Box Connection");
}

void SizeImagesForModel(TLoggerType Model) {
    ResizeMemoryImages(Model);
    SizeIoBuffer(Model);
    // Written after the resize so that it lands in the image of the new size; an image of fewer
    // than two bytes has no byte 1 and is left alone.
    if (CurrentRecorder().MidImage.size() > 1)
        CurrentRecorder().MidImage[1] = 1;
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[Model].Baud);
}

// Model is taken as given, without the edition check, so pass the one PlanRecorderTypeChange
// returned.
void ResetStateForNewModel(TMainWindowState& State, Registry& Reg, TLoggerType Model) {
    State.RecentMeasurements.Clear();
    SizeImagesForModel(Model);
    WriteRecorderTypeToRegistry(Reg, Model);
    State.NumberedCopy = {};
    NmsDefinition().MultiStartMode = false;
    ResetModelDependentSettings(Model);
    State.Files.MidFileName.clear();
}

bool RunRecorderTypeSelection(int Mode, TLoggerType Current, const std::function<bool(TLoggerType&)>& Choose,
                              const std::function<void(TLoggerType)>& Change) {
    const bool fromWizard = Mode == -1;
    if (fromWizard && (CurrentRecorder().RecorderOnline || NmsDefinition().MultiStartMode))
        return true;
    TLoggerType model = Current;
    if (!Choose(model))
        return false;
    // Outside the wizard, choosing the current model again still calls Change and sets the flags
    // below.
    if (fromWizard && model == Current)
        return true;
    Change(model);
    // Change reports no result, so these flags are set whatever it did.
    RidCrcTest = true;
    RidCompareTest = true;
    DataEchoCheck = true;
    DataEchoReadBack = true;
    CurrentRecorder().NoDataToRetrieve = false;
    return true;
}
