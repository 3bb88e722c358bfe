/*
 * Brings the program's shared state to its starting values in three steps: defaults and folders,
 * then the stored model and production mode, then the values that depend on the model. The steps
 * write to the window state passed in and to globals such as CurrentLogger, NmsDefinition() and
 * ConversionSettings(). FinishStartState must be given the model that is in force after
 * TakeStartModel. The logger is optional throughout, and its fields are skipped when there is
 * none.
 */
#include "app/StartState.h"

#include "app/AppSettings.h"
#include "app/DataFileReader.h"
#include "app/MainWindowState.h"
#include "app/StartUp.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "operations/UplDef.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "recorder/Recorder.h"
#include "sequence/NmsDefinition.h"

std::optional<QString> PrepareStartState(TMainWindowState& State) {
    EventLog::Write(QStringLiteral("Started ") + EditionName(EditionIndex));
    SetDefaultMultiIntervals();
    SetDefaultChannelCaptions();
    if (CurrentLogger)
        CurrentLogger->NoRecorder = true;
    State.AppIniFileName.clear();
    State.RecentMeasurements.Clear();

    State.NmsDir = State.ApplicationDir + QStringLiteral("/NMS");
    State.RbdDir = State.ApplicationDir + QStringLiteral("/RBD");
    // Stops at the first folder that fails. What was done before stays: when RBD fails, NMS
    // already exists and the recent list is already cleared.
    for (const QString& folder : {State.NmsDir, State.RbdDir})
        if (auto error = CreateFolderError(folder))
            return error;
    State.TemplateListFile = State.ApplicationDir + QStringLiteral("/Templets.INI");
    State.TypeDir = TypeDataDir = State.ApplicationDir;
    SetDataPath(State, State.ApplicationDir);
    if (CurrentLogger) {
        CurrentLogger->RecorderName.clear();
        CurrentLogger->SetSequenceNumber(0);
    }
    State.Files.SeqNr = 0;
    State.UserDataDir = State.DataPath;

    // The sequence definition starts now, with its defaults; the conversion counts from there.
    const TDateTime now = Now();
    // The whole part of a TDateTime is the day and the fraction the time: 45000.75 gives date
    // 45000 and time 0.75. Both come from one reading of the clock, so they can't fall on
    // different sides of midnight.
    NmsDefinition().NmsStartDate = NmsDefinition().NmsLastStartDate =
        static_cast<double>(static_cast<long long>(now));
    NmsDefinition().NmsStartTime = NmsDefinition().NmsLastStartTime = now - NmsDefinition().NmsStartDate;
    SetDefaultNmsSettings();
    ConversionSettings().ReconvertStart.Date = NmsDefinition().NmsStartDate;
    ConversionSettings().ReconvertStart.Time = NmsDefinition().NmsStartTime;
    SetDefaultGpsMultiIntervals();
    return std::nullopt;
}

bool TakeStartModel(Registry& Reg, const QStringList& Arguments) {
    const int nr = Reg.ReadInteger(QStringLiteral("Recorder"), QStringLiteral("Nr"), DefaultRecorderNr(EditionIndex));
    if (CurrentLogger)
        CurrentLogger->SetLoggerType(ModelFromRegistryNr(nr));
    // The default 99 differs from the switching value, so a missing entry leaves the decision to
    // the command line.
    ProductionMode = Reg.ReadInteger(QStringLiteral("Mode"), QStringLiteral("M"), 99) == ProductionModeRegistryValue ||
                     ProductionSwitchInArguments(Arguments);
    return ProductionMode;
}

void FinishStartState(TLoggerType Model) {
    CurrentRecorder().RetrieveUserByteCount = LoggerTypeTable[Model].MemoryBytes;
    CurrentRecorder().RetrieveUserDefined = false;
    // The range starts at 1, so the number of measurements is also the last one.
    ConversionSettings().ConvertRange.ToMeasurement = LoggerTypeTable[Model].MemoryMeasurements;
    ConversionSettings().ConvertRange.FromMeasurement = 1;
    SetDefaultRfSettings();
    FillTcdSetDefaults();
    if (CurrentLogger)
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(Model);
    ConversionSettings().DisableFutureTimestamps = true;
}
