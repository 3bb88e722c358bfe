#include "recorder/MemoryImages.h"

#include "core/EditionNames.h"
#include "core/ImageBytes.h"
#include "platform/AtomicFile.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/ShellServices.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "recorder/BankStep.h"
#include "link/Com4.h"
#include "link/DownloadPlan.h"
#include "recorder/RegisterDumps.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

QString RidBase;
QString MidBase;
uint16_t MidSequenceNumber = 0;
QString MidSequenceText;

int32_t MemoryUsedBytes = 0;
int32_t MeasurementCount = 0;
int32_t ConversionByteCount = 0;
QString MeasurementCountText;
std::array<uint8_t, 4> ActAdrCapture{};
int32_t MesPackageCount = 0;
int32_t MesByteCount = 0;

uint16_t PendingValue1 = 0;
uint16_t PendingValue2 = 0;
uint16_t PendingValue3 = 0;
bool PendingValid1 = false;
bool PendingValid2 = false;
bool PendingValid3 = false;

bool PowerDownRegistered = false;
bool Type0BurstFirmware = false;
uint8_t Type3MemoryWrapped = 0;
bool RbdLoaded = false;

TRidHeaderTexts RidHeaderTexts;

namespace {

QString lastError;
QString lastReason; // lastError without its path

TLoggerType currentModel() {
    return CurrentLogger ? CurrentLogger->GetLoggerType() : TLoggerType{};
}
int modelNr() {
    return static_cast<int>(currentModel());
}
uint8_t firmware() {
    return CurrentLogger ? CurrentLogger->Firmware : 1;
}
bool isTVariant() {
    return CurrentLogger && CurrentLogger->IsTVariant();
}
int ridLength() {
    return CurrentLogger ? LoggerTypeTable[currentModel()].RidLength : 0;
}
int ridFileLength() {
    return CurrentLogger ? CurrentLogger->GetRidLength() : 0;
}

int reg(std::span<const uint8_t> image, int r) {
    return ImageByte(image, r).value_or(0);
}
int ram(int r) {
    return reg(Form2.IoBuffer, r);
}
void setRam(int r, uint8_t value) {
    static_cast<void>(SetImageByte(Form2.IoBuffer, r, value));
}

// Registers 1..RidLength from one image to another, as far as both hold them.
void copyRegisters(std::span<const uint8_t> from, std::vector<uint8_t>& to) {
    const std::size_t count = std::min({static_cast<std::size_t>(ridLength()),
                                        from.empty() ? 0 : from.size() - 1, to.empty() ? 0 : to.size() - 1});
    std::copy_n(from.begin() + 1, count, to.begin() + 1);
}

// Truncated used / bytes per measurement; 0 for a model without that figure.
int32_t countFor(int64_t used) {
    const double perMeasurement = LoggerBytesPerMeasurement[currentModel()];
    if (!(perMeasurement > 0) || used <= 0)
        return 0;
    const double count = std::trunc(static_cast<double>(used) / perMeasurement);
    return count >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(count);
}

int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

void captureEpa() {
    ActAdrCapture[0] = static_cast<uint8_t>(ram(48));
    ActAdrCapture[1] = static_cast<uint8_t>(ram(49));
    ActAdrCapture[2] = static_cast<uint8_t>(ram(50));
}

// The name SaveFileAtomically writes: the file, or its folder, in whatever case it exists.
QString savedFileName(const QString& fileName) {
    QString target = TQvFile::FindExisting(fileName);
    if (target.isEmpty()) {
        const QFileInfo info(fileName);
        const QString dir = TQvFile::FindExisting(info.path());
        target = dir.isEmpty() ? fileName : dir + QLatin1Char('/') + info.fileName();
    }
    return target;
}

bool writeImage(const QString& fileName, std::span<const uint8_t> image, int count) {
    if (count < 0 || image.size() < static_cast<std::size_t>(count) + 1) {
        lastReason = QStringLiteral("%1 registers asked for, the image holds %2")
                         .arg(count)
                         .arg(image.empty() ? 0 : image.size() - 1);
        lastError = fileName + QStringLiteral(": ") + lastReason;
        return false;
    }
    QString error;
    if (!SaveFileAtomically(fileName, image.subspan(1, static_cast<std::size_t>(count)), &error)) {
        lastError = error;
        // The writer's text is "<file>: <reason>", the file as it was found on disk.
        const QString prefix = savedFileName(fileName) + QStringLiteral(": ");
        lastReason = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
        return false;
    }
    return true;
}

// Without a base name the file would land in the working folder under a bare extension.
bool hasBase(const QString& base) {
    if (base.isEmpty())
        lastError = lastReason = QStringLiteral("No base name for the file");
    return !base.isEmpty();
}

bool fileExists(const QString& fileName) {
    return !TQvFile::FindExisting(fileName).isEmpty();
}

// The plain file always; the "x" copy only once per sequence. A dump follows each file that
// was written, never one that was not (it would describe an older file).
bool writeWithXCopy(const QString& fileName, std::span<const uint8_t> image, int count,
                    bool (*writeDump)(const QString&)) {
    const bool written = writeImage(fileName, image, count);
    const QString firstError = lastError;
    const QString firstReason = lastReason;
    if (written)
        writeDump(fileName);
    const QString xName = XCopyFileName(fileName);
    if (!fileExists(xName) && writeImage(xName, image, count))
        writeDump(xName);
    if (!written) {
        lastError = firstError;
        lastReason = firstReason;
    }
    return written;
}

void readPendingValue(int lowByte, uint16_t& value, bool& valid) {
    value = 0;
    valid = false;
    if (!CurrentLogger || PowerDownRegistered)
        return;
    if ((ram(LoggerTypeTable[currentModel()].FlagReg) & 0x40) == 0)
        return;
    const int v = ram(lowByte) + 256 * ram(lowByte + 1);
    if (v > 100 && v < 4000) {
        value = static_cast<uint16_t>(v);
        valid = true;
    }
}

QString dateFieldText(int value, int low, int high, const char* fallback) {
    return value >= low && value <= high ? QString::number(value) : QString::fromLatin1(fallback);
}

} // namespace

// --- Copies -------------------------------------------------------------------------------

void CopyComBufferToRid() {
    copyRegisters(Form2.IoBuffer, RidImage);
}
void CopyComBufferToSettingsImage() {
    copyRegisters(Form2.IoBuffer, SettingsImage);
}
void CopyRidToMid() {
    copyRegisters(RidImage, MidImage);
}
void CopyRidToMed() {
    copyRegisters(RidImage, MedImage);
}

// --- Files --------------------------------------------------------------------------------

QString XCopyFileName(const QString& FileName) {
    const QFileInfo info(FileName);
    const QString name = QStringLiteral("x") + info.fileName();
    const QString dir = FileName.contains(u'/') ? FileName.left(FileName.lastIndexOf(u'/') + 1) : QString();
    return dir + name;
}

QString MemoryImagesErrorText() {
    return lastError;
}
QString MemoryImagesErrorReason() {
    return lastReason;
}

bool SaveFileAtomically(const QString& FileName, std::span<const uint8_t> Bytes, QString* ErrorText) {
    return WriteFileAtomically(savedFileName(FileName), Bytes, ErrorText);
}

bool WriteRidFile() {
    return hasBase(RidBase) && writeImage(RidBase + QStringLiteral(".RID"), RidImage, ridFileLength());
}

bool WriteMidFile() {
    return hasBase(MidBase) && writeImage(MidBase + QStringLiteral(".MID"), MidImage, ridFileLength());
}

bool WriteMedFile() {
    if (!hasBase(MidBase))
        return false;
    return writeWithXCopy(MidBase + QStringLiteral(".MED"), MedImage, ridFileLength(), WriteMetFile);
}

bool WriteMrdFile() {
    if (!hasBase(MidBase) || !CurrentLogger)
        return false;
    return writeWithXCopy(MidBase + QStringLiteral(".MRD"), Form2.IoBuffer,
                          LoggerTypeTable[currentModel()].RamLength, WriteMrtFile);
}

// --- Names and ID fields ------------------------------------------------------------------

void MakeMidBaseName() {
    MidSequenceNumber = static_cast<uint16_t>(reg(RidImage, 43) + 256 * reg(RidImage, 44));
    MidSequenceText = QString::number(MidSequenceNumber);
    MidBase = ShellServices().GetDataPath() + MidSequenceText +
              (CurrentLogger ? CurrentLogger->RecorderName : QString());
}

void SetSerialNumberFromRid() {
    if (CurrentLogger)
        CurrentLogger->SetSerialNumber(static_cast<uint16_t>(reg(RidImage, 4) + 256 * reg(RidImage, 5)));
}

void PsnToHexText(uint8_t B, QString& S) {
    S = QStringLiteral("%1").arg(B, 2, 16, QLatin1Char('0')).toUpper();
}

void BuildRidHeaderTexts() {
    TRidHeaderTexts t;
    PsnToHexText(static_cast<uint8_t>(reg(RidImage, 3)), t.PsnText);
    t.FirmwareVersionText = QString::number(reg(RidImage, 9)).left(3);
    t.ProductionYearText = dateFieldText(reg(RidImage, 8), 0, 99, "0");
    t.ProductionMonthText = dateFieldText(reg(RidImage, 7), 1, 12, "01");
    t.ProductionDayText = dateFieldText(reg(RidImage, 6), 1, 31, "01");
    t.CalibrationYearText = dateFieldText(reg(RidImage, 14), 0, 99, "0");
    t.CalibrationMonthText = dateFieldText(reg(RidImage, 13), 1, 12, "01");
    t.CalibrationDayText = dateFieldText(reg(RidImage, 12), 1, 31, "01");
    t.CalibrationNumberText = QString::number(reg(RidImage, 15)).left(1);
    RidHeaderTexts = t;
}

// --- Tests --------------------------------------------------------------------------------

bool CheckRidCrc() {
    if (!CurrentLogger)
        return false;
    const TLoggerType model = currentModel();
    const auto crc = CalcRidCrc(RidReadImage, model);
    const auto stored = ImageWordLE(RidReadImage, LoggerTypeTable[model].CrcPos);
    return crc && stored && *crc == *stored;
}

bool CompareRidReads() {
    const std::size_t length = static_cast<std::size_t>(ridLength());
    if (SettingsImage.size() <= length || RidReadImage.size() <= length)
        return false;
    return std::equal(SettingsImage.begin() + 1,
                      SettingsImage.begin() + 1 + static_cast<std::ptrdiff_t>(length),
                      RidReadImage.begin() + 1);
}

// --- Measurement count --------------------------------------------------------------------

void CalcMeasCountBanked() {
    if (!CurrentLogger)
        return;
    const TLoggerType model = currentModel();
    const int m = modelNr();
    const uint8_t fw = firmware();
    const int64_t bank = FirmwareAtLeast(fw, LoggerBank64KMinFirmware[model]) ? 0xffff : 0x7fff;
    const int64_t idLength = ridFileLength();
    const bool wordInterval = FirmwareAtLeast(fw, LoggerWordIntervalMinFirmware[model]);
    const int64_t firstBank = wordInterval ? bank : bank - idLength;

    captureEpa();
    const int64_t e = ActAdrCapture[0];
    const int64_t p = ActAdrCapture[1];
    const int64_t a = ActAdrCapture[2];
    const int64_t raw = e * bank + 256 * p + a;

    if (!wordInterval && raw <= ridLength() && PowerDownRegistered) {
        MemoryUsedBytes = 0;
        MeasurementCount = 0;
        // The count is void, so nothing may be converted from an earlier recorder's figure.
        ConversionByteCount = 0;
        QString text = QStringLiteral("The data file size registers\rin the RID-file are corrupted\r");
        if (RecorderOnline)
            text += QStringLiteral(
                "There may be data in the recorder\rPlease try to retreive the whole eeprom file");
        VornMessageBox(text, RecorderOnline ? QStringLiteral("Error in RID") : QStringLiteral("Error in MID"),
                       MB_OK | MB_ICONERROR);
        return;
    }

    const int64_t addr = 256 * p + a - 1;
    const bool moorlin = LoggerMoorlinLayout[model];
    int64_t result = 0;
    if (e == 0)
        result = addr - idLength;
    else if (e == 1)
        result = firstBank + addr - (moorlin ? 2 : 0);
    else if (e == 2)
        result = bank + firstBank + addr - (moorlin ? 3 : 1);
    else if (e == 3)
        result = 2 * bank + firstBank + addr - (moorlin ? 4 : 2);
    else if (e <= 31)
        result = (e - 1) * bank + firstBank + addr - (e - 1);

    MemoryUsedBytes = clampToInt32(result);
    ConversionByteCount = MemoryUsedBytes;
    MeasurementCount = countFor(MemoryUsedBytes);

    if (LoggerHasTVariant[model] && isTVariant() && VariantIndex != 3 && EditionIndex != 3)
        MeasurementCount = clampToInt32(int64_t{MeasurementCount} * 2);
    if (m == 6 && isTVariant())
        MeasurementCount = MemoryUsedBytes / 3;
    if (m == 3 && Type3MemoryWrapped > 0) {
        MemoryUsedBytes = LoggerTypeTable[model].MemoryBytes;
        MeasurementCount = LoggerTypeTable[model].MemoryMeasurements;
    }
    if (m == 0 && Type0BurstFirmware)
        MeasurementCount = MemoryUsedBytes / 2;
    if (PendingValid1 || PendingValid2)
        ++MeasurementCount;
    MeasurementCountText = QString::number(MeasurementCount);
}

void CalcMeasCountFlashF() {
    if (!CurrentLogger)
        return;
    captureEpa();
    const int64_t e = ActAdrCapture[0];
    const int64_t p = ActAdrCapture[1];
    const int64_t a = ActAdrCapture[2];
    MemoryUsedBytes = 0;
    MeasurementCount = 0;
    if (e == 0 && p < 2)
        return;
    const int64_t used = 65536 * e + 256 * p + a - 512; // after the 512-byte header
    if (used < 0)
        return;
    MemoryUsedBytes = clampToInt32(used);
    MeasurementCount = countFor(MemoryUsedBytes);
    if (isTVariant() && VariantIndex != 3)
        MeasurementCount = clampToInt32(int64_t{MeasurementCount} * 2);
    if (PendingValid1 || PendingValid2) {
        ++MeasurementCount;
        MemoryUsedBytes = clampToInt32(int64_t{MemoryUsedBytes} + 3);
    }
    MeasurementCountText = QString::number(MeasurementCount);
}

void CalcMeasCount32Bit() {
    if (!CurrentLogger)
        return;
    for (int i = 0; i < 4; ++i)
        ActAdrCapture[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ram(293 + i));
    const uint32_t address = uint32_t{ActAdrCapture[0]} | uint32_t{ActAdrCapture[1]} << 8 |
                             uint32_t{ActAdrCapture[2]} << 16 | uint32_t{ActAdrCapture[3]} << 24;
    int64_t used = static_cast<int32_t>(address); // the recorder's figure is a signed 32-bit value
    MeasurementCount = 0;
    if (ram(335) == 2 && (ram(320) & 1) != 0)
        used += 33554432; // a second 32 MiB memory chip
    if (used < 0) {
        MemoryUsedBytes = 0;
        return;
    }
    MemoryUsedBytes = clampToInt32(used);
    MeasurementCount = isTVariant() ? MemoryUsedBytes / 8 : countFor(MemoryUsedBytes);
    MeasurementCountText = QString::number(MeasurementCount);
}

void CalcMeasCountHeartRate() {
    if (!CurrentLogger)
        return;
    const int64_t bank =
        FirmwareAtLeast(firmware(), LoggerBank64KMinFirmware[currentModel()]) ? 0x10000 : 0x8000;
    captureEpa();
    const int64_t value = 256 * int64_t{ActAdrCapture[1]} + ActAdrCapture[2];
    int64_t used = 0;
    if (ActAdrCapture[0] == 0)
        used = value;
    else if (ActAdrCapture[0] == 1)
        used = value + bank;
    if (used < 3)
        used = 0;
    MemoryUsedBytes = clampToInt32(used);
    MeasurementCount = countFor(MemoryUsedBytes);
}

void CalcMeasCountVriskTx() {
    if (!CurrentLogger)
        return;
    captureEpa();
    int64_t used = ActAdrCapture[0] <= 1 ? 256 * int64_t{ActAdrCapture[1]} + ActAdrCapture[2] : 0;
    if (used < 3)
        used = 0;
    MemoryUsedBytes = clampToInt32(used);
    MeasurementCount = countFor(MemoryUsedBytes);
    MesPackageCount = ram(108) + 256 * ram(109);
    MesByteCount = MesPackageCount * 6;
}

void CalcMeasCountFromImage(std::span<const uint8_t> Image) {
    if (!CurrentLogger)
        return;
    const int m = modelNr();
    for (int r = 48; r <= 50; ++r)
        setRam(r, static_cast<uint8_t>(reg(Image, r)));
    Type3MemoryWrapped = m == 3 ? static_cast<uint8_t>(reg(Image, 32)) : 0;
    switch (m) {
    case 15:
        CalcMeasCountFlashF();
        break;
    case 25:
    case 31:
        for (int i = 0; i < 4; ++i)
            setRam(293 + i, static_cast<uint8_t>(reg(Image, 48 + i)));
        CalcMeasCount32Bit();
        break;
    case 32:
        MemoryUsedBytes = reg(Image, 48) + 256 * reg(Image, 49) + 65536 * reg(Image, 50);
        MeasurementCount = countFor(MemoryUsedBytes);
        break;
    case 23:
    case 26:
    case 29:
        CalcMeasCountHeartRate();
        break;
    case 33:
        CalcMeasCountVriskTx();
        break;
    default:
        CalcMeasCountBanked();
        break;
    }
}

namespace {

// The bytes that close bank 1 and every later bank, by the conversion's bank step.
struct TBankEndBytes {
    int First = 0;
    int Later = 0;
    bool OnlyFirst = false; // the reader switches banks once
};

std::optional<TBankEndBytes> bankEndBytes(TLoggerType Model, uint8_t Firmware) {
    switch (SelectBankStep({Model, Firmware, Type0BurstFirmware})) {
    case TBankStep::TwoTrailer64K:
        return TBankEndBytes{2, 0};
    case TBankStep::OneTrailer64K:
        return TBankEndBytes{1, 0};
    case TBankStep::Model4:
        return TBankEndBytes{2, 0, true};
    case TBankStep::Burst:
        return TBankEndBytes{0, 1};
    case TBankStep::ThreeD: {
        // Its step looks at the count every three bytes: a first bank of F bytes ends in the
        // bytes that complete it; the later banks end on a group.
        const int f = (Model == KvoMagneticNr && Firmware < 5) ? 64960 : LoggerTypeTable[Model].FirstBankSize;
        return TBankEndBytes{(3 - f % 3) % 3, 0};
    }
    case TBankStep::Regular: {
        const bool bank64K = FirmwareAtLeast(Firmware, LoggerBank64KMinFirmware[Model]);
        const bool twoAfterFirst = !bank64K && (Model == MoorlinMiniNr || Model == KvoPRNr ||
                                                Model == KvoCompassNr || (Model == KvoCTDNr && Firmware >= 8));
        return TBankEndBytes{twoAfterFirst ? 2 : 0, 1};
    }
    default:
        return std::nullopt;
    }
}

} // namespace

int64_t MeasurementBytesOf(int64_t StreamBytes) {
    if (!CurrentLogger || StreamBytes <= 0)
        return std::max<int64_t>(StreamBytes, 0);
    const TLoggerType model = currentModel();
    const std::optional<TBankEndBytes> ends = bankEndBytes(model, firmware());
    if (!ends)
        return StreamBytes;
    const TDownloadPlan plan = DownloadPlanForCurrentLogger(model, 0);
    if (plan.Map != TDownloadMap::Bank32K && plan.Map != TDownloadMap::Bank64K)
        return StreamBytes;
    // Each bank ends where the download's bank-end block begins; its closing bytes lie just
    // before that.
    int64_t closing = 0;
    for (std::size_t k = 0; k < plan.BankEndBlocks.size(); ++k) {
        if (k > 0 && ends->OnlyFirst)
            break;
        const int64_t end = plan.BlockStart(plan.BankEndBlocks[k]);
        const int64_t bytes = k == 0 ? ends->First : ends->Later;
        closing += std::clamp<int64_t>(StreamBytes - (end - bytes), 0, bytes);
        if (StreamBytes <= end)
            break;
    }
    return StreamBytes - closing;
}

// --- Pending values and RAM state ---------------------------------------------------------

void ClearRamPendingValues() {
    PendingValue1 = PendingValue2 = PendingValue3 = 0;
    PendingValid1 = PendingValid2 = PendingValid3 = false;
}

void ReadRamPendingValue1() {
    readPendingValue(80, PendingValue1, PendingValid1);
}
void ReadRamPendingValue2() {
    readPendingValue(84, PendingValue2, PendingValid2);
}
void ReadRamPendingValue3() {
    readPendingValue(82, PendingValue3, PendingValid3);
}

void CopyRamStateToRid() {
    if (!CurrentLogger)
        return;
    const TLoggerType model = currentModel();
    const int m = modelNr();
    for (int i = 0; i < 3; ++i)
        static_cast<void>(SetImageByte(RidImage, 48 + i, ActAdrCapture[static_cast<std::size_t>(i)]));
    static_cast<void>(SetImageByte(RidImage, 53, static_cast<uint8_t>(ram(53))));
    if (!LoggerMoorlinLayout[model]) {
        for (int r : {51, 52, 54})
            static_cast<void>(SetImageByte(RidImage, r, static_cast<uint8_t>(ram(r))));
    }
    if (m == 25 || m == 31)
        static_cast<void>(SetImageByte(RidImage, 51, ActAdrCapture[3]));
}

void ResetMemoryImages() {
    RidBase.clear();
    MidBase.clear();
    MidSequenceNumber = 0;
    MidSequenceText.clear();
    MemoryUsedBytes = MeasurementCount = ConversionByteCount = 0;
    MeasurementCountText.clear();
    ActAdrCapture = {};
    MesPackageCount = MesByteCount = 0;
    ClearRamPendingValues();
    PowerDownRegistered = false;
    Type0BurstFirmware = false;
    Type3MemoryWrapped = 0;
    RbdLoaded = false;
    RidHeaderTexts = {};
    lastError.clear();
    lastReason.clear();
}
