/*
 * Takes a chosen backup file through a chain of checks, the load and the user's OK, and leaves at
 * the first refusal with false. Only after the OK do the session callbacks run, as a bracket
 * around naming the recorder, correcting the loaded image and writing it. The model number steers
 * the dialog texts and the accepted names and extensions.
 */
#include "app/BackupRestore.h"

#include "app/RecorderCommands.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/VornMessage.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "operations/NewRBD.h"
#include "operations/SettingsTools.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QFileInfo>
#include <QString>

namespace {

// Gives -1 without a current recorder, which equals no model tested here, so the dialog texts fall
// back to the plain .RBD wording.
int modelNr() {
    return CurrentLogger ? static_cast<int>(CurrentLogger->GetLoggerType()) : -1;
}

} // namespace

QString BrowseRbdTitle() {
    return modelNr() == 0 ? QStringLiteral("Select a recorder *.RBD/RBN file")
                          : QStringLiteral("Select a recorder *.RBD file");
}

QString BrowseRbdFilter() {
    return modelNr() == 0 ? QStringLiteral("Backup files T*.rb* (T*.RB*)")
                          : QStringLiteral("Recorder Backup Data file(*.rbd) (*.RBD);;All files (*)");
}

bool RestoreBackupFromFile(IRecorderShellView& View, const QString& FileName,
                           const std::function<void()>& SaveSession,
                           const std::function<void()>& RestoreSession) {
    if (!CurrentLogger)
        return false;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    const QFileInfo info(FileName);
    const QString name = info.fileName().toUpper();
    const QString prefix = LoggerTypeTable[model].IdPrefix.toUpper();
    // The prefix may stand anywhere in the upper-cased name, not just at its start; model 23 also
    // takes a name with a V in it.
    const bool prefixOk = name.contains(prefix) || (modelNr() == 23 && name.contains(QLatin1Char('V')));
    if (!prefixOk) {
        VornMessageBox(QStringLiteral("The selected file is not the right recorder type!\rPlease try again"),
                       QStringLiteral("RBD File Error"), MB_OK | MB_ICONWARNING);
        return false;
    }
    const QString ext = info.suffix().toUpper();
    if (!(ext == QStringLiteral("RBD") || (modelNr() == 0 && ext == QStringLiteral("RBN")))) {
        VornMessageBox(QStringLiteral("The selected file has wrong extention!\rPlease try again"),
                       QStringLiteral("RBD file error"), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!LoadRbdImage(FileName)) {
        VornMessageBox(QStringLiteral("Unable to load file\rPlease try again"),
                       QStringLiteral("RBD file error"), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (VornMessageBox(QStringLiteral("Ready to restore backup file to recorder?\r\rRecorder name: ") +
                           info.fileName(),
                       QStringLiteral("RBD File Loaded"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    // Must come before the next line, which overwrites the recorder name.
    SaveSession();
    // Drops only the last extension: "T1.2.rbd" gives "T1.2".
    CurrentLogger->RecorderName = info.completeBaseName();
    // Corrected before the copy, so that the settings image is taken from the corrected registers.
    FixDefaultBpRegisters(CurrentRecorder().RbdImage);
    CopyRbdImageToSettingsImage();
    const bool ok = RestoreRecorderBackup();
    if (ok) {
        if (LoggerPowerCycle[model])
            View.SetStatusText(2, QString());
        CurrentRecorder().NoDataToRetrieve = true;
    }
    // Also reached when the restore returned false, so the session comes back either way.
    RestoreSession();
    return ok;
}
