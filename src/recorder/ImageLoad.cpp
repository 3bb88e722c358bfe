/*
 * Loads image files from disk into the current recorder's images and keeps the reason for the last
 * failure. The ID-type loaders share one path: check that a model is selected, let
 * LoadRecorderImage compare the file size with the model's lengths, read into a scratch buffer,
 * then copy into the target image. RAM files take a separate path into Form2.IoBuffer, where size
 * decides only whether the state values are decoded. A caller tests the returned bool first and
 * asks for the error text after a false.
 */
#include "recorder/ImageLoad.h"

#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "recorder/Recorder.h"
#include "platform/DateTime.h"
#include "core/LoggerType.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>


namespace {

// Success does not clear this, so the text describes the latest failure and has meaning only right
// after a loader returned false.
QString lastError;

// Runs first in each loader's condition: short-circuiting then keeps CurrentLogger from being
// dereferenced while it is null.
bool haveModel() {
    if (!CurrentLogger)
        lastError = QStringLiteral("No recorder model selected");
    return CurrentLogger != nullptr;
}

} // namespace

// The result indexes both OldRidLengths and the recorder's OldRidLayoutFlags, so the two must keep
// the same group order.
std::optional<int> OldRidLayoutGroupIndex(TLoggerType model) {
    switch (static_cast<int>(model)) {
    case 6:
    case 10:
        return 0;
    case 19:
        return 1;
    case 23:
    case 29:
        return 2;
    case 1:
        return 3;
    default:
        return std::nullopt;
    }
}

bool LoadRecorderImage(const QString& FileName, TLoggerType Model, std::vector<uint8_t>& Image, int* Length) {
    const int ridLength = LoggerTypeTable[Model].RidLength;
    const auto group = OldRidLayoutGroupIndex(Model);
    // No file has size -1, so a model without a group can match RidLength only.
    const int oldLength = group ? OldRidLengths[static_cast<std::size_t>(*group)] : -1;

    const QString real = TQvFile::FindExisting(FileName);
    if (real.isEmpty() || !QFileInfo(real).isFile()) {
        lastError = QStringLiteral("File not found '%1'.").arg(FileName);
        return false;
    }
    const qint64 size = QFileInfo(real).size();
    if (size != ridLength && size != oldLength) {
        lastError = QStringLiteral("%1: %2 bytes is not the size of an ID image of this recorder (%3)")
                        .arg(real)
                        .arg(size)
                        .arg(ridLength);
        return false;
    }
    const int n = static_cast<int>(size);
    // Register n sits at Image[n] and element 0 is not filled, hence n + 1 elements for n
    // registers.
    if (Image.size() < static_cast<std::size_t>(n) + 1) {
        lastError = QStringLiteral("%1: the image holds %2 registers, the file %3")
                        .arg(real)
                        .arg(Image.empty() ? 0 : Image.size() - 1)
                        .arg(n);
        return false;
    }
    // Read into a scratch buffer one byte larger than needed, so a file that grew since the
    // size check shows up as a wrong count instead of being cut silently.
    std::vector<uint8_t> scratch(static_cast<std::size_t>(n) + 2, 0);
    int count = 0;
    QString error;
    if (!TQvFile::ReadToBuffer(real, scratch, count, &error)) {
        lastError = error;
        return false;
    }
    if (count != n) {
        lastError = QStringLiteral("%1: %2 bytes read, %3 expected").arg(real).arg(count).arg(n);
        return false;
    }
    // The first write to Image comes after every check has passed, which is what leaves it
    // unchanged on failure.
    std::copy_n(scratch.begin() + 1, n, Image.begin() + 1);
    // Without this, a file of the old, shorter length would leave registers of the previous image
    // behind its end.
    std::fill(Image.begin() + 1 + n, Image.end(), uint8_t{0});
    if (Length)
        *Length = n;
    return true;
}

bool LoadRidImage(const QString& FileName) {
    if (!haveModel() || !LoadRecorderImage(FileName, CurrentLogger->GetLoggerType(), CurrentRecorder().RidImage))
        return false;
    CurrentRecorder().RidFileDate = FromQDateTime(QFileInfo(TQvFile::FindExisting(FileName)).lastModified());
    CurrentRecorder().RidFileDateText = FormatDateTime(u"ddddd tt", CurrentRecorder().RidFileDate, FormatSettings::System());
    return true;
}

bool LoadMidImage(const QString& FileName) {
    return haveModel() && LoadRecorderImage(FileName, CurrentLogger->GetLoggerType(), CurrentRecorder().MidImage);
}

bool LoadRbdImage(const QString& FileName) {
    return haveModel() && LoadRecorderImage(FileName, CurrentLogger->GetLoggerType(), CurrentRecorder().RbdImage);
}

bool LoadRegisterImage(const QString& FileName) {
    if (!haveModel())
        return false;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    int length = 0;
    if (!LoadRecorderImage(FileName, model, CurrentRecorder().MedImage, &length))
        return false;
    CurrentRecorder().RegisterImageLength = length;
    // LoadRecorderImage accepted one of two lengths, so a length other than RidLength is the
    // group's old one. Models without a group leave all flags alone.
    if (const auto group = OldRidLayoutGroupIndex(model))
        CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*group)] = length != LoggerTypeTable[model].RidLength;
    return true;
}

bool LoadRamImage(const QString& FileName) {
    int count = 0;
    QString error;
    if (!haveModel() || !TQvFile::ReadToBuffer(FileName, Form2.IoBuffer, count, &error)) {
        // With no model selected the read never ran and error is empty; the text set by haveModel
        // must then stay.
        if (!error.isEmpty())
            lastError = error;
        ResetRamStateValues();
        return false;
    }
    CurrentRecorder().RamImageLength = count;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    // A shorter file still counts as loaded, but PorFault and FumaroRamSettings keep their earlier
    // values.
    if (count < LoggerTypeTable[model].RamLength)
        return true;
    const int m = static_cast<int>(model);
    const int porByte = (m == 25 || m == 31) ? 381 : 57;
    CurrentRecorder().PorFault = ImageByte(Form2.IoBuffer, porByte).value_or(0) != 0;
    if (m == 32) {
        // Entry i comes from byte 100 + i, so entry 3 is byte 103; a byte the buffer lacks gives
        // 0.
        for (std::size_t i = 0; i < CurrentRecorder().FumaroRamSettings.size(); ++i)
            CurrentRecorder().FumaroRamSettings[i] = ImageByte(Form2.IoBuffer, 100 + static_cast<int>(i)).value_or(0);
    }
    return true;
}

void ResetRamStateValues() {
    CurrentRecorder().PorFault = false;
    CurrentRecorder().FumaroRamSettings = {};
}

QString ImageLoadErrorText() {
    return lastError;
}

void ResetImageLoad() {
    CurrentRecorder().RidFileDate = 0;
    CurrentRecorder().RidFileDateText.clear();
    ResetRamStateValues();
    CurrentRecorder().RegisterImageLength = 0;
    CurrentRecorder().RamImageLength = 0;
    lastError.clear();
}
