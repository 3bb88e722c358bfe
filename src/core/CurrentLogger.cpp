/*
 * Holds the identity of the recorder the program works with and derives names, codes and
 * capabilities from its model, serial number and firmware. The model is restricted to the list
 * given at construction. Several answers also depend on shared state in RecorderBase and on global
 * variables, so they can change without a call to a setter here. The stored recorder name is
 * refreshed only on request, after the model and serial number are set.
 */
#include "core/CurrentLogger.h"

#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/ImageBytes.h"
#include "platform/AppError.h"
#include "core/RecorderBase.h"

#include <algorithm>

// Null until CreateCurrentLogger runs and again after ResetCurrentLogger.
std::unique_ptr<TCurrentLogger> CurrentLogger;

namespace {

int ordinal(TLoggerType model) {
    return static_cast<int>(model);
}

bool isModel(TLoggerType model, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), ordinal(model)) != models.end();
}

} // namespace

// Rejecting an empty list here is what lets SetLoggerType use allowed_.front() as its fallback.
// Rejecting unknown models keeps later model table lookups within range.
TCurrentLogger::TCurrentLogger(RArrayOfLoggerType allowed) : allowed_(std::move(allowed)) {
    if (allowed_.empty())
        throw AppError(QStringLiteral("The edition allows no recorder model"));
    for (TLoggerType model : allowed_) {
        if (!IsValidLoggerType(ordinal(model)))
            throw AppError(
                QStringLiteral("Unknown recorder model %1 among the allowed models").arg(ordinal(model)));
    }
}

QString TCurrentLogger::FirmwareText() const {
    return QString::number(Firmware);
}

// A model outside the allowed list is replaced by the first allowed one without an error, so a
// caller that must know the outcome has to read the type back.
void TCurrentLogger::SetLoggerType(TLoggerType model) {
    loggerType_ = IsAllowedType(model) ? model : allowed_.front();
}

TLoggerType TCurrentLogger::GetAllowedType(int index) const {
    if (index < 0 || index >= AllowedTypeCount())
        throw AppError(QStringLiteral("No allowed recorder model at index %1").arg(index));
    return allowed_[static_cast<std::size_t>(index)];
}

int TCurrentLogger::AllowedTypeCount() const {
    return static_cast<int>(allowed_.size());
}

bool TCurrentLogger::IsAllowedType(TLoggerType model) const {
    return std::find(allowed_.begin(), allowed_.end(), model) != allowed_.end();
}

// RecorderName keeps its old value until UpdateRecorderName is called.
void TCurrentLogger::SetSerialNumber(uint16_t serial) {
    SerialNumber = serial;
}

void TCurrentLogger::SetSequenceNumber(int sequenceNumber) {
    SequenceNumber = sequenceNumber;
}

bool TCurrentLogger::HasSequenceNumber() const {
    return SequenceNumber > 0;
}

// The cast keeps the low 16 bits. Four digits are a minimum width: 42 gives 0042, while 12345
// keeps its five digits.
QString TCurrentLogger::GetSerialText() const {
    return FormatSerial4(static_cast<uint16_t>(SerialNumber));
}

// Fits serials from 10000 into four characters by turning the thousands into a letter: 10000 gives
// A000, and 12345 gives 12 + 55 = 67, the letter C, hence C345. Smaller serials keep their four
// digits.
QString TCurrentLogger::GetSerialCode() const {
    const auto serial = static_cast<uint16_t>(SerialNumber);
    if (serial < 10000)
        return GetSerialText();
    // 65535 div 1000 = 65 gives 'x': codes past 'Z' are kept as they come.
    const QChar lead(static_cast<char16_t>(serial / 1000 + 55));
    return lead + QStringLiteral("%1").arg(serial % 1000, 3, 10, QLatin1Char('0'));
}

// Call this after changing the model or the serial number and before GetIniFileName, which uses
// the stored name.
void TCurrentLogger::UpdateRecorderName() {
    RecorderName = MakeRecorderName(loggerType_, static_cast<uint16_t>(SerialNumber));
}

void TCurrentLogger::SetUserDirectory(bool value) {
    // Returning early keeps repeated calls with the same value out of the event log.
    if (value == userDirectory_)
        return;
    userDirectory_ = value;
    EventLog::Write(value ? QStringLiteral("Enabled user directory definition")
                          : QStringLiteral("Disabled user directory definition"));
}

// Uses the stored RecorderName, whereas MakeIniFileName builds the name from its arguments. An
// empty TypeDataDir adds no slash, so the result is a bare file name and not a path from the root.
QString TCurrentLogger::GetIniFileName() const {
    QString dir = TypeDataDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + RecorderName + QStringLiteral(".INI");
}

// For a model with an old layout, its flag in RecorderBase takes precedence over the model table.
uint16_t TCurrentLogger::GetRidLength() const {
    if (const auto index = OldRidLayoutIndex(loggerType_);
        index && RecorderBase().OldRidLayoutFlags[static_cast<std::size_t>(*index)])
        return OldRidLengths[static_cast<std::size_t>(*index)];
    return LoggerTypeTable[loggerType_].RidLength;
}

// The suffixes are added in a fixed order: variant, -logic, -ex, then freeze.
QString TCurrentLogger::GetDisplayName() const {
    const int model = ordinal(loggerType_);
    QString name = LoggerTypeTable[loggerType_].DisplayName;
    if (IsTVariant()) {
        // Variants 3 and 4 replace the model's name entirely; the others are appended to it.
        if (RecorderBase().VariantIndex == 3 || RecorderBase().VariantIndex == 4)
            name = VariantSuffix(RecorderBase().VariantIndex);
        else
            name += VariantSuffix(RecorderBase().VariantIndex);
    }
    if (model == 13 && Firmware == 8)
        name += QStringLiteral("-logic");

    // Model 0 has two extension flags and either one is enough; models 2, 5 and 25 have one each,
    // and other models never get the -ex suffix.
    bool extended = false;
    switch (model) {
    case 5:
        extended = RecorderBase().EepromExtFlags[EepromExtModel5];
        break;
    case 2:
        extended = RecorderBase().EepromExtFlags[EepromExtModel2];
        break;
    case 25:
        extended = RecorderBase().EepromExtFlags[EepromExtModel25];
        break;
    case 0:
        extended = RecorderBase().EepromExtFlags[EepromExtModel0First] || RecorderBase().EepromExtFlags[EepromExtModel0Second];
        break;
    default:
        break;
    }
    if (extended)
        name += QStringLiteral("-ex");

    if (IsFreezeVariant())
        name += QStringLiteral(" freeze");
    return name;
}

// Maps the model to a separate numbering that does not follow the model order. Where a model has a
// T variant code, it is one below the plain code, as with 13 and 14 for model 2. Models without a
// case, such as 13 or 25, share code 34.
uint8_t TCurrentLogger::GetDeviceCode() const {
    const bool t = IsTVariant();
    switch (ordinal(loggerType_)) {
    case 0:
        return RecorderBase().LegacyProtocol ? 29 : 28;
    case 1:
        return 31;
    case 2:
        return t ? 13 : 14;
    case 4:
        return t ? 17 : 18;
    case 5:
        return t ? 3 : 4;
    case 6:
        return t ? 7 : 8;
    case 7:
        return 2;
    case 9:
        return 9;
    case 10:
        return 10;
    case 11:
        return 27;
    case 12:
        return 5;
    case 14:
        return 11;
    case 15:
        return t ? 15 : 16;
    case 16:
        return t ? 24 : 25;
    case 17:
        return 33;
    case 18:
        return 6;
    case 19:
        return 12;
    case 20:
        return 1;
    case 22:
        return 0;
    case 23:
        return 23;
    case 24:
        return t ? 21 : 22;
    case 26:
        return 20;
    case 27:
        return 26;
    case 29:
        return 19;
    case 30:
        return 30;
    case 31:
        return 32;
    default:
        return 34;
    }
}

QString TCurrentLogger::GetIdPrefix(TLoggerType model, uint16_t serial) {
    // Early serials of model 23 carry their own prefix: serial 107 is named V0107, while 108 takes
    // the prefix from the model table. Recorder and INI file names built from the model and serial
    // follow this.
    if (ordinal(model) == 23 && serial < 108)
        return QStringLiteral("V");
    return LoggerTypeTable[model].IdPrefix;
}

QString TCurrentLogger::FormatSerial4(uint16_t serial) {
    return QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

QString TCurrentLogger::MakeRecorderName(TLoggerType model, uint16_t serial) {
    return GetIdPrefix(model, serial) + FormatSerial4(serial);
}

QString TCurrentLogger::MakeIniFileName(TLoggerType model, uint16_t serial) {
    QString dir = TypeDataDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + MakeRecorderName(model, serial) + QStringLiteral(".INI");
}

QString TCurrentLogger::TypeDisplayName(TLoggerType model, bool withVariant) {
    QString name = LoggerTypeTable[model].DisplayName;
    // The suffix depends on the edition and the model's ability to be a T variant, not on the
    // connected recorder; models 24 and 27 never receive it.
    if (EditionIndex == 3 && LoggerHasTVariant[model] && withVariant && !isModel(model, {24, 27}))
        name += QStringLiteral("-T");
    return name;
}

// The model must support a T variant at all. Then one of three sources is enough: the connected
// recorder, the template while no recorder is in use or online, or firmware 17 and later on model
// 4.
bool TCurrentLogger::IsTVariant() const {
    if (!LoggerHasTVariant[loggerType_])
        return false;
    return ConnectedTVariant || (NoRecorder && !RecorderBase().RecorderOnline && TemplateTVariant) ||
           (ordinal(loggerType_) == 4 && Firmware > 16);
}

// This and the following capability tests compare against literal model numbers, so a new model
// must be added to each list that applies to it.
bool TCurrentLogger::UsesTiltUnits() const {
    return isModel(loggerType_, {32});
}
bool TCurrentLogger::UsesPressureUnits() const {
    return isModel(loggerType_, {32});
}
bool TCurrentLogger::HasLightSensor() const {
    return isModel(loggerType_, {22, 32});
}
bool TCurrentLogger::HasInnerTemperature() const {
    return isModel(loggerType_, {1, 25, 30, 31, 32});
}
bool TCurrentLogger::Has3DTilt() const {
    return isModel(loggerType_, {17, 18, 19, 20});
}
bool TCurrentLogger::IsHeartRate() const {
    return isModel(loggerType_, {23, 26, 29});
}
bool TCurrentLogger::IsRadioType() const {
    return isModel(loggerType_, {24, 26, 27});
}
bool TCurrentLogger::IsRadioOrTransmitter() const {
    return IsRadioType() || isModel(loggerType_, {33});
}

bool TCurrentLogger::HasFirmwareFeatureA() const {
    return FirmwareAtLeast(Firmware, LoggerFirmwareMinA[loggerType_]);
}

bool TCurrentLogger::HasFirmwareFeatureB() const {
    return FirmwareAtLeast(Firmware, LoggerFirmwareMinB[loggerType_]);
}

bool TCurrentLogger::IsFreezeVariant() const {
    // ImageByte returns an optional, so a missing byte compares unequal to 16 and the answer is
    // false.
    return ordinal(loggerType_) == 0 && ImageByte(RecorderBase().RidImage, 1) == std::optional<uint8_t>(16);
}

void CreateCurrentLogger(RArrayOfLoggerType allowed) {
    // The new object is built before the old one is released, so if the constructor throws, the
    // previous recorder stays in place. On success, pointers and references to the old object
    // become invalid.
    CurrentLogger = std::make_unique<TCurrentLogger>(std::move(allowed));
}

void ResetCurrentLogger() {
    CurrentLogger.reset();
}
