/*
 * Turns the recorder's register images into files, file names, header texts and a measurement
 * count. An image is indexed by register number and its byte 0 carries nothing, so copies and
 * files start at index 1. The ID data goes from IoBuffer to RidImage and on to MidImage and
 * MedImage; MakeMidBaseName reads RidImage and has to run before the .MID, .MED and .MRD writers,
 * which need MidBase. The count routines read the address from IoBuffer, so pending values are
 * read before them and CopyRamStateToRid, which uses the captured address, comes after. Results
 * live in CurrentRecorder(), file failures in three strings here.
 */
#include "recorder/MemoryImages.h"

#include "core/EventLog.h"

#include "core/EditionNames.h"
#include "core/ImageBytes.h"
#include "platform/AtomicFile.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/DataFolders.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "recorder/BankStep.h"
#include "link/Com4.h"
#include "link/DownloadPlan.h"
#include "recorder/RegisterDumps.h"
#include "recorder/Recorder.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace {

// The three strings describe one failure and are set together. A successful write does not clear
// them, so they mean something only right after a call that returned false.
QString lastError;
QString lastReason; // lastError without its path
QString lastFile;   // lastError's path, as the file was found on disk

// Without a logger this yields model 0, which is also a real model. Code that must tell the two
// apart has to test CurrentLogger itself.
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
// Length used for the files, asked from the logger object; ridLength() above takes the table's
// figure and bounds the copies and comparisons. The two need not be interchangeable.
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
    // Sizes are reduced by one for the unused index 0. With RidLength 64, a source of 65 bytes and
    // a target of 33, min(64, 64, 32) copies registers 1..32 and leaves the rest of the target as
    // it was.
    const std::size_t count = std::min({static_cast<std::size_t>(ridLength()),
                                        from.empty() ? 0 : from.size() - 1, to.empty() ? 0 : to.size() - 1});
    std::copy_n(from.begin() + 1, count, to.begin() + 1);
}

// Truncated used / bytes per measurement; 0 for a model without that figure.
int32_t countFor(int64_t used) {
    const double perMeasurement = LoggerBytesPerMeasurement[currentModel()];
    // Written as a negated comparison so that a NaN figure also ends here and never reaches the
    // division.
    if (!(perMeasurement > 0) || used <= 0)
        return 0;
    // A partly stored measurement is not counted: 100 bytes at 1.5 per measurement give 66.67, so
    // 66. The cap below is needed because converting a double beyond the int32_t range is
    // undefined.
    const double count = std::trunc(static_cast<double>(used) / perMeasurement);
    return count >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(count);
}

// Negative values become 0, which the count routines rely on when an address lies below the start
// of the data.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// Keeps RAM registers 48, 49 and 50 as E, P and A. The fourth entry of ActAdrCapture is not
// touched; only the 32-bit calculation fills it.
void captureEpa() {
    CurrentRecorder().ActAdrCapture[0] = static_cast<uint8_t>(ram(48));
    CurrentRecorder().ActAdrCapture[1] = static_cast<uint8_t>(ram(49));
    CurrentRecorder().ActAdrCapture[2] = static_cast<uint8_t>(ram(50));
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
    // The image needs count + 1 bytes because register 1 sits at index 1. An image one byte short
    // is refused as a whole, so a truncated file never replaces an earlier one.
    if (count < 0 || image.size() < static_cast<std::size_t>(count) + 1) {
        lastReason = QStringLiteral("%1 registers asked for, the image holds %2")
                         .arg(count)
                         .arg(image.empty() ? 0 : image.size() - 1);
        lastError = fileName + QStringLiteral(": ") + lastReason;
        lastFile = fileName;
        return false;
    }
    QString error;
    // Skipping index 0 makes the first byte of the file register 1, so file offset n holds
    // register n + 1.
    if (!SaveFileAtomically(fileName, image.subspan(1, static_cast<std::size_t>(count)), &error)) {
        lastError = error;
        // The writer's text is "<file>: <reason>", the file as it was found on disk.
        const QString prefix = savedFileName(fileName) + QStringLiteral(": ");
        // If the text does not start with the expected path, the whole of it serves as the reason
        // rather than being cut at a wrong place.
        lastReason = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
        lastFile = savedFileName(fileName);
        return false;
    }
    return true;
}

// Without a base name the file would land in the working folder under a bare extension.
bool hasBase(const QString& base) {
    if (base.isEmpty()) {
        lastError = lastReason = QStringLiteral("No base name for the file");
        // No file was involved, so the name left by an earlier failure must not stay beside this
        // reason.
        lastFile.clear();
    }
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
    // The attempt at the "x" copy below may fail too and overwrite the three strings. They are
    // kept here and put back at the end, so that a false result is explained by the failure of the
    // plain file.
    const QString firstError = lastError;
    const QString firstReason = lastReason;
    const QString firstFile = lastFile;
    // The dumps are for reading, not for the connect: one that cannot be written is logged with
    // its file and reason, and the connect goes on.
    const auto dump = [writeDump](const QString& imageFile) {
        if (!writeDump(imageFile))
            EventLog::Write(QStringLiteral("Register dump not written: ") + RegisterDumpErrorText());
    };
    if (written)
        dump(fileName);
    const QString xName = XCopyFileName(fileName);
    // The existence test comes first, so an "x" copy already on disk is neither rewritten nor
    // dumped again. It is tried even when the plain file failed.
    if (!fileExists(xName) && writeImage(xName, image, count))
        dump(xName);
    if (!written) {
        lastError = firstError;
        lastReason = firstReason;
        lastFile = firstFile;
    }
    return written;
}

// The value counts only if the recorder registered no power-down and bit 0x40 of the model's flag
// register is set. Both outputs are cleared first, so every early return leaves an invalid zero
// and no value from an earlier read.
void readPendingValue(int lowByte, uint16_t& value, bool& valid) {
    value = 0;
    valid = false;
    if (!CurrentLogger || CurrentRecorder().PowerDownRegistered)
        return;
    if ((ram(LoggerTypeTable[currentModel()].FlagReg) & 0x40) == 0)
        return;
    // Low byte first: 232 and 3 give 232 + 768 = 1000, which is accepted. The limits themselves
    // are excluded, so valid values run from 101 to 3999.
    const int v = ram(lowByte) + 256 * ram(lowByte + 1);
    if (v > 100 && v < 4000) {
        value = static_cast<uint16_t>(v);
        valid = true;
    }
}

// Numbers in range are not padded, while a fallback is used as given: month 5 becomes "5", but
// month 0 or 13 becomes "01".
QString dateFieldText(int value, int low, int high, const char* fallback) {
    return value >= low && value <= high ? QString::number(value) : QString::fromLatin1(fallback);
}

} // namespace

// --- Copies -------------------------------------------------------------------------------

void CopyComBufferToRid() {
    copyRegisters(Form2.IoBuffer, CurrentRecorder().RidImage);
}
void CopyComBufferToSettingsImage() {
    copyRegisters(Form2.IoBuffer, CurrentRecorder().SettingsImage);
}
void CopyRidToMid() {
    copyRegisters(CurrentRecorder().RidImage, CurrentRecorder().MidImage);
}
void CopyRidToMed() {
    copyRegisters(CurrentRecorder().RidImage, CurrentRecorder().MedImage);
}

// --- Files --------------------------------------------------------------------------------

QString XCopyFileName(const QString& FileName) {
    const QFileInfo info(FileName);
    const QString name = QStringLiteral("x") + info.fileName();
    // The folder is cut from the string as passed in. A bare name therefore stays bare, where the
    // path from QFileInfo would add ".".
    const QString dir = FileName.contains(u'/') ? FileName.left(FileName.lastIndexOf(u'/') + 1) : QString();
    return dir + name;
}

QString MemoryImagesErrorText() {
    return lastError;
}
QString MemoryImagesErrorReason() {
    return lastReason;
}
QString MemoryImagesErrorFile() {
    return lastFile;
}

bool SaveFileAtomically(const QString& FileName, std::span<const uint8_t> Bytes, QString* ErrorText) {
    // The name is first resolved to the spelling found on disk. On a case-sensitive file system a
    // file that exists in another case is thus replaced instead of getting a second one beside it.
    return WriteFileAtomically(savedFileName(FileName), Bytes, ErrorText);
}

bool WriteRidFile() {
    return hasBase(CurrentRecorder().RidBase) && writeImage(CurrentRecorder().RidBase + QStringLiteral(".RID"), CurrentRecorder().RidImage, ridFileLength());
}

bool WriteMidFile() {
    return hasBase(CurrentRecorder().MidBase) && writeImage(CurrentRecorder().MidBase + QStringLiteral(".MID"), CurrentRecorder().MidImage, ridFileLength());
}

bool WriteMedFile() {
    if (!hasBase(CurrentRecorder().MidBase))
        return false;
    return writeWithXCopy(CurrentRecorder().MidBase + QStringLiteral(".MED"), CurrentRecorder().MedImage, ridFileLength(), WriteMetFile);
}

bool WriteMrdFile() {
    // The logger is tested as well because RamLength comes from the model table, and without a
    // logger the lookup would take model 0's length.
    if (!hasBase(CurrentRecorder().MidBase) || !CurrentLogger)
        return false;
    return writeWithXCopy(CurrentRecorder().MidBase + QStringLiteral(".MRD"), Form2.IoBuffer,
                          LoggerTypeTable[currentModel()].RamLength, WriteMrtFile);
}

// --- Names and ID fields ------------------------------------------------------------------

void MakeMidBaseName() {
    // Registers 43 and 44 form a little-endian word: 210 and 4 give 210 + 1024 = 1234, so MidBase
    // becomes the data path, "1234" and the recorder's name. RidImage must already hold the
    // recorder's ID, or the files get another sequence's number.
    CurrentRecorder().MidSequenceNumber = static_cast<uint16_t>(reg(CurrentRecorder().RidImage, 43) + 256 * reg(CurrentRecorder().RidImage, 44));
    CurrentRecorder().MidSequenceText = QString::number(CurrentRecorder().MidSequenceNumber);
    CurrentRecorder().MidBase = DataFolders().GetDataPath() + CurrentRecorder().MidSequenceText +
              (CurrentLogger ? CurrentLogger->RecorderName : QString());
}

void SetSerialNumberFromRid() {
    if (CurrentLogger)
        CurrentLogger->SetSerialNumber(static_cast<uint16_t>(reg(CurrentRecorder().RidImage, 4) + 256 * reg(CurrentRecorder().RidImage, 5)));
}

void PsnToHexText(uint8_t B, QString& S) {
    // The zero fill keeps the text at two characters: 10 gives "0A", not "A".
    S = QStringLiteral("%1").arg(B, 2, 16, QLatin1Char('0')).toUpper();
}

// The texts are collected in a local value and stored in one assignment, so no text of a previous
// recorder remains among them. A register RidImage does not hold reads as 0, which gives "01" for
// days and months and "0" for years.
void BuildRidHeaderTexts() {
    TRidHeaderTexts t;
    PsnToHexText(static_cast<uint8_t>(reg(CurrentRecorder().RidImage, 3)), t.PsnText);
    t.FirmwareVersionText = QString::number(reg(CurrentRecorder().RidImage, 9)).left(3);
    t.ProductionYearText = dateFieldText(reg(CurrentRecorder().RidImage, 8), 0, 99, "0");
    t.ProductionMonthText = dateFieldText(reg(CurrentRecorder().RidImage, 7), 1, 12, "01");
    t.ProductionDayText = dateFieldText(reg(CurrentRecorder().RidImage, 6), 1, 31, "01");
    t.CalibrationYearText = dateFieldText(reg(CurrentRecorder().RidImage, 14), 0, 99, "0");
    t.CalibrationMonthText = dateFieldText(reg(CurrentRecorder().RidImage, 13), 1, 12, "01");
    t.CalibrationDayText = dateFieldText(reg(CurrentRecorder().RidImage, 12), 1, 31, "01");
    // Only the leading digit is kept, so a register value of 12 shows as "1".
    t.CalibrationNumberText = QString::number(reg(CurrentRecorder().RidImage, 15)).left(1);
    CurrentRecorder().RidHeaderTexts = t;
}

// --- Tests --------------------------------------------------------------------------------

bool CheckRidCrc() {
    if (!CurrentLogger)
        return false;
    const TLoggerType model = currentModel();
    // The test runs on RidReadImage, not on RidImage. Both the computed and the stored word are
    // optional and are tested for presence before they are compared.
    const auto crc = CalcRidCrc(CurrentRecorder().RidReadImage, model);
    const auto stored = ImageWordLE(CurrentRecorder().RidReadImage, LoggerTypeTable[model].CrcPos);
    return crc && stored && *crc == *stored;
}

bool CompareRidReads() {
    const std::size_t length = static_cast<std::size_t>(ridLength());
    // Registers 1..length need length + 1 bytes. This test keeps the iterators below inside both
    // images.
    if (CurrentRecorder().SettingsImage.size() <= length || CurrentRecorder().RidReadImage.size() <= length)
        return false;
    return std::equal(CurrentRecorder().SettingsImage.begin() + 1,
                      CurrentRecorder().SettingsImage.begin() + 1 + static_cast<std::ptrdiff_t>(length),
                      CurrentRecorder().RidReadImage.begin() + 1);
}

// --- Measurement count --------------------------------------------------------------------

void CalcMeasCountBanked() {
    if (!CurrentLogger)
        return;
    const TLoggerType model = currentModel();
    const int m = modelNr();
    const uint8_t fw = firmware();
    // A bank counts as 65535 or 32767 bytes here, depending on the firmware; the heart-rate
    // calculation uses the full 65536 or 32768.
    const int64_t bank = FirmwareAtLeast(fw, LoggerBank64KMinFirmware[model]) ? 0xffff : 0x7fff;
    const int64_t idLength = ridFileLength();
    const bool wordInterval = FirmwareAtLeast(fw, LoggerWordIntervalMinFirmware[model]);
    // Without word intervals the ID registers take their share of the first bank, so it
    // contributes that much less to every address beyond it.
    const int64_t firstBank = wordInterval ? bank : bank - idLength;

    captureEpa();
    const int64_t e = CurrentRecorder().ActAdrCapture[0];
    const int64_t p = CurrentRecorder().ActAdrCapture[1];
    const int64_t a = CurrentRecorder().ActAdrCapture[2];
    const int64_t raw = e * bank + 256 * p + a;

    // An address inside the ID registers cannot point behind measured data. Together with a
    // registered power-down it is taken as corrupted, and the counts are zeroed before the message
    // appears.
    if (!wordInterval && raw <= ridLength() && CurrentRecorder().PowerDownRegistered) {
        CurrentRecorder().MemoryUsedBytes = 0;
        CurrentRecorder().MeasurementCount = 0;
        // The count is void, so nothing may be converted from an earlier recorder's figure.
        CurrentRecorder().ConversionByteCount = 0;
        QString text = QStringLiteral("The data file size registers\rin the RID-file are corrupted\r");
        if (CurrentRecorder().RecorderOnline)
            text += QStringLiteral(
                "There may be data in the recorder\rPlease try to retreive the whole eeprom file");
        VornMessageBox(text, CurrentRecorder().RecorderOnline ? QStringLiteral("Error in RID") : QStringLiteral("Error in MID"),
                       MB_OK | MB_ICONERROR);
        return;
    }

    // Example with a 32767-byte bank, an ID length of 256 and no word interval: E = 2, P = 1, A =
    // 4 give addr 259 and firstBank 32511, so the plain layout yields 32767 + 32511 + 259 - 1 =
    // 65536.
    const int64_t addr = 256 * p + a - 1;
    const bool moorlin = LoggerMoorlinLayout[model];
    // Stays 0 when E is above 31. The last formula would also fit banks 1 to 3 of the plain
    // layout; they have their own branches because the Moorlin layout subtracts two bytes more
    // there.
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

    // An address below the end of the ID data makes the result negative; the clamp turns that into
    // an empty memory.
    CurrentRecorder().MemoryUsedBytes = clampToInt32(result);
    CurrentRecorder().ConversionByteCount = CurrentRecorder().MemoryUsedBytes;
    CurrentRecorder().MeasurementCount = countFor(CurrentRecorder().MemoryUsedBytes);

    // From here on later rules replace earlier ones, so their order matters. The doubling is done
    // in 64 bits and clamped, since twice a large count would not fit into int32_t.
    if (LoggerHasTVariant[model] && isTVariant() && CurrentRecorder().VariantIndex != 3 && EditionIndex != 3)
        CurrentRecorder().MeasurementCount = clampToInt32(int64_t{CurrentRecorder().MeasurementCount} * 2);
    // Overrides both the table's figure and the doubling above: 90 used bytes are 30 measurements.
    if (m == 6 && isTVariant())
        CurrentRecorder().MeasurementCount = CurrentRecorder().MemoryUsedBytes / 3;
    // Once the memory has wrapped, the address no longer tells how much is stored, so the table's
    // figures for a full memory apply.
    if (m == 3 && CurrentRecorder().Type3MemoryWrapped > 0) {
        CurrentRecorder().MemoryUsedBytes = LoggerTypeTable[model].MemoryBytes;
        CurrentRecorder().MeasurementCount = LoggerTypeTable[model].MemoryMeasurements;
    }
    if (m == 0 && CurrentRecorder().Type0BurstFirmware)
        CurrentRecorder().MeasurementCount = CurrentRecorder().MemoryUsedBytes / 2;
    // Comes after all overrides, which would otherwise discard the extra measurement. Values 1 and
    // 2 together add just one, and value 3 is not considered.
    if (CurrentRecorder().PendingValid1 || CurrentRecorder().PendingValid2)
        ++CurrentRecorder().MeasurementCount;
    CurrentRecorder().MeasurementCountText = QString::number(CurrentRecorder().MeasurementCount);
}

void CalcMeasCountFlashF() {
    if (!CurrentLogger)
        return;
    captureEpa();
    const int64_t e = CurrentRecorder().ActAdrCapture[0];
    const int64_t p = CurrentRecorder().ActAdrCapture[1];
    const int64_t a = CurrentRecorder().ActAdrCapture[2];
    CurrentRecorder().MemoryUsedBytes = 0;
    CurrentRecorder().MeasurementCount = 0;
    // An address below 512 still lies in the header, so there is no data yet.
    if (e == 0 && p < 2)
        return;
    // E = 1, P = 2, A = 10 give 65536 + 512 + 10 - 512 = 65546 bytes.
    const int64_t used = 65536 * e + 256 * p + a - 512; // after the 512-byte header
    if (used < 0)
        return;
    CurrentRecorder().MemoryUsedBytes = clampToInt32(used);
    CurrentRecorder().MeasurementCount = countFor(CurrentRecorder().MemoryUsedBytes);
    if (isTVariant() && CurrentRecorder().VariantIndex != 3)
        CurrentRecorder().MeasurementCount = clampToInt32(int64_t{CurrentRecorder().MeasurementCount} * 2);
    // Unlike the banked calculation, this one also adds 3 bytes to the used memory. It does so
    // after the count was derived, so the pending measurement is not counted twice.
    if (CurrentRecorder().PendingValid1 || CurrentRecorder().PendingValid2) {
        ++CurrentRecorder().MeasurementCount;
        CurrentRecorder().MemoryUsedBytes = clampToInt32(int64_t{CurrentRecorder().MemoryUsedBytes} + 3);
    }
    CurrentRecorder().MeasurementCountText = QString::number(CurrentRecorder().MeasurementCount);
}

void CalcMeasCount32Bit() {
    if (!CurrentLogger)
        return;
    for (int i = 0; i < 4; ++i)
        CurrentRecorder().ActAdrCapture[static_cast<std::size_t>(i)] = static_cast<uint8_t>(ram(293 + i));
    // Lowest byte first, the opposite of the E, P, A order. The bytes are widened to unsigned
    // before shifting, so a set top bit does not overflow a signed int.
    const uint32_t address = uint32_t{CurrentRecorder().ActAdrCapture[0]} | uint32_t{CurrentRecorder().ActAdrCapture[1]} << 8 |
                             uint32_t{CurrentRecorder().ActAdrCapture[2]} << 16 | uint32_t{CurrentRecorder().ActAdrCapture[3]} << 24;
    int64_t used = static_cast<int32_t>(address); // the recorder's figure is a signed 32-bit value
    CurrentRecorder().MeasurementCount = 0;
    // The sum is formed in 64 bits and cannot wrap. Address 1000 becomes 33555432 used bytes,
    // which is 4194429 measurements for a T variant at 8 bytes each.
    if (ram(335) == 2 && (ram(320) & 1) != 0)
        used += 33554432; // a second 32 MiB memory chip
    if (used < 0) {
        CurrentRecorder().MemoryUsedBytes = 0;
        return;
    }
    CurrentRecorder().MemoryUsedBytes = clampToInt32(used);
    CurrentRecorder().MeasurementCount = isTVariant() ? CurrentRecorder().MemoryUsedBytes / 8 : countFor(CurrentRecorder().MemoryUsedBytes);
    CurrentRecorder().MeasurementCountText = QString::number(CurrentRecorder().MeasurementCount);
}

void CalcMeasCountHeartRate() {
    if (!CurrentLogger)
        return;
    const int64_t bank =
        FirmwareAtLeast(firmware(), LoggerBank64KMinFirmware[currentModel()]) ? 0x10000 : 0x8000;
    captureEpa();
    const int64_t value = 256 * int64_t{CurrentRecorder().ActAdrCapture[1]} + CurrentRecorder().ActAdrCapture[2];
    // Stays 0 for any E above 1. With E = 1, P = 1, A = 0 and the smaller bank the result is 256 +
    // 32768 = 33024; no ID length is subtracted.
    int64_t used = 0;
    if (CurrentRecorder().ActAdrCapture[0] == 0)
        used = value;
    else if (CurrentRecorder().ActAdrCapture[0] == 1)
        used = value + bank;
    // Fewer than 3 bytes are treated as an empty memory.
    if (used < 3)
        used = 0;
    CurrentRecorder().MemoryUsedBytes = clampToInt32(used);
    CurrentRecorder().MeasurementCount = countFor(CurrentRecorder().MemoryUsedBytes);
}

void CalcMeasCountVriskTx() {
    if (!CurrentLogger)
        return;
    captureEpa();
    // E of 0 and 1 are treated alike and add nothing to the address; a higher E counts as no data.
    int64_t used = CurrentRecorder().ActAdrCapture[0] <= 1 ? 256 * int64_t{CurrentRecorder().ActAdrCapture[1]} + CurrentRecorder().ActAdrCapture[2] : 0;
    if (used < 3)
        used = 0;
    CurrentRecorder().MemoryUsedBytes = clampToInt32(used);
    CurrentRecorder().MeasurementCount = countFor(CurrentRecorder().MemoryUsedBytes);
    // Registers 108 and 109 as a little-endian word: 4 and 1 give 260 packages, so 1560 bytes.
    CurrentRecorder().MesPackageCount = ram(108) + 256 * ram(109);
    CurrentRecorder().MesByteCount = CurrentRecorder().MesPackageCount * 6;
}

void CalcMeasCountFromImage(std::span<const uint8_t> Image) {
    if (!CurrentLogger)
        return;
    const int m = modelNr();
    // The calculations below take the address from IoBuffer alone, so it has to be placed there
    // before the switch. This overwrites those registers of whatever RAM image IoBuffer held.
    for (int r = 48; r <= 50; ++r)
        setRam(r, static_cast<uint8_t>(reg(Image, r)));
    // Set before the switch because the banked calculation reads it; for other models it is zeroed
    // so that no earlier recorder's state survives.
    CurrentRecorder().Type3MemoryWrapped = m == 3 ? static_cast<uint8_t>(reg(Image, 32)) : 0;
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
        // A 24-bit address with the low byte first, used directly without filling ActAdrCapture:
        // 16, 1 and 1 give 16 + 256 + 65536 = 65808.
        CurrentRecorder().MemoryUsedBytes = reg(Image, 48) + 256 * reg(Image, 49) + 65536 * reg(Image, 50);
        CurrentRecorder().MeasurementCount = countFor(CurrentRecorder().MemoryUsedBytes);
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

int64_t MeasurementBytesOf(int64_t StreamBytes) {
    if (!CurrentLogger || StreamBytes <= 0)
        return std::max<int64_t>(StreamBytes, 0);
    const TLoggerType model = currentModel();
    const TBankEnds ends = BankEndsOf({model, firmware(), CurrentRecorder().Type0BurstFirmware});
    if (!ends.Banked)
        return StreamBytes;
    // The closing bytes of each bank lie just before its end.
    const std::vector<int64_t> bankEnds = BankEndOffsets(DownloadPlanForCurrentLogger(model, 0), ends);
    int64_t closing = 0;
    for (std::size_t k = 0; k < bankEnds.size(); ++k) {
        const std::optional<int> bytes = BankEndByteCount(ends, k);
        if (!bytes)
            return StreamBytes; // the records decide how many: counted whole
        const int64_t end = bankEnds[k];
        // Counts the closing bytes the stream has reached, possibly only some of them. With bank
        // ends at 100 and 200 and 2 closing bytes each, a stream of 150 loses 2 for the first bank
        // and none for the second, leaving 148; a stream of 99 loses 1.
        closing += std::clamp<int64_t>(StreamBytes - (end - *bytes), 0, *bytes);
        if (StreamBytes <= end)
            break;
    }
    return StreamBytes - closing;
}

// --- Pending values and RAM state ---------------------------------------------------------

void ClearRamPendingValues() {
    // The flags must go together with the values: the count routines look only at the flags and
    // would add a measurement for a stale one.
    CurrentRecorder().PendingValue1 = CurrentRecorder().PendingValue2 = CurrentRecorder().PendingValue3 = 0;
    CurrentRecorder().PendingValid1 = CurrentRecorder().PendingValid2 = CurrentRecorder().PendingValid3 = false;
}

void ReadRamPendingValue1() {
    readPendingValue(80, CurrentRecorder().PendingValue1, CurrentRecorder().PendingValid1);
}
// The pairs do not follow the numbering: value 3 lies between the other two, at 82.
void ReadRamPendingValue2() {
    readPendingValue(84, CurrentRecorder().PendingValue2, CurrentRecorder().PendingValid2);
}
void ReadRamPendingValue3() {
    readPendingValue(82, CurrentRecorder().PendingValue3, CurrentRecorder().PendingValid3);
}

// The address comes from ActAdrCapture, not from IoBuffer, so a count calculation that captures it
// has to run first. Registers RidImage does not hold are skipped.
void CopyRamStateToRid() {
    if (!CurrentLogger)
        return;
    const TLoggerType model = currentModel();
    const int m = modelNr();
    for (int i = 0; i < 3; ++i)
        static_cast<void>(SetImageByte(CurrentRecorder().RidImage, 48 + i, CurrentRecorder().ActAdrCapture[static_cast<std::size_t>(i)]));
    static_cast<void>(SetImageByte(CurrentRecorder().RidImage, 53, static_cast<uint8_t>(ram(53))));
    // For the Moorlin layout registers 51, 52 and 54 of RidImage keep their contents.
    if (!LoggerMoorlinLayout[model]) {
        for (int r : {51, 52, 54})
            static_cast<void>(SetImageByte(CurrentRecorder().RidImage, r, static_cast<uint8_t>(ram(r))));
    }
    // Has to follow the loop above, which may have put the RAM's register 51 here; for these
    // models it holds the top byte of the 32-bit address.
    if (m == 25 || m == 31)
        static_cast<void>(SetImageByte(CurrentRecorder().RidImage, 51, CurrentRecorder().ActAdrCapture[3]));
}

// Leaves the image buffers themselves alone; ResetRecorder() empties those, but it cannot reach
// the three error strings, which are cleared only here.
void ResetMemoryImages() {
    CurrentRecorder().RidBase.clear();
    CurrentRecorder().MidBase.clear();
    CurrentRecorder().MidSequenceNumber = 0;
    CurrentRecorder().MidSequenceText.clear();
    CurrentRecorder().MemoryUsedBytes = CurrentRecorder().MeasurementCount = CurrentRecorder().ConversionByteCount = 0;
    CurrentRecorder().MeasurementCountText.clear();
    CurrentRecorder().ActAdrCapture = {};
    CurrentRecorder().MesPackageCount = CurrentRecorder().MesByteCount = 0;
    ClearRamPendingValues();
    CurrentRecorder().PowerDownRegistered = false;
    CurrentRecorder().Type0BurstFirmware = false;
    CurrentRecorder().Type3MemoryWrapped = 0;
    CurrentRecorder().RbdLoaded = false;
    CurrentRecorder().RidHeaderTexts = {};
    lastError.clear();
    lastReason.clear();
    lastFile.clear();
}
