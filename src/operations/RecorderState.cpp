/*
 * Gives the workers common access to the current recorder: model and firmware come from
 * CurrentLogger, the memory images from CurrentRecorder() and the last communication error from
 * Form2. CurrentLogger must be set before any model or firmware question. The settings write
 * builds on the register helpers and leaves its work in the shared SettingsImage and IoBuffer.
 */
#include "operations/RecorderState.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/SettingsTools.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace RecorderState {

TLoggerType model() {
    return CurrentLogger->GetLoggerType();
}
int modelNr() {
    return static_cast<int>(model());
}
uint8_t firmware() {
    return CurrentLogger->Firmware;
}
bool isModel(std::initializer_list<int> models) {
    const int m = modelNr();
    for (int x : models)
        if (x == m)
            return true;
    return false;
}

uint8_t imageReg(std::span<const uint8_t> image, int reg) {
    return ImageByte(image, reg).value_or(0);
}
void setImageReg(std::vector<uint8_t>& image, int reg, uint8_t value) {
    static_cast<void>(SetImageByte(image, reg, value));
}

void releasePort() {
    // Taken before the port calls and put back after them, so the caller can still report how the
    // run itself ended.
    const TRecorderComError code = Form2.LastComError;
    if (LoggerBoxFamily[model()])
        RestorePortPower();
    else
        CloseComPort();
    Form2.LastComError = code;
}

QString boxPanelText() {
    return LoggerBoxFamily[model()] ? QStringLiteral("PowOn") : QString();
}

bool writeSettingsFromRid(uint8_t mode, bool clearReg39, bool shortForm) {
    const TLoggerType m = model();
    const TRec& row = LoggerTypeTable[m];
    CopyRidImageToSettingsImage();
    setImageReg(CurrentRecorder().SettingsImage, 45, mode);
    setImageReg(CurrentRecorder().SettingsImage, 57, 0);
    setImageReg(CurrentRecorder().SettingsImage, 58, 0);
    if (clearReg39)
        setImageReg(CurrentRecorder().SettingsImage, 39, 0);
    // Has to follow the register changes above, so that the CRC covers the image as it is sent.
    // Without a result the bytes at CrcPos stay as copied.
    if (const auto crc = CalcRidCrc(CurrentRecorder().SettingsImage, m))
        static_cast<void>(StoreWordLE(CurrentRecorder().SettingsImage, *crc, row.CrcPos));
    CopyWritableSettingsToIoBuffer();
    const auto model23Old = OldRidLayoutIndex(KvoHeartNr);
    // These two model cases are tested before shortForm, so they get their own block write even
    // when the short form is asked for.
    if (m == KvoBrivoNr && CurrentRecorder().Type2LegacyWrite)
        return WriteEchoed(row.WriteCmd, row.SettingsLength, 2, true);
    if (m == KvoHeartNr && model23Old && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*model23Old)])
        return WriteAcked(row.WriteCmd, HeartRateWriteLength, 2);
    if (shortForm) {
        // Replaces the block just copied to the buffer. The CRC goes low byte first: 0x1234 is
        // sent as 0x34, 0x12, then the mode.
        ClearIoBuffer(3);
        Form2.IoBuffer[1] = imageReg(CurrentRecorder().SettingsImage, row.CrcPos);
        Form2.IoBuffer[2] = imageReg(CurrentRecorder().SettingsImage, row.CrcPos + 1);
        Form2.IoBuffer[3] = imageReg(CurrentRecorder().SettingsImage, 45);
        return WriteAcked(cmdUpdateSettings, 3, 2);
    }
    return WriteAcked(row.WriteCmd, row.SettingsLength, 2);
}

QString settingsWriteLine(bool ok) {
    return ok ? QStringLiteral("Updating settings to recorder   OK")
              : QStringLiteral("Updating settings to recorder   Fault");
}

void reportSettingsWriteFault() {
    ShowCommError(QStringLiteral("Writing settings to recorder failed"));
}

} // namespace RecorderState
