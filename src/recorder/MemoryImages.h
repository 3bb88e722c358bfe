#pragma once
// What the recorder operations do with the memory images of the recorder value (Recorder.h)
// and the RAM image in IoBuffer: the base names of a recorder's and a sequence's files, the
// ID/RAM files and their write-once "x" copies, the copies between images, the CRC test and
// the read comparison, the measurement count, the pending values and the ID header texts.
//
// Every register is reached through the checked accessors: a register an image does not
// hold reads as 0 and is never written. No lock: one recorder operation runs at a time.
#include <QString>
#include <array>
#include <cstdint>
#include <span>

// --- Copies (registers 1..RidLength of the current model) ----------------------------------

void CopyComBufferToRid();
void CopyComBufferToSettingsImage();
void CopyRidToMid();
void CopyRidToMed();

// --- Files ----------------------------------------------------------------------------------
// Each returns true when its first file was written completely. Every file is replaced only
// when the new one is complete; a failure leaves an earlier file as it was and keeps the
// reason (path and cause) for MemoryImagesErrorText().

// RidImage 1..GetRidLength to <RidBase>.RID.
bool WriteRidFile();
// MidImage 1..GetRidLength to <MidBase>.MID.
bool WriteMidFile();
// MedImage to <MidBase>.MED, then its register dump; the "x" copy and its dump only when the
// copy does not exist yet, so it keeps the state of the sequence's first connect.
bool WriteMedFile();
// IoBuffer 1..RamLength to <MidBase>.MRD and its dump; the "x" copy as for the .MED.
bool WriteMrdFile();
// Replaces FileName (in whatever case it exists) with Bytes only once all of them are on disk;
// false, an earlier file untouched, otherwise (ErrorText: path and reason). Every file of the
// recorder operations is saved through this.
bool SaveFileAtomically(const QString& FileName, std::span<const uint8_t> Bytes,
                        QString* ErrorText = nullptr);
// The same folder and name with "x" in front of the name: ".../12T0123.MED" -> ".../x12T0123.MED".
QString XCopyFileName(const QString& FileName);
QString MemoryImagesErrorText();
// The same failure's reason alone (the system's text, e.g. "Permission denied").
QString MemoryImagesErrorReason();
// The same failure's file, as it was found on disk; empty when the failure had none.
QString MemoryImagesErrorFile();

// --- Names and ID fields --------------------------------------------------------------------

// MidSequenceNumber from RidImage 43/44, its text, and MidBase from the shell's data path.
void MakeMidBaseName();
// CurrentLogger's serial number from RidImage 4 (low) and 5 (high).
void SetSerialNumberFromRid();
// Two upper-case hexadecimal digits.
void PsnToHexText(uint8_t B, QString& S);
void BuildRidHeaderTexts();

// --- Tests ----------------------------------------------------------------------------------

// The ID-memory CRC of RidReadImage equals the word stored at the model's CrcPos; false when
// the image is too short to hold either.
bool CheckRidCrc();
// SettingsImage and RidReadImage agree in registers 1..RidLength (false when either lacks one).
bool CompareRidReads();

// --- Measurement count (the data address is read from the RAM image in IoBuffer) ------------

void CalcMeasCountBanked();
void CalcMeasCountFlashF();    // model 15
void CalcMeasCount32Bit();     // models 25 and 31
void CalcMeasCountHeartRate(); // models 23, 26, 29
void CalcMeasCountVriskTx();   // model 33
// The count from a stored image: its address registers go to IoBuffer first.
void CalcMeasCountFromImage(std::span<const uint8_t> Image);
// Of the StreamBytes the banked count gives for the current recorder, those that hold
// measurements: the bytes closing each memory bank that the stream has reached, as many as the
// model's reader skips there (BankEndsOf), the 32nd bank's of a completely full memory included,
// are left out. Memories whose readers skip as many as their records decide (the logic and
// sound recorders, model 18) and memories without banks are returned whole.
int64_t MeasurementBytesOf(int64_t StreamBytes);

// --- Pending values and RAM state -----------------------------------------------------------

void ClearRamPendingValues();
void ReadRamPendingValue1(); // RAM bytes 80/81
void ReadRamPendingValue2(); // RAM bytes 84/85
void ReadRamPendingValue3(); // RAM bytes 82/83
// The captured address and the live state registers of the RAM image into RidImage.
void CopyRamStateToRid();

// Every variable of this module back to its start value. For tests.
void ResetMemoryImages();
