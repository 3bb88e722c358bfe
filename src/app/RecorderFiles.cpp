#include "app/RecorderFiles.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "core/IdDecoding.h"
#include "core/LoggerType.h"
#include "core/ShellServices.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {

uint8_t reg(std::span<const uint8_t> image, int r) {
    return ImageByte(image, r).value_or(0);
}

bool isOneOf(int m, std::initializer_list<int> models) {
    for (const int x : models) {
        if (m == x)
            return true;
    }
    return false;
}

QString withoutExtension(const QString& name) {
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > slash ? name.left(dot) : name;
}

// Streams Source into Target through a temporary that replaces Target only when complete.
bool copyFile(const QString& source, const QString& target, QString& error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(source, in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1: %2").arg(target, out.errorString());
        return false;
    }
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            error = QStringLiteral("%1: %2").arg(source, in.errorString());
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            error = QStringLiteral("%1: %2").arg(target, out.errorString());
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        error = QStringLiteral("%1: %2").arg(target, out.errorString());
        return false;
    }
    return true;
}

} // namespace

// --- Start of the measurement --------------------------------------------------------------------

std::optional<TDateTime> DecodeMidStartRegisters(std::span<const uint8_t> Image, QString* Error) {
    const int year = reg(Image, 20) + 2000;
    int month = reg(Image, 19);
    if (month == 0 || month > 12)
        month = 1;
    int day = reg(Image, 18);
    if (day == 0 || day > 31)
        day = 1;
    const auto inRange = [](int v, int high) { return v <= high ? v : 0; };
    const int hour = inRange(reg(Image, 23), 23);
    const int minute = inRange(reg(Image, 22), 59);
    const int second = inRange(reg(Image, 21), 59);

    TStartDelay delay = DecodeStartDelay(Image);
    if (delay.Minutes > 59)
        delay.Minutes = 0;
    if (delay.Seconds > 59)
        delay.Seconds = 0;

    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) {
        if (Error)
            *Error = QStringLiteral("Error in recorder MID start date");
        return std::nullopt;
    }
    // Whole seconds carried into days, so that the day count never picks up a rounding error.
    const int64_t seconds = int64_t{hour} * 3600 + minute * 60 + second + int64_t{delay.Days} * 86400 +
                            int64_t{delay.Hours} * 3600 + int64_t{delay.Minutes} * 60 + delay.Seconds;
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    TDateTime time = 0;
    if (!TryEncodeTime(static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
                       static_cast<int>(rest % 60), 0, time)) {
        if (Error)
            *Error = QStringLiteral("Error in recorder MID start time");
        return std::nullopt;
    }
    return date + static_cast<TDateTime>(days) + time;
}

void DecodeMidStartTime(bool ShowErrors) {
    ReconvertStart.Date = 2000.0;
    ReconvertStart.Time = 0;
    if (CurrentLogger && CurrentLogger->HasFirmwareFeatureB()) {
        const TDateTime start = DecodeStartDateTime(SourceMidImage, ShowErrors);
        ReconvertStart.Date = std::floor(start);
        ReconvertStart.Time = start - std::floor(start);
        return;
    }
    QString error;
    const auto start = DecodeMidStartRegisters(MidImage, &error);
    if (!start) {
        if (ShowErrors)
            VornMessageBox(error, QString(), MB_ICONERROR);
        return;
    }
    ReconvertStart.Date = std::floor(*start);
    ReconvertStart.Time = *start - std::floor(*start);
}

// --- Archive copies ---------------------------------------------------------------------------------

QStringList ArchiveExtensions(const TCurrentLogger& Logger) {
    const int m = Logger.GetLoggerType();
    QStringList list = {QStringLiteral("DAT"), QStringLiteral("CIT"), QStringLiteral("DAB"),
                        QStringLiteral("OOR")};
    for (const QString& key : RecorderFilesSetup().ReadSection(RecorderFilesSection(Logger)))
        list << key.toUpper();
    if (LoggerHasPressure[m] && !Logger.IsTVariant())
        list << QStringLiteral("BPD");
    if (isOneOf(m, {6, 10, 25}))
        list << QStringLiteral("BCD");
    list << QStringLiteral("A90");
    if (Logger.Has3DTilt()) {
        list << QStringLiteral("TNR") << QStringLiteral("ACC");
        if (m != KvoTiltNr)
            list << QStringLiteral("MNR") << QStringLiteral("MHN") << QStringLiteral("MAG");
    }
    list << QStringLiteral("HAT") << QStringLiteral("HAS");
    if (isOneOf(m, {25, 30, 31}) || (m == MoorlinGTnr && Logger.Firmware >= 2))
        list << QStringLiteral("BTD");
    list.removeDuplicates();
    return list;
}

TArchiveResult ArchiveMeasurementFiles(const QString& DataPath, int SequenceNr, const QString& MidFileName,
                                       const QStringList& Extensions) {
    TArchiveResult r;
    r.ArchiveDir = TQvDirectory::SetTrailingBackslash(DataPath, true) + QString::number(SequenceNr);
    const QFileInfo dirInfo(r.ArchiveDir);
    if (!(dirInfo.isDir() || (!dirInfo.exists() && QDir().mkpath(r.ArchiveDir)))) {
        r.ErrorText = QStringLiteral("Cannot create ") + r.ArchiveDir;
        return r;
    }
    const QString source = withoutExtension(MidFileName);
    const QString copyBase =
        r.ArchiveDir + QStringLiteral("/0-") + withoutExtension(QFileInfo(MidFileName).fileName());
    QStringList failures;
    for (const QString& ext : Extensions) {
        const QString from = TQvFile::FindExisting(source + u'.' + ext);
        if (from.isEmpty() || !QFileInfo(from).isFile())
            continue;
        const QString to = copyBase + u'.' + ext;
        QString error;
        if (!copyFile(from, to, error)) {
            failures << error;
            continue;
        }
        r.Copied << to;
        r.LastCopy = to;
    }
    r.Ok = failures.isEmpty();
    if (!r.Ok)
        r.ErrorText = QStringLiteral("Cannot copy into the archive folder:\r") + failures.join(u'\r');
    return r;
}

bool ArchiveConvertedFiles(QString* ArchiveDir, QString* ErrorText) {
    IShellServices& shell = ShellServices();
    if (!CurrentLogger)
        return false;
    const TArchiveResult r = ArchiveMeasurementFiles(shell.GetDataPath(), CurrentLogger->SequenceNumber,
                                                     shell.MidFileName(), ArchiveExtensions(*CurrentLogger));
    if (ArchiveDir)
        *ArchiveDir = r.ArchiveDir;
    if (!r.LastCopy.isEmpty()) {
        TNumberedCopyState& copy = shell.NumberedCopyState();
        copy.FileName = r.LastCopy;
        copy.NumberedCopy = false;
    }
    if (!r.Ok) {
        if (ErrorText)
            *ErrorText = r.ErrorText;
        else
            VornMessageBox(r.ErrorText, QString(), MB_ICONERROR);
    }
    return r.Ok;
}
