#pragma once
// The recorder the program works with: its model, the models the edition allows, and the
// identity of the recorder last connected or opened from a file. Code asks it for the model
// and for capability tests rather than comparing model numbers where a test exists.
// No lock: only one thread uses it at a time (the GUI waits in a modal window meanwhile).
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <memory>

class TCurrentLogger {
public:
    // Takes the edition's allowed models. Throws AppError for an empty list or a model
    // outside the table, so the current model can always fall back to the first entry.
    explicit TCurrentLogger(RArrayOfLoggerType allowed);

    // --- Fields -------------------------------------------------------------------------
    bool ConnectedTVariant = false; // the connected recorder is the temperature-only variant
    uint32_t SerialNumber = 0;      // 16 bits used
    int SequenceNumber = 0;         // 0 when a model is chosen without a recorder
    QString RecorderName;           // IdPrefix + serial with at least four digits
    bool NoRecorder = false;        // the data come from a sequence template
    uint8_t Firmware = 1;
    bool TemplateTVariant = false; // the sequence template is for the temperature-only variant

    bool UserDirectory() const { return userDirectory_; }
    // Decimal text of Firmware.
    QString FirmwareText() const;

    // --- Model and identity -------------------------------------------------------------
    TLoggerType GetLoggerType() const { return loggerType_; }
    // The model when the edition allows it, else the first allowed model.
    void SetLoggerType(TLoggerType model);
    // The index-th allowed model; throws AppError outside 0 .. AllowedTypeCount() - 1.
    TLoggerType GetAllowedType(int index) const;
    int AllowedTypeCount() const;
    bool IsAllowedType(TLoggerType model) const;

    void SetSerialNumber(uint16_t serial);
    void SetSequenceNumber(int sequenceNumber);
    bool HasSequenceNumber() const;
    QString GetSerialText() const;
    // Below 10000 the four digits; else the character (serial div 1000) + 55 and the last
    // three digits: 10000 "A000", 12345 "C345", 65535 "x535".
    QString GetSerialCode() const;
    void UpdateRecorderName();
    // Stores a change and logs it; the same value again logs nothing.
    void SetUserDirectory(bool value);
    // TypeDataDir + "/" + RecorderName + ".INI"
    QString GetIniFileName() const;
    // ID-memory length to read: the shorter old length when the model's old-layout flag is
    // set (models 6, 19, 23, 1), else the model's RidLength.
    uint16_t GetRidLength() const;
    QString GetDisplayName() const;
    // Code of the online-measurement device, 34 for none.
    uint8_t GetDeviceCode() const;

    // --- Without an instance ------------------------------------------------------------
    // "V" for model 23 with a serial number below 108, else the model's IdPrefix.
    static QString GetIdPrefix(TLoggerType model, uint16_t serial);
    // At least four digits, zero-padded on the left.
    static QString FormatSerial4(uint16_t serial);
    // GetIdPrefix + FormatSerial4 (model 0, serial 123: "T0123").
    static QString MakeRecorderName(TLoggerType model, uint16_t serial);
    static QString MakeIniFileName(TLoggerType model, uint16_t serial);
    // The model's DisplayName; edition 3 adds "-T" for variant models (not 24, 27).
    static QString TypeDisplayName(TLoggerType model, bool withVariant);

    // --- Capability tests on the current model --------------------------------------------
    bool IsTVariant() const;
    bool UsesTiltUnits() const;
    bool UsesPressureUnits() const;
    bool HasLightSensor() const;
    bool HasInnerTemperature() const;
    bool Has3DTilt() const;
    bool IsHeartRate() const;
    bool IsRadioType() const;
    bool IsRadioOrTransmitter() const;
    bool HasFirmwareFeatureA() const;
    bool HasFirmwareFeatureB() const;
    // Model 0 whose ID memory holds 16 in register 1; false when the image lacks register 1.
    bool IsFreezeVariant() const;

private:
    TLoggerType loggerType_{};
    RArrayOfLoggerType allowed_;
    bool userDirectory_ = false;
};

// The one current recorder; empty until the edition's start-up creates it.
extern std::unique_ptr<TCurrentLogger> CurrentLogger;
// Replaces CurrentLogger by a new one with these allowed models (AppError for an empty list).
void CreateCurrentLogger(RArrayOfLoggerType allowed);
// Drops CurrentLogger. For tests.
void ResetCurrentLogger();
