/*
 * Takes a sequence number and battery percentage from a registered dialog and puts them, with the
 * current time and start values from the model's table row, into SettingsImage.
 * SetBackupSeqNrAndBattery drives this: start values come from the image, the dialog edits them,
 * and they are applied only after OK. Only the image changes here: no checksum is computed and
 * nothing is sent.
 */
#include "operations/DefSeqNr.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "operations/RecorderState.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "recorder/Recorder.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <cstdint>

using RecorderState::imageReg;
using RecorderState::isModel;
using RecorderState::setImageReg;

namespace {

// Empty until a dialog registers; SetBackupSeqNrAndBattery then returns false before it touches
// the image.
TDefSeqNrDialog dialog;

void put(int reg, uint8_t value) {
    setImageReg(CurrentRecorder().SettingsImage, reg, value);
}

// A model without an index in the flag table counts as not having the old layout.
bool oldLayout(TLoggerType model) {
    const auto index = OldRidLayoutIndex(model);
    return index && CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*index)];
}

} // namespace

TDefSeqNrValues DefSeqNrStart() {
    TDefSeqNrValues v;
    // Low byte in 43, high byte in 44: 210 and 4 give 210 + 4 * 256 = 1234.
    v.SeqNr = static_cast<uint16_t>(imageReg(CurrentRecorder().SettingsImage, 43) + 256 * imageReg(CurrentRecorder().SettingsImage, 44));
    v.BatteryPercent = 100;
    v.OffersPLimit = CurrentLogger && isModel({9, 10, 14});
    v.ChangePLRef = false;
    v.PLimit = 500;
    return v;
}

QString DefSeqNrRbdText(uint16_t SeqNr) {
    return QStringLiteral("Seq. number from RBD file: ") + QString::number(SeqNr);
}

void ApplyBackupSeqNrAndBattery(const TDefSeqNrValues& Values, TDateTime Now) {
    const TLoggerType m = RecorderState::model();
    const TRec& row = LoggerTypeTable[m];
    put(43, static_cast<uint8_t>(Values.SeqNr & 0xFF));
    put(44, static_cast<uint8_t>(Values.SeqNr >> 8));

    // Truncated, not rounded: 50 % is 32767, 1 % 655.
    const Extended v = static_cast<Extended>(Values.BatteryPercent) * 65535 / 100;
    // The fraction is kept until both bytes are cut: 50 % gives v = 32767.5, high 127 and low
    // Trunc(255.5) = 255.
    const int64_t high = Trunc(v / 256);
    put(17, static_cast<uint8_t>(high));
    put(16, static_cast<uint8_t>(Trunc(v - 256 * static_cast<Extended>(high))));

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDateTime(Now, y, mo, d, h, mi, s, ms);
    put(18, static_cast<uint8_t>(d));
    put(19, static_cast<uint8_t>(mo));
    put(20, static_cast<uint8_t>(y - 2000));
    put(23, static_cast<uint8_t>(h));
    put(22, static_cast<uint8_t>(mi));
    put(21, 0);

    put(45, 1);
    put(47, 0);
    put(48, 0);
    uint8_t reg49 = row.Reg49Value;
    if (m == 6 && oldLayout(m))
        reg49 = 1;
    else if (m == 19 && oldLayout(m))
        reg49 = 2;
    put(49, reg49);
    put(50, m == 1 && RecorderState::firmware() == 1 ? 142 : row.Reg50Value);
    put(row.FlagReg, 0);
    put(row.StartReg, row.StartValue);
    put(57, 0);
    put(58, 0);
    put(39, 0);
    if (!isModel({23, 24, 25, 26, 27, 29, 31}))
        put(56, 29);

    if (Values.ChangePLRef && isModel({9, 10, 14})) {
        const int pair = m == 9 ? 324 : m == 10 ? 654 : 334;
        // Kept to 12 bits and stored high byte first, unlike the sequence number: 500 becomes 1
        // and 244.
        const uint16_t p = static_cast<uint16_t>(Values.PLimit & 0x0FFF);
        put(pair, static_cast<uint8_t>(p >> 8));
        put(pair + 1, static_cast<uint8_t>(p & 0xFF));
        put(59, static_cast<uint8_t>(p >> 8));
        put(60, static_cast<uint8_t>(p & 0xFF));
        put(32, 0);
    }
}

void SetDefSeqNrDialog(TDefSeqNrDialog Dialog) {
    dialog = std::move(Dialog);
}
void ResetDefSeqNrDialog() {
    dialog = nullptr;
}

bool SetBackupSeqNrAndBattery() {
    if (!dialog)
        return false;
    TDefSeqNrValues values = DefSeqNrStart();
    bool ok = false;
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread calls
    // the dialog directly. From a worker the call must block, because the lambda writes to this
    // function's locals.
    if (!app || QThread::currentThread() == app->thread())
        ok = dialog(values);
    else
        QMetaObject::invokeMethod(
            app, [&] { ok = dialog(values); }, Qt::BlockingQueuedConnection);
    if (!ok)
        return false;
    ApplyBackupSeqNrAndBattery(values, Now());
    return true;
}
