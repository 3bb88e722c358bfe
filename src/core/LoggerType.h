#pragma once
// The recorder models and everything about them that is known in advance: one descriptor row
// and one entry of every side table per model, indexed by the model number.
//
// Every table is read as `Table[model]`; the index is checked, so a model number that came from a
// file or a device and was not validated raises AppError instead of reading past the table.
// The tables are program-wide. Only the edition start-up (ApplyEditionModelOverrides) and the
// connect sequence (UpdateLoggerNoSyncStart) change them; ResetLoggerTypeTables restores the
// built-in values (tests).
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum TLoggerType : int32_t {
    MoorlinMiniNr = 0,
    MoorlinGTnr = 1,
    KvoBrivoNr = 2,
    KvoBrivoRNr = 3,
    KvoTarvoNr = 4,
    KvoPelorNr = 5,
    KvoCTDNr = 6,
    KvoGPSNr = 7,
    Moorlin3DNr = 8,
    KvoLogicNr = 9,
    KvoLogicCTDNr = 10,
    KvoPRNr = 11,
    KvoCompassNr = 12,
    KvoSonicNr = 13,
    KvoLogicPRNr = 14,
    KvoBrivoFNr = 15,
    KvoVeskNr = 16,
    KvoTiltNr = 17,
    KvoCompTiltNr = 18,
    KvoMagneticNr = 19,
    KvoOrsoltNr = 20,
    KvoYelkaNr = 21,
    KvoBirdNr = 22,
    KvoHeartNr = 23,
    KvoTarvoRFNr = 24,
    MoorlinCTDnr = 25,
    KvoHeartRFnr = 26,
    KvoVeskRFnr = 27,
    ltHoarim = 28,
    KvoBrivoHRTnr = 29,
    MoorlinESnr = 30,
    MoorlinTDNr = 31,
    PTFumaroNr = 32,
    VriskTxNr = 33,
    VriskRxNr = 34,
    MoorlinLCnr = 35,
};

inline constexpr int LoggerTypeCount = 36;

// The models an edition allows.
using RArrayOfLoggerType = std::vector<TLoggerType>;

// True for the model numbers 0..35.
constexpr bool IsValidLoggerType(long long value) {
    return value >= 0 && value < LoggerTypeCount;
}
// The model with that number; AppError for a number outside 0..35.
TLoggerType ToLoggerType(long long value);

// The model descriptor.
struct TRec {
    QString DisplayName;
    QString IdPrefix;
    uint8_t Channels;
    uint32_t Baud;           // 0 = none
    uint16_t RidLength;      // ID-memory registers; images hold RidLength + 1 (index 0 unused)
    uint16_t SettingsLength; // settings block written by a start
    uint16_t RamLength;      // RAM image read with command 5
    int32_t MemoryBytes;     // older memory map
    uint16_t TCalReg;
    uint16_t PCalReg;
    uint16_t TiCalReg;
    uint16_t FirstBankSize; // older memory map
    uint8_t CrcPos;         // low byte of the ID-memory CRC; the high byte follows
    uint8_t StartReg;
    uint8_t StartValue;
    uint8_t Reg49Value;
    uint8_t Reg50Value;
    uint8_t FlagReg;
    int32_t MemoryMeasurements; // older memory map
    uint8_t AmbientPressureReg;
    uint8_t ConfirmCmd;
    uint8_t WriteCmd;
    uint8_t NmsMeasDD; // seconds
    float StandbyDrainA;
    float StandbyDrainB;
    float DrainPerMeasurement;
    float DrainSpare;
    int32_t BatteryCapacity;
    uint16_t TRangeReg;
    uint16_t PRangeReg;
    uint16_t RangeCodeReg;
};

template <typename T> using ModelValues = std::array<T, LoggerTypeCount>;

// Eight estimate parameters (the estimate divides the first three by 1000) and three memory figures.
using TEstimateParams = std::array<float, 8>;
using TEstimateMemory = std::array<float, 3>;

namespace LoggerTypeDetail {
[[noreturn]] void throwUnknownModel(long long index);
}

// Read-only, index-checked view of one per-model table.
template <typename T> class ModelTable {
public:
    using Source = const ModelValues<T>& (*)();
    constexpr explicit ModelTable(Source source) : source_(source) {}

    const T& operator[](long long model) const {
        if (!IsValidLoggerType(model))
            LoggerTypeDetail::throwUnknownModel(model);
        return source_()[static_cast<std::size_t>(model)];
    }
    static constexpr int size() { return LoggerTypeCount; }
    const ModelValues<T>& values() const { return source_(); }
    auto begin() const { return source_().begin(); }
    auto end() const { return source_().end(); }

private:
    Source source_;
};

namespace LoggerTypeDetail {
const ModelValues<TRec>& typeTable();
const ModelValues<QString>& tVariantNames();
const ModelValues<QString>& shortNames();
const ModelValues<QString>& manualNames();
const ModelValues<QString>& manualNamesT();
const ModelValues<QString>& sensorNames();
const ModelValues<QString>& columnCaptions();
const ModelValues<bool>& hasTVariant();
const ModelValues<bool>& boxFamily();
const ModelValues<bool>& moorlinLayout();
const ModelValues<bool>& powerCycle();
const ModelValues<bool>& ackedIdRead();
const ModelValues<bool>& separateChannelCounts();
const ModelValues<bool>& powerDownPosition();
const ModelValues<bool>& channelPerInterval();
const ModelValues<bool>& hasPressure();
const ModelValues<bool>& onlineClearRam();
const ModelValues<bool>& hasOnline();
const ModelValues<bool>& noSyncStart();
const ModelValues<bool>& hasAltBaud();
const ModelValues<uint8_t>& epIdCodesA();
const ModelValues<uint8_t>& epIdCodesB();
const ModelValues<uint8_t>& maxKnownFirmware();
const ModelValues<uint8_t>& firmwareMinA();
const ModelValues<uint8_t>& firmwareMinB();
const ModelValues<uint8_t>& wordIntervalMinFirmware();
const ModelValues<uint8_t>& crc16MinFirmware();
const ModelValues<uint8_t>& bank64KMinFirmware();
const ModelValues<uint8_t>& calRangeMinFirmware();
const ModelValues<uint8_t>& intervalOptionMinFirmware();
const ModelValues<uint16_t>& altBaud();
const ModelValues<uint16_t>& rawValuesPerLine();
const ModelValues<uint8_t>& pressureRangeCount();
const ModelValues<float>& bytesPerMeasurement();
const ModelValues<int32_t>& memoryBytes64K();
const ModelValues<int32_t>& measurements64K();
const ModelValues<int32_t>& firstBankSize64K();
const ModelValues<TEstimateParams>& estimateParams();
const ModelValues<TEstimateMemory>& estimateMemory();
} // namespace LoggerTypeDetail

// The descriptor table.
inline constexpr ModelTable<TRec> LoggerTypeTable{&LoggerTypeDetail::typeTable};

// Texts; an empty text means none.
inline constexpr ModelTable<QString> LoggerTVariantNames{&LoggerTypeDetail::tVariantNames};
inline constexpr ModelTable<QString> LoggerShortNames{&LoggerTypeDetail::shortNames};
inline constexpr ModelTable<QString> LoggerManualNames{&LoggerTypeDetail::manualNames};
inline constexpr ModelTable<QString> LoggerManualNamesT{&LoggerTypeDetail::manualNamesT};
inline constexpr ModelTable<QString> LoggerSensorNames{&LoggerTypeDetail::sensorNames};
inline constexpr ModelTable<QString> LoggerColumnCaptions{&LoggerTypeDetail::columnCaptions};

// Feature flags.
inline constexpr ModelTable<bool> LoggerHasTVariant{&LoggerTypeDetail::hasTVariant};
inline constexpr ModelTable<bool> LoggerBoxFamily{&LoggerTypeDetail::boxFamily};
inline constexpr ModelTable<bool> LoggerMoorlinLayout{&LoggerTypeDetail::moorlinLayout};
inline constexpr ModelTable<bool> LoggerPowerCycle{&LoggerTypeDetail::powerCycle};
inline constexpr ModelTable<bool> LoggerAckedIdRead{&LoggerTypeDetail::ackedIdRead};
inline constexpr ModelTable<bool> LoggerSeparateChannelCounts{&LoggerTypeDetail::separateChannelCounts};
inline constexpr ModelTable<bool> LoggerPowerDownPosition{&LoggerTypeDetail::powerDownPosition};
inline constexpr ModelTable<bool> LoggerChannelPerInterval{&LoggerTypeDetail::channelPerInterval};
inline constexpr ModelTable<bool> LoggerHasPressure{&LoggerTypeDetail::hasPressure};
inline constexpr ModelTable<bool> LoggerOnlineClearRam{&LoggerTypeDetail::onlineClearRam};
inline constexpr ModelTable<bool> LoggerHasOnline{&LoggerTypeDetail::hasOnline};
inline constexpr ModelTable<bool> LoggerNoSyncStart{&LoggerTypeDetail::noSyncStart};
inline constexpr ModelTable<bool> LoggerHasAltBaud{&LoggerTypeDetail::hasAltBaud};

// Type codes of the identity reply and ID-memory files.
inline constexpr ModelTable<uint8_t> LoggerEpIdCodesA{&LoggerTypeDetail::epIdCodesA};
inline constexpr ModelTable<uint8_t> LoggerEpIdCodesB{&LoggerTypeDetail::epIdCodesB};

// Firmware levels; test them with FirmwareAtLeast (FirmwareNever is never reached).
inline constexpr ModelTable<uint8_t> LoggerMaxKnownFirmware{&LoggerTypeDetail::maxKnownFirmware};
inline constexpr ModelTable<uint8_t> LoggerFirmwareMinA{&LoggerTypeDetail::firmwareMinA};
inline constexpr ModelTable<uint8_t> LoggerFirmwareMinB{&LoggerTypeDetail::firmwareMinB};
inline constexpr ModelTable<uint8_t> LoggerWordIntervalMinFirmware{
    &LoggerTypeDetail::wordIntervalMinFirmware};
// The third level of the sequence encodings (newest interval layout: a signed word with unit
// flags); the same table as LoggerWordIntervalMinFirmware.
inline constexpr ModelTable<uint8_t> LoggerFirmwareMinC{&LoggerTypeDetail::wordIntervalMinFirmware};
inline constexpr ModelTable<uint8_t> LoggerCrc16MinFirmware{&LoggerTypeDetail::crc16MinFirmware};
inline constexpr ModelTable<uint8_t> LoggerBank64KMinFirmware{&LoggerTypeDetail::bank64KMinFirmware};
inline constexpr ModelTable<uint8_t> LoggerCalRangeMinFirmware{&LoggerTypeDetail::calRangeMinFirmware};
inline constexpr ModelTable<uint8_t> LoggerIntervalOptionMinFirmware{
    &LoggerTypeDetail::intervalOptionMinFirmware};
// From this level the interval flag's bit 0x80 makes the recorder blink with each measurement
// (18 for model 4; 1 for models 23 to 26, 29, 31 to 34); the same table as the interval options.
inline constexpr ModelTable<uint8_t> LoggerBlinkMinFirmware{
    &LoggerTypeDetail::intervalOptionMinFirmware};

// Numbers; in the three 64K tables 255 marks models they do not apply to.
inline constexpr ModelTable<uint16_t> LoggerAltBaud{&LoggerTypeDetail::altBaud};
inline constexpr ModelTable<uint16_t> LoggerRawValuesPerLine{&LoggerTypeDetail::rawValuesPerLine};
inline constexpr ModelTable<uint8_t> LoggerPressureRangeCount{&LoggerTypeDetail::pressureRangeCount};
inline constexpr ModelTable<float> LoggerBytesPerMeasurement{&LoggerTypeDetail::bytesPerMeasurement};
inline constexpr ModelTable<int32_t> LoggerMemoryBytes64K{&LoggerTypeDetail::memoryBytes64K};
inline constexpr ModelTable<int32_t> LoggerMeasurements64K{&LoggerTypeDetail::measurements64K};
inline constexpr ModelTable<int32_t> LoggerFirstBankSize64K{&LoggerTypeDetail::firstBankSize64K};

// Battery and memory estimate records.
inline constexpr ModelTable<TEstimateParams> LoggerEstimateParams{&LoggerTypeDetail::estimateParams};
inline constexpr ModelTable<TEstimateMemory> LoggerEstimateMemory{&LoggerTypeDetail::estimateMemory};

inline constexpr uint8_t FirmwareNever = 255;
// A feature that starts at `threshold` is present at `firmware`. A threshold of 255 is never met,
// not even by a recorder that reports level 255.
constexpr bool FirmwareAtLeast(uint8_t firmware, uint8_t threshold) {
    return threshold != FirmwareNever && firmware >= threshold;
}

// Raises AppError "Maximum MDD is more than 2kb, must change Qv-Online recorder file" at the first
// row whose RidLength exceeds 2048. The first form checks the program's table.
void CheckLoggerTypeTable();
void CheckLoggerTypeTable(std::span<const TRec> table);

// Sizes of the memory images (RidLength + 1) and of the command layer's buffer, which also has to
// take the RAM image (max(RidLength, RamLength) + 1); index 0 is unused in both.
std::size_t LoggerImageSize(TLoggerType model);
std::size_t LoggerIoBufferSize(TLoggerType model);

// The firmware level assumed when the model is chosen without a recorder: the highest known level,
// except 17 for model 0 (its highest known level, 23, only serves the version notice).
uint8_t LoggerFirmwareWithoutRecorder(TLoggerType model);

// The edition's changes to the tables, made once before CurrentLogger is created:
// edition 2 renames model 2, edition 3 changes bytes per measurement and model 16's estimate.
void ApplyEditionModelOverrides(int editionIndex);

// The connect sequence's update for an identified recorder: models 0, 2, 5 and 6 start
// synchronised below firmware 14, 14, 7 and 8; other models keep their entry.
void UpdateLoggerNoSyncStart(TLoggerType model, uint8_t firmware);

// The recorder takes a start delay with seconds: models 0 and 2 from firmware 14, model 5 from
// 7, model 6 from 8; never models 3 and 28; always every other model. Models without it start
// synchronised on a whole minute.
bool LoggerDelaySeconds(TLoggerType model, uint8_t firmware);

// Restores every table to its built-in values.
void ResetLoggerTypeTables();
