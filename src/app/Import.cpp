/*
 * Opens data files chosen in a dialog or from the recent list, leaving the dialog, the list and
 * the chart to the IImportView passed in. Both routes end in ImportOneFile, which decides by
 * extension. Only the dialog route remembers the files and asks for the conversion report.
 */
#include "app/Import.h"

#include "app/DataFileReader.h"
#include "app/MainWindowState.h"
#include "conversion/DerivedFiles.h"
#include "core/ShellWindow.h"
#include "core/Statistics.h"
#include "core/VornMessage.h"
#include "core/VornUtils.h"

#include <QFileInfo>

namespace {
TImportFileChooser chooser;
}

void SetImportFileChooser(TImportFileChooser Chooser) {
    chooser = std::move(Chooser);
}
const TImportFileChooser& ImportFileChooser() {
    return chooser;
}

QString ImportFilter(int Edition) {
    // The menu promises these files; the dialog opens showing them.
    QString menuPattern = ImportDataFilePattern(Edition);
    // Qt expects spaces between the patterns inside a filter's parentheses, not semicolons.
    menuPattern.replace(u';', u' ');
    const QString description =
        Edition == 3 ? QStringLiteral("(*.dat *.dab *.hat *.has)") : QStringLiteral("(*.dat *.dab )");
    return QStringLiteral("Data files (") + menuPattern + QStringLiteral(");;") + description +
           QStringLiteral(" (*.DAT *.DAB *.HAT *.HAS)");
}

void ImportOneFile(IImportView& View, const QString& File, bool WithCit) {
    // ViewKindFromExtension compares exactly, so "x.dat" must arrive as ".DAT"; a name without a
    // suffix gives "." and falls to kind 1.
    const QString ext = u'.' + QFileInfo(File).suffix().toUpper();
    if (ext == QStringLiteral(".SFS")) {
        QString error;
        // On false with an empty error, nothing opens and no message appears.
        if (RepairSampleCountHeader(File, &error))
            View.OpenDataChart(File, 18);
        else if (!error.isEmpty())
            VornMessageBox(error, QString(), MB_ICONERROR);
        return;
    }
    if (ext == QStringLiteral(".WAV"))
        return;
    const int kind = ViewKindFromExtension(ext);
    if (WithCit) {
        const QString cit = TQvFile::FindExisting(WithExtension(File, QStringLiteral(".CIT")));
        if (!cit.isEmpty() && QFileInfo(cit).isFile())
            ShellWindow().ViewTextFile(cit, false);
    }
    View.OpenDataChart(File, kind);
}

void ImportDATFileExecute(IImportView& View, QString& LastImportFolder, int Edition) {
    const QStringList files = View.ChooseImportFiles(QStringLiteral("Select a Data file"), ImportFilter(Edition),
                                                     LastImportFolder);
    if (files.isEmpty())
        return;
    // Set only after a choice, so a cancelled dialog keeps the old folder.
    LastImportFolder = QFileInfo(files.first()).absolutePath();
    for (const QString& file : files) {
        // Remembered before opening, so a file that opens nothing, such as a .WAV, is still handed
        // to the list.
        View.RememberImport(file);
        ImportOneFile(View, file, true);
    }
}

bool OpenRecentImport(IImportView& View, const QString& File) {
    if (!QFileInfo(File).isFile()) {
        VornMessageBox(File + QStringLiteral("\rPlease use the browser"), QStringLiteral("File not found"),
                       MB_ICONWARNING);
        return false;
    }
    ImportOneFile(View, File, false);
    return true;
}
